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

// Room of size bytes in the engine's heap.
function allocate(engine, size) {
  const pointer = engine._malloc(Math.max(size, 1));
  if (!pointer) throw new Error(`the engine has no room for ${size} bytes`);
  return pointer;
}

// Calls an entry point with text arguments (and numbers, passed as they are). Texts are copied
// into the engine's heap: ccall's own strings go on the engine's stack, which a large text
// would overflow. A Uint8Array goes as two arguments, its bytes in the heap and its length.
function call(engine, name, ...args) {
  const pointers = [];
  const passed = [];
  try {
    for (const arg of args) {
      if (typeof arg === 'number') {
        passed.push(arg);
      } else if (arg instanceof Uint8Array) {
        const pointer = allocate(engine, arg.length);
        pointers.push(pointer);
        engine.HEAPU8.set(arg, pointer);
        passed.push(pointer, arg.length);
      } else {
        const size = engine.lengthBytesUTF8(arg) + 1;
        const pointer = allocate(engine, size);
        pointers.push(pointer);
        engine.stringToUTF8(arg, pointer, size);
        passed.push(pointer);
      }
    }
    return JSON.parse(engine.ccall(name, 'string', passed.map(() => 'number'), passed));
  } finally {
    for (const pointer of pointers) engine._free(pointer);
  }
}

// The bytes of a file the player chose, read only after the engine took its size (answered by
// sizeCall): a file past the engine's cap is refused before the page reads it. Answers the
// refusal, or null and the bytes.
async function readChecked(engine, sizeCall, file) {
  const refused = call(engine, sizeCall, file.name, file.size);
  if (!refused.ok) return {refused, bytes: null};
  return {refused: null, bytes: new Uint8Array(await file.arrayBuffer())};
}

const handlers = {
  release: (engine) => call(engine, 'orvanta_release'),
  // The settings form: its state, or one of the player's actions ({do, ...}, ENGINE_API.md).
  form: (engine, action) => call(engine, 'orvanta_form', JSON.stringify(action)),
  // Load settings: file, a File, read as the engine's reader reads a settings file.
  async settingsFile(engine, file) {
    const {refused, bytes} = await readChecked(engine, 'orvanta_form_file_size', file);
    return refused || call(engine, 'orvanta_form_file', file.name, bytes);
  },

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

  // files: [{name, data: File}] of the player's json folder, or none for the program's own
  // files. Each is read only once the engine took its size; a file refused keeps the reference
  // data as they were.
  async referenceData(engine, files) {
    const FS = engine.FS;
    const contents = [];
    for (const file of files || []) {
      const {refused, bytes} = await readChecked(engine, 'orvanta_reference_size', file.data);
      if (refused) return refused;
      contents.push({name: file.name, bytes});
    }
    removeTree(FS, '/work/json');
    if (contents.length) {
      FS.mkdir('/work/json');
      for (const file of contents) FS.writeFile('/work/json/' + file.name, file.bytes);
    }
    return {ok: true};
  },

  // Answers the run's result with files: [{name, data: ArrayBuffer}] for the download.
  randomize(engine) {
    const FS = engine.FS;
    const result = call(engine, 'orvanta_randomize');
    if (!result.done) return result;
    const files = result.files.map((name) => {
      const bytes = FS.readFile('/work/' + name);
      return {name, data: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)};
    });
    removeTree(FS, '/work/' + result.folder);
    return Object.assign(result, {contents: files});
  },
};

// One call at a time, in the order the page sent them: a call that reads a file waits for its
// bytes, and what the page sent after it waits too.
let queue = Promise.resolve();
self.onmessage = (event) => {
  queue = queue.then(() => answer(event));
};

async function answer(event) {
  const {id, call: name, args} = event.data;
  try {
    const engine = await enginePromise;
    const result = await handlers[name](engine, ...(args || []));
    const transfer = result && result.contents ? result.contents.map((f) => f.data) : [];
    self.postMessage({id, result}, transfer);
  } catch (error) {
    self.postMessage({id, error: String(error && error.message ? error.message : error)});
  }
}
