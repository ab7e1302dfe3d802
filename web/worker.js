'use strict';
// The engine's worker. The page starts it from one text: the engine module (which defines
// createOrvanta) followed by this file. The page sends {id, call, args} and gets back
// {id, result} or {id, error}; every line the engine prints on standard output comes as
// {line}, and each step of a run as {step}, while a call runs.
//
// Files: the player's Paks folder is mounted read-only (WORKERFS, read by slices on demand,
// never whole) at /paks/<folder name>; the player's own reference data, if chosen, is copied
// into /work/json; runs write /work/seed_<seed>, which is read back and removed.

// The module would first try to fetch its embedded WebAssembly as a data: URL; without fetch it
// decodes it in place. Nothing in this worker has any use for the network.
self.fetch = undefined;

const quiet = () => {};
const enginePromise = createOrvanta({
  print: (line) => self.postMessage({line}),
  printErr: quiet,  // the reasons a page shows come in the calls' answers
  // Each step of a run as it begins (app/web_main.cpp): the step's place, its name and the
  // line a front end shows with the time so far.
  onStep: (index, count, name, line) => self.postMessage({step: {index, count, name, line}}),
});

let mounted = null;  // the path where the Paks folder is mounted

function removeTree(FS, path) {
  if (!FS.analyzePath(path).exists) return;
  if (FS.isDir(FS.stat(path).mode)) {
    for (const name of FS.readdir(path)) {
      if (name !== '.' && name !== '..') removeTree(FS, path + '/' + name);
    }
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

function ensureDir(FS, path) {
  if (!FS.analyzePath(path).exists) FS.mkdir(path);
}

// Calls an entry point with text arguments. They are copied into the engine's heap: ccall's own
// strings go on the engine's stack, which a large settings file would overflow.
function call(engine, name, ...args) {
  const pointers = [];
  try {
    for (const text of args) {
      const size = engine.lengthBytesUTF8(text) + 1;
      const pointer = engine._malloc(size);
      if (!pointer) throw new Error(`the engine has no room for ${size} bytes`);
      pointers.push(pointer);
      engine.stringToUTF8(text, pointer, size);
    }
    return JSON.parse(engine.ccall(name, 'string', args.map(() => 'number'), pointers));
  } finally {
    for (const pointer of pointers) engine._free(pointer);
  }
}

const handlers = {
  // Calls that only pass text through.
  release: (engine) => call(engine, 'orvanta_release'),
  description: (engine) => call(engine, 'orvanta_description'),
  randomSeed: (engine) => call(engine, 'orvanta_random_seed'),
  code: (engine, settingsJson) => call(engine, 'orvanta_code', settingsJson),
  decode: (engine, code) => call(engine, 'orvanta_decode', code),
  // Without the page's current settings ("") the engine presets from every switch off.
  preset: (engine, text, current = '') => call(engine, 'orvanta_preset', text, current),
  presets: (engine) => call(engine, 'orvanta_presets'),
  choosePreset: (engine, name, current = '') =>
    call(engine, 'orvanta_choose_preset', name, current),

  // The engine's memory in bytes: {wasm, peak} (ENGINE_API.md). The page never asks; the
  // page's benchmark does (bench/bench_web_page.py).
  memory: (engine) => call(engine, 'orvanta_memory'),

  // Mounts the chosen folder at /paks/<number>/<folder>, each choice under a number of its
  // own, and opens it. The game loaded before stays mounted until another one opens, so that
  // a folder that is no game, or a game that fails to open, leaves the loaded one in use.
  // files: [{name: path below the folder, data: File}].
  open(engine, number, folder, files) {
    const FS = engine.FS;
    ensureDir(FS, '/paks');
    ensureDir(FS, '/paks/' + number);
    const path = '/paks/' + number + '/' + folder;
    FS.mkdir(path);
    FS.mount(FS.filesystems.WORKERFS, {blobs: files}, path);
    const answer = call(engine, 'orvanta_open', path);
    const unmount = (where) => {
      FS.unmount(where);
      FS.rmdir(where);
      FS.rmdir(where.slice(0, where.lastIndexOf('/')));
    };
    if (answer.ok) {
      if (mounted) unmount(mounted);
      mounted = path;
    } else {
      unmount(path);
      // A folder that is no game folder leaves the engine without a game.
      if (!answer.loaded && mounted) {
        unmount(mounted);
        mounted = null;
      }
    }
    return Object.assign(answer, {rom: path});
  },

  // files: [{name, data: ArrayBuffer}] of the player's json folder, or none for the program's
  // own files.
  referenceData(engine, files) {
    const FS = engine.FS;
    removeTree(FS, '/work/json');
    if (files && files.length) {
      FS.mkdir('/work/json');
      for (const file of files) FS.writeFile('/work/json/' + file.name, new Uint8Array(file.data));
    }
    return {ok: true};
  },

  // Answers the run's result with files: [{name, data: ArrayBuffer}] for the download.
  randomize(engine, settingsJson) {
    const FS = engine.FS;
    const result = call(engine, 'orvanta_randomize', settingsJson);
    if (!result.done) return result;
    const files = result.files.map((name) => {
      const bytes = FS.readFile('/work/' + name);
      return {name, data: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)};
    });
    removeTree(FS, '/work/' + result.folder);
    return Object.assign(result, {contents: files});
  },
};

self.onmessage = async (event) => {
  const {id, call: name, args} = event.data;
  try {
    const engine = await enginePromise;
    const result = handlers[name](engine, ...(args || []));
    const transfer = result && result.contents ? result.contents.map((f) => f.data) : [];
    self.postMessage({id, result}, transfer);
  } catch (error) {
    self.postMessage({id, error: String(error && error.message ? error.message : error)});
  }
};
