'use strict';
// The page: the window's controls built from the GUI description that the engine reads, the
// engine in a worker, and the download of a run's folder as a zip archive (zip.js).
//
// The settings mapping is built as the window builds it: release, system, rom, the copy switch
// named by the description's "ROM" entry (always off here: the page cannot write into the game
// folder), seed, then the settings tab's keys in description order. The dependencies between
// switches follow the window's rules: a check box's dependants are its indent entries and every
// later check box of its frame whose "toggle" names it; a radio group's dependants are its
// buttons. Clicking a master on enables its dependants (a radio group also selects its first
// button); off unticks, resets and disables them. After presetting, only the groups with
// indent entries and the radio groups are brought in line, in description order.

// ------------------------------------------------------------------ the engine's worker

const engine = (() => {
  const source = document.getElementById('engine-source').textContent +
      '\n' + document.getElementById('worker-source').textContent;
  const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  const worker = new Worker(url);
  // The calls not answered yet, in the order they were sent: the worker answers them in that
  // order, so printed lines belong to the first.
  const pending = new Map();
  let next = 1;
  worker.onmessage = (event) => {
    const message = event.data;
    if ('line' in message || 'step' in message) {
      const running = pending.values().next().value;
      const listener = running && running.listeners[Object.keys(message)[0]];
      if (listener) listener('line' in message ? message.line : message.step);
      return;
    }
    const callbacks = pending.get(message.id);
    pending.delete(message.id);
    if ('error' in message) callbacks.reject(new Error(message.error));
    else callbacks.resolve(message.result);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    const error = new Error(event.message || 'the engine stopped');
    for (const callbacks of pending.values()) callbacks.reject(error);
    pending.clear();
  };
  return {
    // Calls name in the worker with args; meanwhile the lines it prints go to
    // listeners.line(text) and the run's steps to listeners.step({index, count, name, line}).
    call(name, args = [], listeners = {}) {
      return new Promise((resolve, reject) => {
        const id = next++;
        pending.set(id, {resolve, reject, listeners});
        worker.postMessage({id, call: name, args});
      });
    },
  };
})();

// ------------------------------------------------------------------ elements

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === false || value === null || value === undefined) continue;
    if (name === 'text') node.textContent = value;
    else if (name === 'className') node.className = value;
    else node.setAttribute(name, value === true ? '' : value);
  }
  for (const child of children) node.append(child);
  return node;
}

let tipCount = 0;
// A help text shown as a line under the row: on a touch screen nothing hovers.
function withTip(row, control, help) {
  if (typeof help !== 'string' || help === '') return row;
  const id = 'tip-' + ++tipCount;
  row.classList.add('has-tip');
  row.append(element('span', {className: 'tip', id, text: help}));
  control.setAttribute('aria-describedby', id);
  return row;
}

// ------------------------------------------------------------------ status lines

// The status area: lines in "blue" (progress, success) or "red" (problems), as the window's.
const status = {
  clear() { $('status').replaceChildren(); },
  line(text, colour) {
    const line = element('p', {className: colour, text});
    $('status').append(line);
    return line;
  },
  problem(text) { this.clear(); this.line(text, 'red'); },
  lines() { return Array.from($('status').children, (p) => p.textContent); },
};

// ------------------------------------------------------------------ the settings form

