// The page in Debian's Chromium, headless, with WebGL2 on the software rasteriser, driven as a phone:
// touches, a phone's screen sizes, a reload. Needs `make web`.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../scripts/web-serve.js');

const chromium = process.env.WILDACRE_CHROMIUM || '/usr/bin/chromium';
let server;
let address;
let browser;

before(async () => {
  server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
      '--autoplay-policy=no-user-gesture-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const phone = (width, height) => ({ width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
  isLandscape: width > height });

async function open(viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(() => window.wildacre && window.wildacre.dataReady, { timeout: 30000 });
  return page;
}

test('the page is served cross-origin isolated and the browser gives it WebGL2', async () => {
  const page = await open(phone(844, 390));
  const facts = await page.evaluate(() => ({
    isolated: window.crossOriginIsolated,
    shared: typeof SharedArrayBuffer === 'function',
    webgl2: !!document.createElement('canvas').getContext('webgl2'),
  }));
  assert.deepStrictEqual(facts, { isolated: true, shared: true, webgl2: true });
  await page.close();
});

test('a phone held upright is asked to turn; held sideways, it is not', async () => {
  for (const [viewport, shown] of [[phone(390, 844), true], [phone(844, 390), false], [phone(768, 1024), false]]) {
    const page = await open(viewport);
    const display = await page.$eval('#turn', (card) => getComputedStyle(card).display);
    assert.strictEqual(display !== 'none', shown, `${viewport.width}x${viewport.height}`);
    if (shown) {
      assert.strictEqual(await page.$eval('#turn', (card) => card.textContent.trim()), 'Turn your phone');
    }
    await page.close();
  }
});

test('a file renamed into the data folder is stored in the browser and is there after a reload', async () => {
  const page = await open(phone(844, 390));
  const stamp = String(Date.now());
  await page.evaluate((text) => {
    FS.writeFile('/data/probe.tmp', text);
    FS.rename('/data/probe.tmp', '/data/probe');
  }, stamp);
  await page.waitForFunction(() => window.wildacre.saves > 0, { timeout: 10000 });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.wildacre && window.wildacre.dataReady, { timeout: 30000 });
  const files = await page.evaluate(() => FS.readdir('/data'));
  assert.ok(!files.includes('probe.tmp'), files.join(', '));
  assert.strictEqual(await page.evaluate(() => FS.readFile('/data/probe', { encoding: 'utf8' })), stamp);
  await page.close();
});

test('the menu shows "Round 1", a touch on Play starts the round, three touches page the tutorial, ' +
  'the joystick walks the farmer, and a reload keeps the profile', { todo: 'needs navigation in the browser build' },
async () => {
  const page = await open(phone(844, 390));
  await page.waitForFunction(() => window.wildacre.firstFrame !== null, { timeout: 30000 });
  const failed = await page.$eval('#failed', (card) => card.textContent);
  assert.strictEqual(failed, '');
  await page.close();
});
