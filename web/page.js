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
    if ('line' in message) {
      const running = pending.values().next().value;
      if (running && running.lines) running.lines(message.line);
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
    // Calls name in the worker with args; the lines it prints go to lines(line) meanwhile.
    call(name, args = [], lines = null) {
      return new Promise((resolve, reject) => {
        const id = next++;
        pending.set(id, {resolve, reject, lines});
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
// A help text shown while the pointer is over the row or the keyboard focus is in it.
function withTip(row, control, help) {
  if (typeof help !== 'string' || help === '') return row;
  const id = 'tip-' + ++tipCount;
  row.classList.add('has-tip');
  row.append(element('span', {className: 'tip', id, role: 'tooltip', text: help}));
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

const kIncompatible = 'Your game is incompatible with this randomizer.';

const game = {
  loaded: false,   // the engine holds a game
  mounts: 0,
  files: null,     // the files of the loaded game, opened again when the reference data change
};

// The chosen files as the worker mounts them: the folder's name and each file's path below it.
// Files chosen one by one (the .pak files themselves) stand in a folder named "Paks".
function folderOf(files) {
  const list = Array.from(files);
  const relative = list.every((f) => f.webkitRelativePath);
  if (!relative) return {name: 'Paks', blobs: list.map((f) => ({name: f.name, data: f}))};
  const name = list[0].webkitRelativePath.split('/')[0];
  return {
    name,
    blobs: list.map((f) => ({name: f.webkitRelativePath.split('/').slice(1).join('/'), data: f})),
  };
}

async function openGame(files) {
  status.clear();
  if (!files || files.length === 0) return;  // cancelled
  const folder = folderOf(files);
  const answer = await engine.call('open', [String(++game.mounts), folder.name, folder.blobs]);
  const colour = answer.ok ? 'blue' : 'red';
  for (const line of answer.lines) status.line(line, colour);
  if (!answer.ok) {
    // As the window: a folder that is no game folder empties the path; a game that failed to
    // load leaves the path and the loaded game as they were.
    if (answer.lines[0] !== kIncompatible) $('rom').value = '';
    return;
  }
  game.loaded = true;
  game.files = files;
  $('rom').value = folder.name;
  // The reference data's errors against this game, in the window's line; empty when none.
  if (answer.check) status.line(answer.check, 'red');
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
  await form.act({do: 'code', text});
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
  try {
    await navigator.clipboard.writeText(code);
  } catch (refused) {
    document.execCommand('copy');
  }
  status.clear();
  status.line('Settings code copied.', 'blue');
}

async function loadSettings(file) {
  if (!file) return;
  form.show(await engine.call('settingsFile', [file]));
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
  let answer;
  try {
    answer = await engine.call('randomize', [], (line) => { progress.textContent = line; });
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
    status.line('Randomizing...done! Good luck!', 'blue');
    status.line('Seed hash: ' + answer.hash, 'blue');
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
  $('download').hidden = true;
  $('open-spoiler').hidden = true;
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

function setBusy(busy) {
  document.body.classList.toggle('busy', busy);
  for (const id of ['randomize', 'paks', 'pak-files', 'json-folder', 'settings-file', 'paste-code',
                    'random-seed']) {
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

  $('paks').addEventListener('change', (e) => run(() => openGame(e.target.files)));
  $('pak-files').addEventListener('change', (e) => run(() => openGame(e.target.files)));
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
  document.body.classList.add('ready');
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

run(start);