const form = {
  keys: [],          // every key, in the window's order
  values: new Map(), // key -> boolean, integer (the seed: its decimal text) or text
  controls: new Map(),  // key -> its check box, or a radio group's option -> its buttons
  togglers: [],      // the groups brought in line after presetting
  copyKey: null,
  carried: [],       // the keys a settings code carries: the tab's and the seed

  add(key, initial) {
    this.keys.push(key);
    this.values.set(key, initial);
  },

  set(key, value) {
    this.values.set(key, value);
    const control = this.controls.get(key);
    if (!control) return;
    if (Array.isArray(control)) {
      for (const radio of control) radio.checked = radio.value === value;
    } else if (control.type === 'checkbox') {
      control.checked = value === true;
    } else {
      control.value = String(value);
    }
  },

  // The toggle function of a master over its dependants [{key, control, radioValue}].
  toggler(name, dependants) {
    return () => {
      if (this.values.get(name) === true) {
        const first = dependants[0];
        if (first && first.radioValue !== undefined) {
          const option = this.values.get(first.key);
          if (!dependants.some((d) => d.radioValue === option)) this.set(first.key, first.radioValue);
        }
        for (const d of dependants) d.control.disabled = false;
      } else {
        for (const d of dependants) {
          this.set(d.key, d.radioValue !== undefined ? 'None' : false);
          d.control.disabled = true;
        }
      }
    };
  },

  checkBox(key, label, help, {indent = false, enabled = true, onClick = null}) {
    const box = element('input', {type: 'checkbox', id: 'opt-' + key, disabled: !enabled});
    box.addEventListener('change', () => {
      this.values.set(key, box.checked);
      if (onClick) onClick();
      changed();
    });
    this.controls.set(key, box);
    const row = element('div', {className: indent ? 'row indent' : 'row'}, box,
                        element('label', {for: box.id, text: label}));
    return {box, row: withTip(row, box, help)};
  },

  // Builds the tab's frames into parent from the description's "Settings" object.
  buildTab(description, parent) {
    for (const [title, items] of Object.entries(description)) {
      const frame = element('fieldset', {className: 'frame'}, element('legend', {text: title}));
      const masters = new Map();
      const dependOn = (entry, dependant) => {
        if (typeof entry.toggle !== 'string') return;
        const list = masters.get(entry.toggle);
        if (!list) throw new Error(`"${entry.toggle}" is no earlier check button of "${title}"`);
        list.push(dependant);
      };
      for (const item of items) {
        const {name, type, label} = item;
        if (type === 'checkbutton') {
          this.add(name, false);
          const dependants = [];
          const toggle = this.toggler(name, dependants);
          const {box, row} = this.checkBox(name, label, item.help,
                                           {enabled: !('toggle' in item), onClick: toggle});
          frame.append(row);
          masters.set(name, dependants);
          dependOn(item, {key: name, control: box});
          if (Array.isArray(item.indent)) {
            this.togglers.push(toggle);
            for (const entry of item.indent) {
              this.add(entry.name, false);
              const child = this.checkBox(entry.name, entry.label, entry.help,
                                          {indent: true, enabled: false});
              frame.append(child.row);
              dependants.push({key: entry.name, control: child.box});
              dependOn(entry, {key: entry.name, control: child.box});
            }
          }
          this.carried.push(name, ...(item.indent || []).map((e) => e.name));
        } else if (type === 'spinbox') {
          const {min, max} = item.spinbox;
          this.add(name, item.spinbox.default);
          const box = element('input', {type: 'number', id: 'opt-' + name, min, max, step: 1,
                                        value: item.spinbox.default});
          box.addEventListener('change', () => {
            const n = Math.trunc(Number(box.value));
            const value = Number.isFinite(n) ? Math.min(max, Math.max(min, n)) : this.values.get(name);
            this.set(name, value);
            changed();
          });
          this.controls.set(name, box);
          frame.append(withTip(element('div', {className: 'row spin'},
                                       element('label', {for: box.id, text: label + ':'}), box),
                               box, item.help));
          this.carried.push(name);
        } else if (type === 'radiobutton') {
          this.add(name, false);
          const dependants = [];
          const toggle = this.toggler(name, dependants);
          frame.append(this.checkBox(name, label, item.help, {onClick: toggle}).row);
          this.togglers.push(toggle);
          const option = name + '-option';
          this.add(option, 'None');
          const group = element('div', {className: 'radios', role: 'radiogroup',
                                        'aria-label': label});
          const buttons = [];
          item.radio.forEach((entry, i) => {
            const value = typeof entry.value === 'string' ? entry.value : JSON.stringify(entry.value);
            const radio = element('input', {type: 'radio', name: option, value,
                                            id: `opt-${option}-${i}`, disabled: true});
            radio.addEventListener('change', () => {
              if (radio.checked) this.values.set(option, value);
              changed();
            });
            buttons.push(radio);
            group.append(withTip(element('div', {className: 'row'}, radio,
                                         element('label', {for: radio.id, text: entry.label})),
                                 radio, entry.help));
            dependants.push({key: option, control: radio, radioValue: value});
          });
          this.controls.set(option, buttons);
          frame.append(group);
          this.carried.push(name, option);
        }
        // Any other type takes no row, as in the window.
      }
      parent.append(frame);
    }
  },

  // Presets from a mapping (a decoded code, a loaded settings file): every key the form has,
  // but the game folder, its edition, the release and the copy switch; then the groups.
  preset(settings) {
    for (const [key, value] of Object.entries(settings)) {
      if (!this.values.has(key) || ['rom', 'release', 'system', this.copyKey].includes(key)) continue;
      this.set(key, value);
    }
    for (const toggle of this.togglers) toggle();
  },

  // The seed as decimal text, cut toward zero, or null when the field holds no whole number
  // of the signed 64-bit range.
  seedText() {
    const text = $('seed').value.trim();
    const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text);
    if (!match || (match[2] === '' && !match[3])) return null;
    let digits = (match[2] || '0').replace(/^0+(?=\d)/, '');
    if (digits === '0') return '0';
    const value = BigInt(match[1] === '-' ? '-' + digits : digits);
    if (value > 9223372036854775807n || value < -9223372036854775808n) return null;
    return value.toString();
  },

  // The snapshot a run receives, as JSON text with the keys in the window's order; null while
  // the seed field holds no number.
  snapshot() {
    const seed = this.seedText();
    if (seed === null) return null;
    const marker = '\u0000seed\u0000';
    const object = {};
    for (const key of this.keys) object[key] = key === 'seed' ? marker : this.values.get(key);
    return JSON.stringify(object).replace(JSON.stringify(marker), seed);
  },
};

