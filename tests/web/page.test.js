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
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const phone = (width, height) => ({ width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
  isLandscape: width > height });

// Each page in a browser context of its own: its own storage, as a first visit.
async function open(viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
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

test('the first tap takes the page full screen', async () => {
  const page = await open(phone(844, 390));
  await page.waitForFunction(() => window.wildacre.frames > 10, { timeout: 30000 });
  assert.strictEqual(await page.evaluate(() => !!document.fullscreenElement), false);
  await page.touchscreen.tap(600, 200); // the sky, away from every button
  await page.waitForFunction(() => !!document.fullscreenElement, { timeout: 5000 });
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

const menuFrames = 300; // the barn doors have opened by then

// The native build's picture of the menu at 844 x 390 with the data folder `dir`.
function nativeMenu(dir) {
  const shot = path.join(dir, '..', `${path.basename(dir)}.png`);
  const made = spawnSync(nativeGame, ['--data-dir', dir, '--screenshot', shot, '--frames', String(menuFrames),
    '--size', '844x390'], { encoding: 'utf8', timeout: 60000 });
  assert.strictEqual(made.status, 0, made.stderr);
  return fs.readFileSync(shot).toString('base64');
}

const alike = (difference) => difference.mean < 1 && difference.far < 0.0005;

// Waits for the menu to settle and compares the page's picture with `wanted`; gives the picture.
async function expectMenuLike(page, wanted) {
  await page.waitForFunction(() => window.wildacre.firstFrame !== null, { timeout: 30000 });
  await page.waitForFunction((n) => window.wildacre.frames >= n, { timeout: 60000 }, menuFrames);
  assert.strictEqual(await page.$eval('#failed', (card) => card.textContent), '');
  assert.ok(await page.$eval('#loading', (card) => getComputedStyle(card).display === 'none'));
  const picture = await page.screenshot({ encoding: 'base64' });
  const difference = await compare(page, picture, wanted);
  if (process.env.WILDACRE_SHOW_DIFFERENCE) console.log(JSON.stringify(difference));
  assert.ok(alike(difference), JSON.stringify(difference));
  return picture;
}

test('the menu draws as the native build draws it at the same size', async () => {
  const page = await open(phone(844, 390));
  await expectMenuLike(page, nativeMenu(fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-'))));
  await page.close();
});

test('a profile in the browser\'s storage is the one the menu shows after a reload', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-'));
  const reference = path.join(__dirname, '..', 'data', 'nrbf', 'reference', 'new_profile.bin');
  const shown = spawnSync(nativeGame, ['profile', 'show', reference], { encoding: 'utf8' });
  const json = shown.stdout.replace(/"gold": *\d+/, '"gold": 4321').replace(/"diamond": *\d+/, '"diamond": 56');
  const file = path.join(dir, 'UserData.game');
  assert.strictEqual(spawnSync(nativeGame, ['profile', 'write', file], { input: json }).status, 0);
  const wanted = nativeMenu(dir);

  const page = await open(phone(844, 390));
  const bytes = [...fs.readFileSync(file)];
  await page.evaluate((data) => {
    FS.writeFile('/data/UserData.game.tmp', new Uint8Array(data));
    FS.rename('/data/UserData.game.tmp', '/data/UserData.game');
  }, bytes);
  await page.waitForFunction(() => window.wildacre.saves > 0, { timeout: 10000 });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.wildacre && window.wildacre.dataReady, { timeout: 30000 });
  const picture = await expectMenuLike(page, wanted);
  // The tolerance tells this profile's gold and diamonds from a new player's.
  const newPlayer = nativeMenu(fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-')));
  assert.ok(!alike(await compare(page, picture, newPlayer)));
  await page.close();
});

test('a damaged save is kept aside in the browser\'s storage and is still there after a reload', async () => {
  const page = await open(phone(844, 390));
  await page.evaluate(() => {
    FS.writeFile('/data/UserData.game.tmp', 'not a profile');
    FS.rename('/data/UserData.game.tmp', '/data/UserData.game');
  });
  await page.waitForFunction(() => window.wildacre.saves > 0, { timeout: 10000 });
  for (let reload = 0; reload < 2; ++reload) {
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.wildacre && window.wildacre.frames > 10, { timeout: 30000 });
  }
  const files = await page.evaluate(() => FS.readdir('/data'));
  const kept = files.filter((name) => /^UserData\.game\.damaged-\d{8}-\d{6}/.test(name));
  assert.strictEqual(kept.length, 1, files.join(', '));
  assert.strictEqual(await page.evaluate((name) => FS.readFile('/data/' + name, { encoding: 'utf8' }), kept[0]),
    'not a profile');
  assert.ok(!files.includes('UserData.game'), files.join(', '));
  await page.close();
});

// The colour of the pixel at (x, y) of a PNG, read back in the page's own canvas.
function pixelAt(page, png, x, y) {
  return page.evaluate(async (data, px, py) => {
    const image = new Image();
    await new Promise((resolve, reject) => {
      image.onload = resolve;
      image.onerror = reject;
      image.src = 'data:image/png;base64,' + data;
    });
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return [...context.getImageData(px, py, 1, 1).data.slice(0, 3)];
  }, png, x, y);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a touch on Play starts the round, three touches page the tutorial, the joystick walks the farmer, ' +
  'and a reload keeps the profile the game saved', async () => {
  const page = await open(phone(844, 390));
  await page.waitForFunction(() => window.wildacre.frames > 60, { timeout: 30000 });
  await page.touchscreen.tap(422, 321); // Play
  // The map is laid and its navigation built; the tutorial's first card comes up over the round.
  await pause(4500);
  assert.strictEqual(await page.$eval('#failed', (card) => card.textContent), '');
  const card = async () => {
    const [r, g, b] = await pixelAt(page, await page.screenshot({ encoding: 'base64' }), 250, 110);
    return r > 230 && g > 230 && b > 200; // the card's cream
  };
  assert.ok(await card(), 'the tutorial is shown');
  for (let touch = 1; touch <= 3; ++touch) {
    await page.touchscreen.tap(602, 328); // Next, then Close on the last card
    await pause(600);
    assert.strictEqual(await card(), touch < 3, `after touch ${touch}`);
  }
  // Standing still the picture barely changes; pushing the stick forward, the camera follows the farmer.
  const still = await page.screenshot({ encoding: 'base64' });
  await pause(1500);
  const idle = await compare(page, still, await page.screenshot({ encoding: 'base64' }));
  await page.touchscreen.touchStart(93, 295);
  for (let step = 1; step <= 6; ++step) await page.touchscreen.touchMove(93, 295 - step * 10);
  await pause(1500);
  await page.touchscreen.touchEnd();
  const walked = await compare(page, still, await page.screenshot({ encoding: 'base64' }));
  assert.ok(walked.mean > 3 * idle.mean + 2, JSON.stringify({ idle, walked }));
  assert.strictEqual(await page.$eval('#failed', (card) => card.textContent), '');
  // The round's start saved the profile into the browser's storage; a reload finds the same bytes.
  await page.waitForFunction(() => window.wildacre.saves > 0, { timeout: 10000 });
  const saved = await page.evaluate(() => [...FS.readFile('/data/UserData.game')]);
  assert.ok(saved.length > 0);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.wildacre && window.wildacre.dataReady, { timeout: 30000 });
  assert.deepStrictEqual(await page.evaluate(() => [...FS.readFile('/data/UserData.game')]), saved);
  await page.close();
});
