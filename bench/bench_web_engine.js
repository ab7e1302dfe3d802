// The web engine's run beside the desktop program's: the same game, settings and seed, each run
// a fresh process (the desktop's orvanta-cli randomize; node loading the engine module, opening
// the game and randomizing, as a page's worker does), several times each. Prints the medians of
// the wall time and of the peak memory (process RSS; for the engine also the WebAssembly
// memory), and the ratio of the times. The engine's wall time holds more than the desktop's:
// node's start, decoding and compiling the WebAssembly (and compiling its hot functions again,
// optimised, while it runs: most of a small run's CPU time), and the reference check that
// opening a game runs (as the window's Browse does; orvanta-cli randomize does not), so its
// open and its randomize are also given apart.
//   node bench/bench_web_engine.js ENGINE_NODE_JS ORVANTA_CLI PAKS SETTINGS_FILE [RUNS]
// ENGINE_NODE_JS is build-web/orvanta-engine-node.js; PAKS a Paks folder (orvanta-cli
// sample-game, or build/far-game for an archive larger than 4 GiB).
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const seed = 4242;

// One engine run in this process: prints one JSON line with its figures.
async function engineRun(enginePath, paks, settingsFile) {
  const createOrvanta = require(path.resolve(enginePath));
  const engine = await createOrvanta({ print: () => {}, printErr: () => {} });
  const call = (name, ...args) =>
    JSON.parse(engine.ccall(name, 'string', args.map(() => 'string'), args));
  const start = process.hrtime.bigint();
  const opened = call('orvanta_open', paks);
  if (!opened.ok) throw new Error(opened.lines.join(' '));
  const open = Number(process.hrtime.bigint() - start) / 1e9;
  // The page's way: the form preset from the settings file's bytes, the seed typed.
  const bytes = fs.readFileSync(settingsFile);
  const pointer = engine._malloc(bytes.length);
  engine.HEAPU8.set(bytes, pointer);
  const loaded = JSON.parse(engine.ccall('orvanta_form_file', 'string',
    ['string', 'number', 'number'], [path.basename(settingsFile), pointer, bytes.length]));
  engine._free(pointer);
  if (!loaded.ok) throw new Error(loaded.lines.map((l) => l[1]).join(' '));
  call('orvanta_form', JSON.stringify({ do: 'seed', text: `${seed}` }));
  const result = call('orvanta_randomize');
  if (!result.done) throw new Error(result.error);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(JSON.stringify({ seconds, open, heap: engine.HEAP8.length }));
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Wall seconds and peak RSS (KiB) of a program, from GNU time; and what it printed.
function timed(args, cwd) {
  const out = childProcess.spawnSync('/usr/bin/time', ['-f', 'TIME %e %M', ...args],
    { cwd, encoding: 'utf8' });
  if (out.status !== 0) throw new Error(`${args.join(' ')} failed:\n${out.stdout}${out.stderr}`);
  const [, wall, rss] = out.stderr.match(/TIME ([\d.]+) (\d+)/);
  return { wall: Number(wall), rss: Number(rss), stdout: out.stdout };
}

function main() {
  const [enginePath, cli, paks, settingsFile, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 5);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-bench-web-'));
  // The node engine embeds no json/: the program's own files, found in the working directory.
  fs.symlinkSync(path.resolve(__dirname, '..', 'json'), path.join(work, 'json'));
  const desktop = [];
  const web = [];
  for (let i = 0; i < runs; i++) {
    desktop.push(timed([path.resolve(cli), 'randomize', '--paks', paks, '--settings',
      path.resolve(settingsFile), '--seed', `${seed}`], work));
    const run = timed([process.execPath, __filename, '--one', path.resolve(enginePath), paks,
      path.resolve(settingsFile)], work);
    // The engine's own lines come first (under NODERAWFS its standard output is node's).
    web.push(Object.assign(run, JSON.parse(run.stdout.trim().split('\n').pop())));
  }
  fs.rmSync(work, { recursive: true, force: true });
  const mib = (kib) => (kib / 1024).toFixed(1);
  const desktopWall = median(desktop.map((r) => r.wall));
  const webWall = median(web.map((r) => r.wall));
  console.log(`game: ${paks}, ${runs} runs each, medians`);
  console.log(`desktop: ${desktopWall.toFixed(2)} s, peak RSS ${mib(median(desktop.map((r) => r.rss)))} MiB`);
  console.log(`web (node): ${webWall.toFixed(2)} s (open with the reference check ` +
    `${median(web.map((r) => r.open)).toFixed(2)} s, randomize ` +
    `${median(web.map((r) => r.seconds - r.open)).toFixed(2)} s),` +
    ` peak RSS ${mib(median(web.map((r) => r.rss)))} MiB,` +
    ` WebAssembly memory ${(median(web.map((r) => r.heap)) / 1048576).toFixed(1)} MiB`);
  console.log(`web / desktop time: ${(webWall / desktopWall).toFixed(2)}`);
}

if (process.argv[2] === '--one') {
  engineRun(process.argv[3], process.argv[4], process.argv[5]).catch((e) => {
    console.error(e.stack);
    process.exit(1);
  });
} else {
  main();
}