// JSON text from the engine with every "seed" kept as its decimal text: seeds reach 2^63.
function parseWithSeed(text) {
  return JSON.parse(text.replace(/"seed":\s*(-?\d+)/g, '"seed":"$1"'));
}

// ------------------------------------------------------------------ the game folder

const game = {
  loaded: false,   // the engine holds a game
  mounts: 0,
  files: null,     // the files of the loaded game, opened again when the reference data change
};

// The chosen files as the worker mounts them: the folder's name and each file's path below it.
// Files chosen one by one (the .pak files themselves) stand in a folder named "Paks", where two
// of one name cannot both stand: null then. An empty folder comes without its name.
function folderOf(files) {
  const list = Array.from(files);
  if (list.length === 0) return {name: 'Paks', blobs: []};
  const relative = list.every((f) => f.webkitRelativePath);
  if (!relative) {
    const names = list.map((f) => f.name);
    const twice = names.filter((name, i) => names.indexOf(name) !== i);
    if (twice.length) {
      status.problem(`Two of the chosen files are named ${[...new Set(twice)].join(', ')}: ` +
                     'choose the files of one game\'s Paks folder, each once.');
      return null;
    }
    return {name: 'Paks', blobs: list.map((f) => ({name: f.name, data: f}))};
  }
  const name = list[0].webkitRelativePath.split('/')[0];
  return {
    name,
    blobs: list.map((f) => ({name: f.webkitRelativePath.split('/').slice(1).join('/'), data: f})),
  };
}

// A cancelled choice fires no change event: files, even none (an empty folder), were chosen.
async function openGame(files) {
  await started;
  status.clear();
  const folder = folderOf(files);
  if (!folder) return;
  setBusy(true);
  status.line(`Reading the folder ${folder.name} ...`, 'blue');
  let answer;
  try {
    answer = await engine.call('open', [String(++game.mounts), folder.name, folder.blobs],
                               {line: (line) => status.line(line, 'blue')});
  } finally {
    setBusy(false);
  }
  status.clear();
  const colour = answer.ok ? 'blue' : 'red';
  for (const line of answer.lines) status.line(line, colour);
  // Why the archives did not open, below the lines that say they did not, naming the files
  // below the folder chosen rather than where the worker mounted it.
  if (answer.reason) status.line(answer.reason.split(answer.rom).join(folder.name), 'red');
  if (typeof answer.system === 'string') form.set('system', answer.system);
  game.loaded = answer.loaded;
  if (!answer.ok) {
    // As the window: a folder that is no game folder empties the path and leaves no game; a
    // game that failed to load leaves the path and the loaded game as they were.
    if (!answer.loaded) {
      setRom('', '');
      showEdition('');
    }
    return;
  }
  game.files = files;
  setRom(answer.rom, folder.name);
  showEdition(answer.edition);
  // The reference data's errors against this game, in the window's line; empty when none.
  if (answer.check) status.line(answer.check, 'red');
}

