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
  const act = (action) => call('orvanta_form', JSON.stringify(action));
  // Load settings as the worker calls it: the file's bytes in the engine's heap.
  const loadFile = (name, bytes) => {
    const pointer = engine._malloc(Math.max(bytes.length, 1));
    try {
      engine.HEAPU8.set(bytes, pointer);
      return JSON.parse(engine.ccall('orvanta_form_file', 'string', ['string', 'number', 'number'],
        [name, pointer, bytes.length]));
    } finally {
      engine._free(pointer);
    }
  };

  check('release', () => assert.deepStrictEqual(call('orvanta_release'), { release: '0.2.1' }));
  check('the form is the program\'s', () => {
    const { form } = act({ do: 'state' });
    assert.ok(form.frames.length > 0 && form.copy.key === 'copy-pak', JSON.stringify(form));
  });
  check('a random seed is drawn as the window draws it', () => {
    const seeds = [1, 2, 3].map(() => Number(act({ do: 'randomSeed' }).form.seed));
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
    const settings = fs.readFileSync(path.join(desktop, folder, 'settings.json'));
    check(`${name}: the engine's output equals the desktop's`, () => {
      const opened = call('orvanta_open', paks);
      assert.strictEqual(opened.ok, true, JSON.stringify(opened));
      assert.strictEqual(opened.edition, name === 'console' ? 'console' : 'pc');
      assert.strictEqual(opened.check, "", opened.check);
      // As the page does it: the form preset from the run's settings file, then Randomize.
      const loaded = loadFile('settings.json', settings);
      assert.strictEqual(loaded.ok, true, JSON.stringify(loaded.lines));
      process.chdir(web);
      const result = call('orvanta_randomize');
      assert.strictEqual(result.done, true, result.error);
      assert.ok(printed.includes(`Seed hash: ${result.hash}`), `${result.hash}\n${printed}`);
      assert.ok(printed.includes(`Settings code: ${result.code}`), `${result.code}\n${printed}`);
      assert.deepStrictEqual(result.notes, []);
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
    const { code } = act({ do: 'state' }).form;
    assert.ok(code.length > 0);
    act({ do: 'seed', text: '17' });
    const decoded = act({ do: 'code', text: ` ${code}\n` });
    assert.strictEqual(decoded.ok, true);
    assert.strictEqual(decoded.form.seed, `${seed}`);
    assert.strictEqual(decoded.form.code, code);
    const damaged = code.slice(0, -1) + (code.endsWith('A') ? 'B' : 'A');
    const refused = act({ do: 'code', text: damaged });
    assert.strictEqual(refused.ok, false);
    assert.strictEqual(refused.lines.length, 1);
    assert.strictEqual(refused.form.code, code);
    assert.deepStrictEqual(act({ do: 'code', text: '  ' }).lines,
      [['red', 'The clipboard holds no settings code.']]);
  });
  check('Load settings presets the current form and warns of what does not fit', () => {
    const preset = loadFile('s.json',
      Buffer.from('{"support-spoil": false, seed: 12, stats: "yes", rom: "/x"}'));
    assert.strictEqual(preset.form.seed, '12');
    assert.strictEqual(preset.lines.length, 2, JSON.stringify(preset.lines));
    assert.deepStrictEqual(preset.lines[0], ['blue', 'Settings loaded from s.json.']);
    assert.ok(preset.lines[1][1].includes('"stats"'), preset.lines[1][1]);
    const broken = loadFile('b.json', Buffer.from('{"items": true}\0{"garbage'));
    assert.strictEqual(broken.ok, false);
    assert.ok(broken.lines[0][1].startsWith('Cannot load b.json: b.json: '), broken.lines[0][1]);
  });
  check('a preset presets the form, a name of none is refused', () => {
    const { presets } = act({ do: 'state' }).form;
    assert.ok(presets.length > 0);
    const chosen = act({ do: 'preset', name: presets[0].name });
    assert.strictEqual(chosen.ok, true, JSON.stringify(chosen.lines));
    assert.strictEqual(chosen.lines[0][1],
      `Switches set from the preset ${presets[0].name}: ${presets[0].description}`);
    assert.strictEqual(act({ do: 'preset', name: 'no such preset' }).ok, false);
  });
  check('a seed that is no whole number starts no run', () => {
    // With a game open (the refused folders above left none), so that the seed is what stops it.
    assert.strictEqual(call('orvanta_open', games.pc).ok, true);
    act({ do: 'seed', text: '5.7' });
    const refused = call('orvanta_randomize');
    assert.deepStrictEqual(refused, { done: false, refused:
      ['"5.7" is no whole number from -9223372036854775808 to 9223372036854775807'] });
  });

  check('a run whose only drawing switch is EM early says so, as the command line does', () => {
    const desktop = path.join(work, 'desktop-em');
    fs.mkdirSync(desktop);
    fs.writeFileSync(path.join(desktop, 'em.json'), '{"support-EM": true}');
    const printed = run(cli, ['randomize', '--paks', games.pc, '--settings', 'em.json', '--seed',
      '9'], desktop).split('\n');
    const line = printed.find((l) => l.startsWith('EM early'));
    const code = printed.find((l) => l.startsWith('Settings code: ')).slice('Settings code: '.length);
    assert.ok(line, printed.join('\n'));
    assert.strictEqual(act({ do: 'code', text: code }).ok, true);
    const result = call('orvanta_randomize');
    assert.strictEqual(result.done, true, result.error);
    assert.deepStrictEqual(result.notes, [line]);
  });

  fs.rmSync(work, { recursive: true, force: true });
  console.log(failures === 0 ? 'engine: all passed' : `engine: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log(e.stack);
  process.exit(1);
});
