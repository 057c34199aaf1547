// The page in Debian's Chromium, headless, with WebGL2 on the software rasteriser, driven as a phone:
// touches, a phone's screen sizes, a reload. Needs `make web`.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../scripts/web-serve.js');

const chromium = process.env.WILDACRE_CHROMIUM || '/usr/bin/chromium';
const nativeGame = path.resolve(__dirname, '..', '..', 'build', 'release', 'wildacre');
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

// The mean difference of two PNGs' pixels (0 to 255 over every channel) and the share of pixels that
// differ by more than a quarter, worked out in the page's own canvas.
function compare(page, pngA, pngB) {
  return page.evaluate(async (a, b) => {
    const load = (data) => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = reject;
      image.src = 'data:image/png;base64,' + data;
    });
    const pixels = (image) => {
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    };
    const [first, second] = [await load(a), await load(b)];
    if (first.width !== second.width || first.height !== second.height) {
      return { size: `${first.width}x${first.height} against ${second.width}x${second.height}` };
    }
    const [p, q] = [pixels(first), pixels(second)];
    let total = 0;
    let far = 0;
    for (let i = 0; i < p.length; i += 4) {
      let pixel = 0;
      for (let c = 0; c < 3; ++c) pixel = Math.max(pixel, Math.abs(p[i + c] - q[i + c]));
      total += Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]);
      if (pixel > 64) ++far;
    }
    return { mean: total / (p.length / 4 * 3), far: far / (p.length / 4) };
  }, pngA, pngB);
}

test('the menu draws as the native build draws it at the same size', async () => {
  const frames = 300; // the barn doors have opened by then
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-'));
  const shot = path.join(dir, 'native.png');
  const made = spawnSync(nativeGame, ['--data-dir', dir, '--screenshot', shot, '--frames', String(frames),
    '--size', '844x390'], { encoding: 'utf8', timeout: 60000 });
  assert.strictEqual(made.status, 0, made.stderr);

  const page = await open(phone(844, 390));
  await page.waitForFunction(() => window.wildacre.firstFrame !== null, { timeout: 30000 });
  await page.waitForFunction((n) => window.wildacre.frames >= n, { timeout: 60000 }, frames);
  assert.strictEqual(await page.$eval('#failed', (card) => card.textContent), '');
  assert.ok(await page.$eval('#loading', (card) => getComputedStyle(card).display === 'none'));
  const browserShot = await page.screenshot({ encoding: 'base64' });
  const difference = await compare(page, browserShot, fs.readFileSync(shot).toString('base64'));
  assert.ok(difference.mean < 4 && difference.far < 0.01, JSON.stringify(difference));
  await page.close();
});

test('a touch on Play starts the round, three touches page the tutorial, the joystick walks the farmer, ' +
  'and a reload keeps the profile', { todo: 'a round needs navigation in the browser build' }, async () => {
  const page = await open(phone(844, 390));
  await page.waitForFunction(() => window.wildacre.firstFrame !== null, { timeout: 30000 });
  await page.touchscreen.tap(422, 321); // Play
  await new Promise((resolve) => setTimeout(resolve, 4000));
  assert.strictEqual(await page.$eval('#failed', (card) => card.textContent), '');
  await page.close();
});