// The edition the engine recognised ("pc", "console"), shown after Browse.
function showEdition(edition) {
  $('edition').textContent = {pc: 'PC edition', console: 'Console edition'}[edition] || '';
}

function setRom(path, shown) {
  form.set('rom', path);
  $('rom').value = shown;
}

async function chooseReferenceData(files) {
  const list = Array.from(files || []).filter((f) => {
    const parts = (f.webkitRelativePath || f.name).split('/');
    return parts.length <= 2 && f.name.endsWith('.json');
  });
  if (files && files.length && list.length === 0) {
    status.problem('The folder holds no .json files of reference data.');
    return;
  }
  const contents = await Promise.all(list.map(async (f) => ({name: f.name, data: await f.arrayBuffer()})));
  await engine.call('referenceData', [contents]);
  $('json-source').textContent = list.length
      ? `Your own reference data: ${list.map((f) => f.name).join(', ')}.`
      : 'The program\'s own reference data.';
  $('json-reset').hidden = list.length === 0;
  if (list.length === 0) $('json-folder').value = '';
  // The check after choosing the game folder is of the reference data a run would use.
  if (game.loaded) await openGame(game.files);
}

// ------------------------------------------------------------------ seed, code, settings

let codeRequest = 0;
// The code field follows every change of what a code carries.
async function changed() {
  const snapshot = form.snapshot();
  const request = ++codeRequest;
  const answer = snapshot === null ? {code: ''} : await engine.call('code', [snapshot]);
  if (request !== codeRequest) return;
  $('code').value = answer.code || '';
  if (remembering) remember(kLastKey, {code: $('code').value, seed: $('seed').value});
}

async function randomSeed() {
  const answer = await engine.call('randomSeed');
  $('seed').value = String(answer.seed);
  changed();
}

async function applyCode(text) {
  const code = text.trim();
  if (code === '') {
    status.problem('The clipboard holds no settings code.');
    return;
  }
  const answer = await engine.call('decode', [code]);
  if (!answer.ok) {
    status.clear();
    for (const line of answer.lines) status.line(line, 'red');
    changed();  // the field shows the code of the settings, which stay as they were
    return;
  }
  presetAll(answer.settings);
  status.clear();
  status.line('Switches and seed set from the settings code.', 'blue');
}

function presetAll(settingsObject) {
  const settings = parseWithSeed(JSON.stringify(settingsObject));
  form.preset(settings);
  if ('seed' in settings) $('seed').value = String(settings.seed);
  changed();
}

async function pasteCode() {
  let text = null;
  try {
    text = await navigator.clipboard.readText();
  } catch (refused) {
    // The browser keeps the clipboard to itself: take what the player pasted into the field.
    text = $('code').value;
  }
  await applyCode(text);
}

const kNoCode = 'No settings code: the seed is no whole number.';

async function copyCode() {
  const code = $('code').value;
  if (code === '') {
    status.problem(kNoCode);
    return;
  }
  $('code').select();
  await copyText(code, $('code'), 'Settings code copied.');
}

async function loadSettings(file) {
  if (!file) return;
  const text = await file.text();
  const current = form.snapshot();
  const answer = await engine.call('preset', current === null ? [text] : [text, current]);
  if (!answer.settings) {
    status.problem(`Cannot load ${file.name}: ${answer.error || (answer.lines || []).join(' ')}`);
    return;
  }
  presetAll(answer.settings);
  status.clear();
  status.line(`Settings loaded from ${file.name}.`, 'blue');
  const warnings = answer.warnings || [];
  const shown = 3;
  warnings.slice(0, shown).forEach((w) => status.line(w, 'red'));
  if (warnings.length > shown) status.line(`... and ${warnings.length - shown} more warnings.`, 'red');
}

// ------------------------------------------------------------------ remembered settings, links

