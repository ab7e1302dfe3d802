// The web engine under node, without a browser: the same module as the page's, linked for node
// with the machine's own files (NODERAWFS), called as the page's worker calls it.
//   node tests/web/engine_test.js ENGINE_JS ORVANTA_CLI FAR_GAME SOURCE_DIR
// Runs the sample game of both editions, and the one whose archive is larger than 4 GiB, with
// every switch on, through the desktop command line and through the engine: every output file
// must be the same, byte for byte. Then the engine's answers for what a player gets wrong.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [enginePath, cli, farGame, sourceDir] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-engine-'));
const seed = 4242;
let failures = 0;

function check(name, body) {
  try {
    body();
    console.log(`ok: ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAILED: ${name}\n${e.stack}`);
  }
}

function run(program, args, cwd) {
  return childProcess.execFileSync(program, args, { cwd, encoding: 'utf8' });
}

// Every file below folder, by its path relative to folder.
function filesBelow(folder) {
  const out = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else out[path.relative(folder, full)] = fs.readFileSync(full);
    }
  };
  walk(folder);
  return out;
}

async function main() {
  fs.symlinkSync(path.join(sourceDir, 'json'), path.join(work, 'json'));
  process.chdir(work);
  // (Under NODERAWFS standard output is node's own: the progress lines are the page's to test.)
  const createOrvanta = require(enginePath);
  const engine = await createOrvanta({ printErr: () => {} });
  const call = (name, ...args) =>
    JSON.parse(engine.ccall(name, 'string', args.map(() => 'string'), args));

  check('release', () => assert.deepStrictEqual(call('orvanta_release'), { release: '0.2.1' }));
  check('the GUI description is the program\'s', () => {
    const description = call('orvanta_description');
    assert.ok(description.Settings && description.ROM, Object.keys(description).join(', '));
  });
  check('a random seed is drawn as the window draws it', () => {
    const seeds = [1, 2, 3].map(() => call('orvanta_random_seed').seed);
    for (const s of seeds) assert.ok(Number.isInteger(s) && s >= 0 && s <= 100000000, `${s}`);
    assert.ok(new Set(seeds).size > 1, `${seeds}`);
  });

  const games = {
    pc: run(cli, ['sample-game', '--out', path.join(work, 'pc'), '--edition', 'pc']).trim(),
    console: run(cli, ['sample-game', '--out', path.join(work, 'console'), '--edition', 'console'])
      .trim(),
    'past 4 GiB': run(farGame, [path.join(work, 'far')]).trim(),
  };
  for (const [name, paks] of Object.entries(games)) {
    const desktop = path.join(work, `desktop-${name}`);
    const web = path.join(work, `web-${name}`);
    fs.mkdirSync(desktop);
    fs.mkdirSync(web);
    // The node engine embeds no json/ (see cmake/web-engine.cmake): the program's own files.
    fs.symlinkSync(path.join(sourceDir, 'json'), path.join(web, 'json'));
    const printed = run(cli, ['randomize', '--paks', paks, '--settings',
      path.join(sourceDir, 'examples/everything.json'), '--seed', `${seed}`], desktop);
    const folder = `seed_${seed}`;
    const expected = filesBelow(path.join(desktop, folder));
    const settings = fs.readFileSync(path.join(desktop, folder, 'settings.json'), 'utf8');
    check(`${name}: the engine's output equals the desktop's`, () => {
      const opened = call('orvanta_open', paks);
      assert.strictEqual(opened.ok, true, JSON.stringify(opened));
      assert.strictEqual(opened.edition, name === 'console' ? 'console' : 'pc');
      assert.strictEqual(opened.check, "", opened.check);
      process.chdir(web);
      const result = call('orvanta_randomize', settings);
      assert.strictEqual(result.done, true, result.error);
      assert.ok(printed.includes(`Seed hash: ${result.hash}`), `${result.hash}\n${printed}`);
      assert.ok(printed.includes(`Settings code: ${result.code}`), `${result.code}\n${printed}`);
      assert.strictEqual(result.folder, folder);
      assert.deepStrictEqual(result.files,
        Object.keys(expected).map((f) => `${folder}/${f}`).sort());
      const got = filesBelow(path.join(web, folder));
      for (const file of Object.keys(expected)) {
        assert.ok(expected[file].equals(got[file]), `${file} differs`);
      }
    });
  }

  check('a folder that is no game folder gets the window\'s red lines', () => {
    const refused = call('orvanta_open', work);
    assert.strictEqual(refused.ok, false);
    assert.strictEqual(refused.lines.length, 3);
  });
  check('a damaged archive is incompatible', () => {
    const paks = path.join(work, 'broken', 'Paks');
    fs.mkdirSync(paks, { recursive: true });
    fs.writeFileSync(path.join(paks, 'Orvanta-WindowsNoEditor.pak'), Buffer.alloc(100));
    const refused = call('orvanta_open', paks);
    assert.strictEqual(refused.ok, false);
    assert.strictEqual(refused.lines[0], 'Your game is incompatible with this randomizer.');
  });
  check('a settings code round trip, and a damaged code refused', () => {
    const settings = fs.readFileSync(path.join(work, 'desktop-pc', `seed_${seed}`,
      'settings.json'), 'utf8');
    const { code } = call('orvanta_code', settings);
    assert.ok(code.length > 0);
    const decoded = call('orvanta_decode', ` ${code}\n`);
    assert.strictEqual(decoded.ok, true);
    assert.strictEqual(decoded.settings.seed, seed);
    assert.strictEqual(decoded.settings.items, true);
    const damaged = code.slice(0, -1) + (code.endsWith('A') ? 'B' : 'A');
    const refused = call('orvanta_decode', damaged);
    assert.strictEqual(refused.ok, false);
    assert.strictEqual(refused.lines.length, 1);
    assert.deepStrictEqual(call('orvanta_decode', '  ').lines,
      ['The clipboard holds no settings code.']);
  });
  check('Load settings presets the current mapping and warns of what does not fit', () => {
    const current = JSON.parse(fs.readFileSync(path.join(work, 'desktop-pc', `seed_${seed}`,
      'settings.json'), 'utf8'));
    const preset = call('orvanta_preset', '{"support-spoil": false, seed: 12, stats: "yes", rom: "/x"}',
      JSON.stringify(current));
    assert.deepStrictEqual(preset.settings, Object.assign({}, current, { 'support-spoil': false, seed: 12 }));
    assert.strictEqual(preset.warnings.length, 1);
    assert.ok(preset.warnings[0].includes('"stats"'), preset.warnings[0]);
    assert.ok(call('orvanta_preset', '[1', '').error);
  });

  fs.rmSync(work, { recursive: true, force: true });
  console.log(failures === 0 ? 'engine: all passed' : `engine: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log(e.stack);
  process.exit(1);
});
