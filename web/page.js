'use strict';
// The page: the settings form that the engine holds, drawn as the window draws its own, the
// engine in a worker, and the download of a run's folder as a zip archive (zip.js). The page
// draws and passes on what the player does; the engine holds the form and its rules.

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

// The form is the engine's (ENGINE_API.md, "The settings form"): the page draws the state the
// engine answers and sends it what the player did; every rule (which switch enables which, what
// a seed is, what a code or a settings file presets) is the engine's.
const form = {
  state: null,     // the engine's last state of the form
  built: false,
  pending: 0,      // actions sent and not yet answered; the tab is aria-busy meanwhile

  // Sends an action to the engine's form and shows its answer; the seed field keeps what the
  // player is typing when the action was the typing itself.
  async act(action) {
    $('settings').setAttribute('aria-busy', String(++this.pending > 0));
    try {
      const answer = await engine.call('form', [action]);
      this.show(answer, action.do !== 'seed');
      return answer;
    } finally {
      $('settings').setAttribute('aria-busy', String(--this.pending > 0));
    }
  },

  // Draws an answer of the form's: its state and, when it has any, its status lines.
  show(answer, withSeed = true) {
    if (answer.form) this.draw(answer.form, withSeed);
    if (answer.form) rememberSettings(answer.form);
    if (answer.lines && answer.lines.length) showLines(answer.lines);
  },

  draw(state, withSeed) {
    this.state = state;
    if (!this.built) {
      this.build(state, $('settings'));
      this.built = true;
    }
    for (const frame of state.frames) {
      for (const control of frame.controls) {
        if (control.kind === 'radio') {
          for (const radio of document.getElementsByName(control.key)) {
            radio.checked = radio.value === control.value;
            radio.disabled = !control.enabled;
          }
        } else {
          const box = $('opt-' + control.key);
          if (control.kind === 'check') box.checked = control.value === true;
          else box.value = String(control.value);
          box.disabled = !control.enabled;
        }
      }
    }
    if (withSeed) $('seed').value = state.seed;
    $('code').value = state.code;
  },

  checkBox(control) {
    const box = element('input', {type: 'checkbox', id: 'opt-' + control.key,
                                  disabled: !control.enabled});
    box.addEventListener('change', () => run(() => this.act({do: 'tick', key: control.key})));
    const row = element('div', {className: control.indent ? 'row indent' : 'row'}, box,
                        element('label', {for: box.id, text: control.label}));
    return withTip(row, box, control.help);
  },

  spinBox(control) {
    const box = element('input', {type: 'number', id: 'opt-' + control.key, min: control.min,
                                  max: control.max, step: 1, value: control.value});
    box.addEventListener('change', () =>
      run(() => this.act({do: 'number', key: control.key, text: box.value})));
    return withTip(element('div', {className: 'row spin'},
                           element('label', {for: box.id, text: control.label.trimEnd()}), box),
                   box, control.help);
  },

  radioGroup(control) {
    const group = element('div', {className: 'radios', role: 'radiogroup',
                                  'aria-label': control.label});
    control.options.forEach((option, i) => {
      const radio = element('input', {type: 'radio', name: control.key, value: option.value,
                                      id: `opt-${control.key}-${i}`, disabled: !control.enabled});
      radio.addEventListener('change', () => {
        if (radio.checked) run(() => this.act({do: 'choose', key: control.key, value: option.value}));
      });
      group.append(withTip(element('div', {className: 'row'}, radio,
                                   element('label', {for: radio.id, text: option.label})),
                           radio, option.help));
    });
    return group;
  },

  // The tab's frames, side by side in the engine's order.
  build(state, parent) {
    for (const frame of state.frames) {
      const fieldset = element('fieldset', {className: 'frame'}, element('legend', {text: frame.title}));
      for (const control of frame.controls) {
        if (control.kind === 'check') fieldset.append(this.checkBox(control));
        else if (control.kind === 'spin') fieldset.append(this.spinBox(control));
        else fieldset.append(this.radioGroup(control));
      }
      parent.append(fieldset);
    }
  },
};

// Status lines as the engine gives them: [colour, text], replacing what was shown. Of a long
// list of warnings the first three show, the rest are counted.
function showLines(lines) {
  status.clear();
  const shown = 4;
  lines.slice(0, shown).forEach(([colour, text]) => status.line(text, colour));
  if (lines.length > shown) status.line(`... and ${lines.length - shown} more warnings.`, 'red');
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
  // What to do about a folder refused, or why the archives did not open, below the lines
  // that say so, naming the files below the folder chosen rather than where the worker
  // mounted it.
  for (const line of [answer.advice, answer.reason]) {
    if (line) status.line(line.split(answer.rom).join(folder.name), 'red');
  }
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
  // The worker reads each file only once the engine has taken its size.
  const answer = await engine.call('referenceData', [list.map((f) => ({name: f.name, data: f}))]);
  if (!answer.ok) {
    status.clear();
    for (const line of answer.lines) status.line(line, 'red');
    return;
  }
  $('json-source').textContent = list.length
      ? `Your own reference data: ${list.map((f) => f.name).join(', ')}.`
      : 'The program\'s own reference data.';
  $('json-reset').hidden = list.length === 0;
  if (list.length === 0) $('json-folder').value = '';
  // The check after choosing the game folder is of the reference data a run would use.
  if (game.loaded) await openGame(game.files);
}