// The browser's local storage, or null where the page gets none (a page opened from disk in
// some browsers, a private window).
const memory = (() => {
  try {
    const store = window.localStorage;
    const probe = 'orvanta-randomizer.probe';
    store.setItem(probe, '1');
    store.removeItem(probe);
    return store;
  } catch (refused) {
    return null;
  }
})();
const kLastKey = 'orvanta-randomizer.last';        // {code, seed}: the settings of the last visit
const kPresetsKey = 'orvanta-randomizer.presets';  // {name: code}: the player's own presets
const kNoMemory = 'This browser keeps nothing for this page (no local storage): your settings ' +
    'and presets are forgotten when it closes. Copy link keeps them in a link.';
let remembering = false;  // from the end of start-up until Reset

function remembered(key) {
  try {
    return memory ? JSON.parse(memory.getItem(key)) : null;
  } catch (unreadable) {
    return null;
  }
}

function remember(key, value) {
  try {
    if (memory) memory.setItem(key, JSON.stringify(value));
  } catch (full) {
    // A full storage forgets, as none does.
  }
}

// At start-up: the settings code (and seed) of the page's address, "#code=<code>&seed=<seed>",
// or else those of the last visit, read by the engine as a pasted code is.
async function restore() {
  const link = new URLSearchParams(location.hash.slice(1));
  const last = remembered(kLastKey);
  const from = link.has('code') ? {code: link.get('code'), seed: link.get('seed'), link: true}
      : last && typeof last.code === 'string' && last.code !== '' ? last : null;
  if (!from) return;
  const answer = await engine.call('decode', [from.code]);
  status.clear();
  if (!answer.ok) {
    if (!from.link) return;  // a code of an older release: the page starts afresh
    status.line('The settings code of this page\'s address was refused:', 'red');
    for (const line of answer.lines) status.line(line, 'red');
    return;
  }
  presetAll(answer.settings);
  if (typeof from.seed === 'string' && from.seed !== '') {
    $('seed').value = from.seed;
    await changed();
  }
  status.line(from.link ? 'Switches and seed set from the link.'
                        : 'Switches and seed of your last visit.', 'blue');
}

// The page's address that presets the switches and the seed of the settings code shown.
function linkAddress() {
  return location.href.split('#')[0] + '#code=' + encodeURIComponent($('code').value);
}

async function copyLink() {
  if ($('code').value === '') {
    status.problem(kNoCode);
    return;
  }
  const link = linkAddress();
  await copyText(link, null, 'Link copied: ' + link);
}

// Reset: the remembered settings forgotten, and the page opened afresh without a code in its
// address: every switch off and a new seed. The player's own presets stay.
function resetPage() {
  remembering = false;
  if (memory) memory.removeItem(kLastKey);
  const address = location.href.split('#')[0];
  if (address === location.href) location.reload();
  else location.replace(address);
}

// ------------------------------------------------------------------ presets

let shippedPresets = [];  // [{name, description}] of the program's presets

function ownPresets() {
  const own = remembered(kPresetsKey);
  return own && typeof own === 'object' && !Array.isArray(own) ? own : {};
}

function fillPresets() {
  const select = $('preset');
  const chosen = select.value;
  select.replaceChildren(element('option', {value: '', text: 'Choose a preset ...'}));
  for (const preset of shippedPresets) {
    select.append(element('option', {value: preset.name, text: preset.name,
                                     title: preset.description}));
  }
  const own = Object.keys(ownPresets());
  if (own.length) {
    const group = element('optgroup', {label: 'Your presets'});
    for (const name of own) group.append(element('option', {value: name, text: name}));
    select.append(group);
  }
  select.value = chosen;
  describePreset();
}

function describePreset() {
  const preset = shippedPresets.find((p) => p.name === $('preset').value);
  $('preset-help').textContent = preset ? preset.description
      : 'Sets the switches from a preset; the game folder and the seed stay.';
}

async function choosePreset(name) {
  describePreset();
  if (name === '') return;
  if (!shippedPresets.some((p) => p.name === name)) {
    const code = ownPresets()[name];
    if (typeof code !== 'string') return;
    await applyCode(code);
    if (status.lines()[0] === 'Switches and seed set from the settings code.') {
      status.clear();
      status.line(`Switches and seed set from your preset ${name}.`, 'blue');
    }
    return;
  }
  const current = form.snapshot();
  const answer = await engine.call('choosePreset', current === null ? [name] : [name, current]);
  if (!answer.settings) {
    status.problem(answer.error || 'The preset did not load.');
    return;
  }
  presetAll(answer.settings);
  status.clear();
  status.line(answer.line, 'blue');
  for (const warning of answer.warnings || []) status.line(warning, 'red');
}

