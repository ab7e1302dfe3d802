'use strict';
// A stand-in for the engine module, for working on the page before the engine builds: it
// answers the entry points with fixed, plausible texts and keeps a tiny file system. It is
// never shipped; scripts/package-web takes it only through ORVANTA_WEB_ENGINE.
// The description is put in by whoever assembles it, in place of the marker below.
const standinDescription = /*GUI_JSON*/null;
function createOrvanta(options) {
  const nodes = new Map([['/', {dir: true}], ['/work', {dir: true}]]);
  const parent = (p) => p.slice(0, p.lastIndexOf('/')) || '/';
  const FS = {
    filesystems: {WORKERFS: 'WORKERFS'},
    analyzePath: (p) => ({exists: nodes.has(p)}),
    stat: (p) => ({mode: nodes.get(p).dir ? 1 : 0}),
    isDir: (mode) => mode === 1,
    mkdir: (p) => nodes.set(p, {dir: true}),
    rmdir: (p) => nodes.delete(p),
    unlink: (p) => nodes.delete(p),
    readdir: (p) => [...nodes.keys()].filter((k) => k !== p && parent(k) === p).map((k) => k.slice(p.length + 1)),
    writeFile: (p, data) => nodes.set(p, {data: typeof data === 'string' ? new TextEncoder().encode(data) : data}),
    readFile: (p) => nodes.get(p).data,
    mount: (fs, opts, p) => { for (const b of opts.blobs) nodes.set(p + '/' + b.name, {blob: b.data}); },
    unmount: (p) => { for (const k of [...nodes.keys()]) if (k.startsWith(p + '/')) nodes.delete(k); },
  };
  let seedState = 7;
  const settingsOf = (json) => JSON.parse(json);
  const calls = {
    orvanta_release: () => ({release: '0.2.1'}),
    orvanta_description: () => standinDescription,
    orvanta_random_seed: () => ({seed: (seedState = (seedState * 48271) % 2147483647) % 100000001}),
    orvanta_open: (dir) => {
      const names = [...nodes.keys()].filter((k) => k.startsWith(dir + '/')).map((k) => k.split('/').pop());
      if (!dir.endsWith('/Paks') || !names.some((n) => /^(Orvanta-WindowsNoEditor|Vessamir-Switch(_0_P)?)\.pak$/.test(n))) {
        return {ok: false, lines: ['The folder selected is invalid or does not contained the required paks.',
          'STEAM: ...\\ORVANTA\\Orvanta\\Content\\Paks', 'SWITCH: ...\\RomFS\\ORVANTA v262144...\\Vessamir\\Content\\Paks']};
      }
      const pc = names.includes('Orvanta-WindowsNoEditor.pak');
      return {ok: true, edition: pc ? 'pc' : 'console', system: pc ? 'Steam' : 'Switch',
              lines: ['Loading Paks....', 'Done.'], check: {errors: 0, warnings: 0, first: ''}};
    },
    orvanta_code: (json) => ({code: 'STANDIN' + settingsOf(json).seed}),
    orvanta_decode: (code) => /^STANDIN\d+$/.test(code)
        ? {ok: true, settings: {items: true, seed: Number(code.slice(7))}}
        : {ok: false, lines: ['This is not a settings code.']},
    orvanta_preset: (text) => ({settings: JSON.parse(text), warnings: []}),
    orvanta_randomize: (json) => {
      const s = settingsOf(json);
      const folder = 'seed_' + s.seed;
      options.print('Loading data from GameTextEN');
      FS.mkdir('/work/' + folder);
      FS.writeFile(`/work/${folder}/hash.txt`, 'stand in hash words\n');
      FS.writeFile(`/work/${folder}/settings.json`, json);
      return {done: true, hash: 'stand in hash words', code: 'STANDIN' + s.seed, folder,
              files: [`${folder}/hash.txt`, `${folder}/settings.json`]};
    },
  };
  return Promise.resolve({FS, ccall: (name, ret, types, args) => JSON.stringify(calls[name](...args))});
}