// ------------------------------------------------------------------ seed, code, settings

async function applyCode(text) {
  const answer = await form.act({do: 'code', text});
  // A refused code stays in the field beside its reason, so that a typo is mended in place.
  if (answer && answer.ok === false) $('code').value = text;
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

async function copyCode() {
  const code = $('code').value;
  if (code === '') {
    status.problem('No settings code: ' + form.state.why);
    return;
  }
  $('code').select();
  await copyText(code, $('code'), 'Settings code copied.');
}

async function loadSettings(file) {
  if (!file) return;
  form.show(await engine.call('settingsFile', [file]));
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
// or else those of the last visit, read by the engine's form as a pasted code is.
async function restore() {
  const link = new URLSearchParams(location.hash.slice(1));
  const last = remembered(kLastKey);
  const from = link.has('code') ? {code: link.get('code'), seed: link.get('seed'), link: true}
      : last && typeof last.code === 'string' && last.code !== '' ? last : null;
  if (!from) return;
  const answer = await engine.call('form', [{do: 'code', text: from.code}]);
  status.clear();
  if (!answer.ok) {
    if (!from.link) return;  // a code of an older release: the page starts afresh
    status.line('The settings code of this page\'s address was refused:', 'red');
    for (const [, text] of answer.lines || []) status.line(text, 'red');
    return;
  }
  form.show({form: answer.form});
  if (typeof from.seed === 'string' && from.seed !== '') {
    $('seed').value = from.seed;
    await form.act({do: 'seed', text: from.seed});
  }
  status.clear();
  status.line(from.link ? 'Switches and seed set from the link.'
                        : 'Switches and seed of your last visit.', 'blue');
}

// After every answer of the form: its settings code and seed, for the next visit.
function rememberSettings(state) {
  if (remembering) remember(kLastKey, {code: state.code, seed: state.seed});
}

// The page's address that presets the switches and the seed of the settings code shown.
function linkAddress() {
  return location.href.split('#')[0] + '#code=' + encodeURIComponent($('code').value);
}

async function copyLink() {
  if ($('code').value === '') {
    status.problem('No settings code: ' + form.state.why);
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
  await form.act({do: 'preset', name});
}

// The switches and the seed as a preset of the player's own, kept in the browser as their code.
function savePreset() {
  const name = $('preset-name').value.trim();
  const code = $('code').value;
  if (!memory) status.problem(kNoMemory);
  else if (name === '') status.problem('Give your preset a name first.');
  else if (shippedPresets.some((p) => p.name === name)) {
    status.problem(`The program has a preset named ${name}: choose another name.`);
  } else if (code === '') status.problem('No settings code: ' + form.state.why);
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
  setBusy(true);
  forgetDownload();
  status.clear();
  status.line('Randomizing....', 'blue');
  const progress = status.line('', 'blue');
  showStep({index: 0, count: 1, line: ''});
  let answer;
  try {
    answer = await engine.call('randomize', [], {
      line: (line) => { progress.textContent = line; },
      step: showStep,
    });
  } catch (error) {
    answer = {done: false, error: error.message};
  }
  status.clear();
  if (answer.refused) {
    // Nothing ran: a seed that is no whole number, refused as on the command line.
    for (const line of answer.refused) status.line(line, 'red');
    setBusy(false);
    return;
  }
  if (answer.done) {
    $('progress').value = $('progress').max;  // every step done
    status.line('Randomizing...done! Good luck!', 'blue');
    status.line('Seed hash: ' + answer.hash, 'blue hash');
    for (const note of answer.notes) status.line(note, 'blue');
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
// The URL lives as long as this page, so that the tab can be reloaded; the tab keeps its ticks
// through this page (spoiler_ticks.js).
function openSpoiler() {
  if (!spoilerPage) return;
  keepSpoilerTicks(window.open(URL.createObjectURL(spoilerPage), '_blank'));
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
  const [release, state] = await Promise.all([
    engine.call('release'), engine.call('form', [{do: 'state'}])]);
  const title = 'Orvanta Randomizer v' + release.release;
  document.title = title;
  $('title').textContent = title;
  if (!state.form) throw new Error(state.lines.map(([, text]) => text).join(' '));
  form.show(state);

  $('json-folder').addEventListener('change', (e) => run(() => chooseReferenceData(e.target.files)));
  $('json-reset').addEventListener('click', () => run(() => chooseReferenceData(null)));
  $('random-seed').addEventListener('click', () => run(() => form.act({do: 'randomSeed'})));
  $('seed').addEventListener('input', () => run(() => form.act({do: 'seed', text: $('seed').value})));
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
  $('open-spoiler').addEventListener('click', openSpoiler);
  $('copy-hash').addEventListener('click', () => run(copyHash));
  $('copy-link').addEventListener('click', () => run(copyLink));
  $('reset').addEventListener('click', resetPage);
  $('preset').addEventListener('change', (e) => run(() => choosePreset(e.target.value)));
  $('save-preset').addEventListener('click', () => run(savePreset));
  shippedPresets = state.form.presets || [];
  fillPresets();
  $('memory').textContent = memory ? 'This browser remembers your settings and seed for your ' +
      'next visit; Reset forgets them.' : kNoMemory;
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