// The switches and the seed as a preset of the player's own, kept in the browser as their code.
function savePreset() {
  const name = $('preset-name').value.trim();
  const code = $('code').value;
  if (!memory) status.problem(kNoMemory);
  else if (name === '') status.problem('Give your preset a name first.');
  else if (shippedPresets.some((p) => p.name === name)) {
    status.problem(`The program has a preset named ${name}: choose another name.`);
  } else if (code === '') status.problem(kNoCode);
  else {
    remember(kPresetsKey, Object.assign(ownPresets(), {[name]: code}));
    fillPresets();
    $('preset').value = name;
    status.clear();
    status.line(`Your preset ${name} is saved in this browser.`, 'blue');
  }
}

// ------------------------------------------------------------------ randomize, download

let download = null;  // {name, blob} of the last run
let spoilerPage = null;  // its spoiler.html, a Blob; none with "Race seed: no spoiler"

async function randomize() {
  if (!game.loaded) {
    status.problem('Must specify the path to your "Paks" folder');
    return;
  }
  const snapshot = form.snapshot();
  if (snapshot === null) return;  // a seed that is no number starts nothing
  setBusy(true);
  forgetDownload();
  status.clear();
  status.line('Randomizing....', 'blue');
  const progress = status.line('', 'blue');
  showStep({index: 0, count: 1, line: ''});
  let answer;
  try {
    answer = await engine.call('randomize', [snapshot], {
      line: (line) => { progress.textContent = line; },
      step: showStep,
    });
  } catch (error) {
    answer = {done: false, error: error.message};
  }
  status.clear();
  if (answer.done) {
    $('progress').value = $('progress').max;  // every step done
    status.line('Randomizing...done! Good luck!', 'blue');
    status.line('Seed hash: ' + answer.hash, 'blue hash');
    lastHash = answer.hash;
    $('copy-hash').hidden = false;
    const prefix = answer.folder + '/';
    const entries = answer.contents.map((f) => ({name: f.name, data: new Uint8Array(f.data)}));
    try {
      download = {name: answer.folder + '.zip', blob: makeZip(entries)};
      $('download').textContent = `Download ${answer.folder}.zip`;
      $('download').hidden = false;
      $('download').dataset.files = entries.map((e) => e.name.slice(prefix.length)).join('\n');
      const spoiler = entries.find((e) => e.name === prefix + 'spoiler.html');
      if (spoiler) {
        spoilerPage = new Blob([spoiler.data], {type: 'text/html'});
        $('open-spoiler').hidden = false;
      }
    } catch (error) {
      status.line(error.message, 'red');
    }
  } else {
    status.line('Randomizing failed.', 'red');
    status.line(answer.error || '', 'red');
  }
  setBusy(false);
  $('status').scrollIntoView({block: 'nearest'});
  if (!$('download').hidden) $('download').scrollIntoView({block: 'nearest'});
}

function forgetDownload() {
  download = null;
  spoilerPage = null;
  lastHash = null;
  for (const id of ['download', 'open-spoiler', 'copy-hash']) $(id).hidden = true;
}

// The bar over the run's steps, and the step begun last with the time so far.
function showStep(step) {
  $('progress-box').hidden = false;
  $('progress').max = step.count;
  $('progress').value = step.index;
  $('progress-step').textContent = step.line;
}

let lastHash = null;  // the seed hash of the last run

// Copies text, through the clipboard or, where the browser keeps it to itself, by selecting
// the field that shows it; line says so.
async function copyText(text, field, line) {
  try {
    await navigator.clipboard.writeText(text);
  } catch (refused) {
    const shown = field || document.body.appendChild(element('textarea', {text}));
    shown.select();
    document.execCommand('copy');
    if (!field) shown.remove();
  }
  status.clear();
  status.line(line, 'blue');
}

