// The game built for the web, run under node, against the native build: the same commands give the
// same output. Needs `make web` and the native release build.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const webGame = path.join(root, 'build', 'web-cmake', 'wildacre.js');
const nativeGame = path.join(root, 'build', 'release', 'wildacre');

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, encoding: 'utf8', timeout: 120000, ...options });
  return { code: result.status, out: result.stdout, err: result.stderr };
}
const web = (args, options) => run('node', [webGame, ...args], options);
const native = (args, options) => run(nativeGame, args, options);

test('the number conversions the browser build brings read and write as the standard says', () => {
  const result = run('node', [path.join(root, 'build', 'web-cmake', 'wildacre-compat-check.js')]);
  assert.strictEqual(result.code, 0, result.out + result.err);
});

test('the tools print what the native build prints', async (t) => {
  const samples = path.join(root, 'tests', 'data', 'nrbf');
  const files = [
    ...fs.readdirSync(path.join(samples, 'samples')).filter((f) => f.endsWith('.bin')).map((f) => path.join(samples, 'samples', f)),
    ...fs.readdirSync(path.join(samples, 'reference')).filter((f) => f.endsWith('.bin')).map((f) => path.join(samples, 'reference', f)),
  ];
  assert.ok(files.length > 0);
  const cases = [['--help'], ['map', '--round', '10', '--seed', '3'], ['map', '--round', '1', '--seed', '42'],
    ['map', '--round', '0', '--seed', '1'], ['--size', 'wide']];
  for (const file of files) {
    cases.push(['profile', 'show', file, '--raw'], ['profile', 'show', file]);
  }
  for (const args of cases) {
    await t.test(args.join(' ').replace(root + '/', ''), () => {
      const wanted = native(args);
      const got = web(args);
      assert.strictEqual(got.out, wanted.out);
      assert.strictEqual(got.code, wanted.code);
    });
  }
});

test('a profile written from JSON reads back the same in both builds', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-'));
  const shown = native(['profile', 'show', path.join(root, 'tests', 'data', 'nrbf', 'reference', 'new_profile.bin')]);
  const edited = shown.out.replace(/"gold": *\d+/, '"gold": 1234');
  assert.notStrictEqual(edited, shown.out);
  assert.strictEqual(web(['profile', 'write', path.join(dir, 'web.game')], { input: edited }).code, 0);
  assert.strictEqual(native(['profile', 'write', path.join(dir, 'native.game')], { input: edited }).code, 0);
  assert.deepStrictEqual(fs.readFileSync(path.join(dir, 'web.game')), fs.readFileSync(path.join(dir, 'native.game')));
  assert.match(web(['profile', 'show', path.join(dir, 'native.game')]).out, /"gold": 1234/);
});

test('without the navigation library beside it the game stops before main and says why', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-'));
  for (const file of ['wildacre.js', 'wildacre.wasm', 'wildacre.worker.js']) {
    fs.copyFileSync(path.join(root, 'build', 'web-cmake', file), path.join(dir, file));
  }
  const result = run('node', [path.join(dir, 'wildacre.js'), '--help']);
  assert.notStrictEqual(result.code, 0);
  assert.strictEqual(result.out, '');
  assert.match(result.err, /navigation: the navigation library could not be loaded: .*recast-navigation\.wasm\.wasm/);
});

test('the navigation tests pass against the browser build\'s navigation', () => {
  const result = run('node', [path.join(root, 'build', 'web-cmake', 'wildacre-navigation-tests.js')]);
  assert.strictEqual(result.code, 0, result.out + result.err);
  assert.match(result.out, /PASSED/);
});

test('the animals\', the rounds\' and the constructions\' suites pass against the browser build\'s navigation', async (t) => {
  for (const suite of ['animals', 'round', 'constructions']) {
    await t.test(suite, () => {
      const result = run('node', [path.join(root, 'build', 'web-cmake', `wildacre-${suite}-tests.js`)]);
      assert.strictEqual(result.code, 0, result.out.split('\n').filter((line) => /Failure|FAILED/.test(line)).join('\n'));
      assert.match(result.out, /PASSED/);
    });
  }
});

// The agents' steering is the browser build's own over the library's crowd, so where the animals
// stand (and the drops their wandering leads to) differ by a little; everything else is the same.
test('the first-run script plays as natively', () => {
  const script = path.join(root, 'tests', 'app', 'scripts', 'first-run.script');
  const play = (game) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wildacre-web-'));
    return game(['--headless', '--data-dir', dir, '--seed', '7', '--script', script]);
  };
  const lines = (output) => output.split('\n').filter((line) => line !== '').map((line) => {
    const entry = JSON.parse(line);
    if (entry.wilds) entry.wilds = entry.wilds.length;
    if (entry.pickups) entry.pickups = entry.pickups.length;
    return entry;
  });
  const wanted = play(native);
  const got = play(web);
  assert.strictEqual(got.code, 0, got.err);
  assert.deepStrictEqual(lines(got.out), lines(wanted.out));
});