function copyHash() {
  if (lastHash) return copyText(lastHash, null, 'Seed hash copied: ' + lastHash);
}

// "Open spoiler", as the window's: the run's spoiler page in a tab of its own, read from memory.
function openSpoiler() {
  if (!spoilerPage) return;
  const url = URL.createObjectURL(spoilerPage);
  window.open(url, '_blank', 'noopener');
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function saveDownload() {
  if (!download) return;
  const url = URL.createObjectURL(download.blob);
  const link = element('a', {href: url, download: download.name});
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// While the engine reads a folder or runs, nothing else is sent to it; until it has started,
// Randomize waits (a folder chosen meanwhile is read once it has).
function setBusy(busy) {
  document.body.classList.toggle('busy', busy);
  if (!busy && !document.body.classList.contains('ready')) {
    $('randomize').disabled = true;
    return;
  }
  for (const id of ['randomize', 'paks', 'pak-files', 'json-folder', 'settings-file', 'paste-code',
                    'random-seed', 'preset', 'reset']) {
    $(id).disabled = busy;
  }
}

// ------------------------------------------------------------------ start-up

async function start() {
  const [release, description, seed, presetList] = await Promise.all([
    engine.call('release'), engine.call('description'), engine.call('randomSeed'),
    engine.call('presets')]);
  const title = 'Orvanta Randomizer v' + release.release;
  document.title = title;
  $('title').textContent = title;

  form.add('release', release.release);
  form.add('system', '');
  form.add('rom', '');
  form.copyKey = description.ROM.name;
  form.add(form.copyKey, false);
  form.add('seed', 0);
  $('seed').value = String(seed.seed);
  form.buildTab(description.Settings, $('settings'));

  $('json-folder').addEventListener('change', (e) => run(() => chooseReferenceData(e.target.files)));
  $('json-reset').addEventListener('click', () => run(() => chooseReferenceData(null)));
  $('random-seed').addEventListener('click', () => run(randomSeed));
  $('seed').addEventListener('input', () => changed());
  $('randomize').addEventListener('click', () => run(randomize));
  $('copy-code').addEventListener('click', () => run(copyCode));
  $('paste-code').addEventListener('click', () => run(pasteCode));
  $('code').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') run(() => applyCode($('code').value));
  });
  $('code').addEventListener('paste', (e) => {
    const text = e.clipboardData && e.clipboardData.getData('text');
    if (text) {
      e.preventDefault();
      run(() => applyCode(text));
    }
  });
  $('settings-file').addEventListener('change', (e) => {
    const file = e.target.files[0];
    e.target.value = '';  // choosing the same file again loads it again
    run(() => loadSettings(file));
  });
  $('download').addEventListener('click', saveDownload);
  $('copy-hash').addEventListener('click', () => run(copyHash));
  $('copy-link').addEventListener('click', () => run(copyLink));
  $('reset').addEventListener('click', resetPage);
  $('preset').addEventListener('change', (e) => run(() => choosePreset(e.target.value)));
  $('save-preset').addEventListener('click', () => run(savePreset));
  shippedPresets = presetList.presets || [];
  fillPresets();
  $('memory').textContent = memory ? 'This browser remembers your settings and seed for your ' +
      'next visit; Reset forgets them.' : kNoMemory;
  $('open-spoiler').addEventListener('click', openSpoiler);
  await changed();
  await restore();
  remembering = true;
  document.body.classList.add('ready');
  $('randomize').disabled = document.body.classList.contains('busy');
  if (status.starting.isConnected) status.clear();
}

// Runs one action of the player's; what goes wrong in the page itself shows as a red line.
async function run(action) {
  try {
    await action();
  } catch (error) {
    status.problem(error.message);
    setBusy(false);
  }
}

// The folder pickers answer from the first moment: a folder chosen while the engine starts is
// read once it has started, and one chosen even before this script ran is taken now.
for (const id of ['paks', 'pak-files']) {
  $(id).addEventListener('change', (e) => run(() => openGame(e.target.files)));
}
$('randomize').disabled = true;
status.starting = status.line('Starting the randomizer ...', 'blue');
const started = run(start);
for (const id of ['paks', 'pak-files']) {
  if ($(id).files.length) run(() => openGame($(id).files));
}
