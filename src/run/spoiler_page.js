(function () {
  'use strict';
  // Everything from the run is set as text (textContent), never parsed as markup.
  var data = JSON.parse(document.getElementById('spoiler-data').textContent);
  var labels = JSON.parse(document.getElementById('spoiler-labels').textContent);
  // A race seed's checklist holds the places of the treasure shuffle and no answer.
  var checklist = data.checklist === true;
  var storeKey = 'orvanta-spoiler-ticks:' + data.hash;
  var rows = [];
  var sections = [];

  function el(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  function button(className, text, id) {
    var b = el('button', className, text);
    b.type = 'button';
    if (id) b.id = id;
    return b;
  }
  // Lower case without accents, so that "etoile" finds "Étoile".
  function fold(text) {
    return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }
  function plural(n, one, many) { return n + ' ' + (n === 1 ? one : many); }

  // ---- ticks: this browser's local storage; where the page has none (a document of a blob:
  // URL made by a page opened from disk, say), the randomizer page that opened it keeps them.
  var ticks = new Set();
  var store = null;  // 'local', 'opener' or null (not kept)
  var storageNote = el('p', 'note');
  storageNote.id = 'storage';
  storageNote.setAttribute('aria-live', 'polite');

  function localStore() {
    try {
      var probe = storeKey + ':probe';
      window.localStorage.setItem(probe, '1');
      window.localStorage.removeItem(probe);
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }
  var local = localStore();
  function tickList(value) {
    return Array.isArray(value) ? value.filter(function (t) { return typeof t === 'string'; }) : [];
  }
  function saveTicks() {
    var list = Array.from(ticks);
    if (store === 'local') {
      try {
        if (list.length === 0) local.removeItem(storeKey);
        else local.setItem(storeKey, JSON.stringify(list));
      } catch (e) { setStore(null); }
    } else if (store === 'opener' || store === 'opener-memory') {
      try {
        window.opener.postMessage({ type: 'orvanta-ticks-save', key: storeKey, ticks: list }, '*');
      } catch (e) { setStore(null); }
    }
  }
  function setStore(kind) {
    store = kind;
    storageNote.textContent = kind === 'local'
        ? 'Ticks are kept in this browser for this seed.'
        : kind === 'opener'
            ? 'Ticks are kept in this browser by the randomizer page that opened this one, for this seed.'
            : kind === 'opener-memory'
            ? 'Ticks are kept by the randomizer page that opened this one while it stays open.'
            : 'This browser keeps no storage for this page: ticks are lost when it closes or ' +
              'reloads. Export them to keep them.';
  }
  if (local) {
    try { tickList(JSON.parse(local.getItem(storeKey) || '[]')).forEach(function (t) { ticks.add(t); }); } catch (e) { /* none */ }
    setStore('local');
  } else {
    setStore(null);
    if (window.opener) {
      window.addEventListener('message', function (event) {
        var m = event.data;
        if (event.source !== window.opener || !m || m.type !== 'orvanta-ticks' || m.key !== storeKey) return;
        setStore(m.kept === 'memory' ? 'opener-memory' : 'opener');
        setTicks(tickList(m.ticks));
      });
      try { window.opener.postMessage({ type: 'orvanta-ticks-load', key: storeKey }, '*'); } catch (e) { /* gone */ }
    }
  }

  // ---- header
  var top = document.getElementById('top');
  var title = checklist ? 'Checklist' : 'Spoiler, seed ' + data.seed;
  top.appendChild(el('h1', '', title));
  document.title = title + ' (' + data.hash + ')';
  var facts = el('dl');
  var edition = data.edition === 'pc' ? 'PC' : data.edition;
  var factList;
  if (checklist) {
    factList = [['Seed hash', data.hash], ['Release', data.release], ['Edition', edition]];
  } else {
    // The switches by the labels the settings tab shows; an indent entry ("Item: Entry") goes
    // in brackets after its item: "Shuffle treasures (Chests, NPC goods)".
    var switchesOn = [];
    var byLabel = {};
    Object.keys(data.settings).forEach(function (key) {
      if (data.settings[key] !== true) return;
      var name = typeof labels[key] === 'string' ? labels[key] : key;
      var option = data.settings[key + '-option'];
      var parts = [];
      if (option !== undefined && option !== null) {
        var options = labels[key + '-option'];
        parts.push(options && typeof options[String(option)] === 'string' ? options[String(option)] : String(option));
      }
      var cut = name.indexOf(': ');
      var parent = cut > 0 ? byLabel[name.slice(0, cut)] : undefined;
      if (parent) { parent.parts.push(name.slice(cut + 2)); return; }
      byLabel[name] = { name: name, parts: parts };
      switchesOn.push(byLabel[name]);
    });
    switchesOn = switchesOn.map(function (s) { return s.parts.length ? s.name + ' (' + s.parts.join(', ') + ')' : s.name; });
    factList = [['Seed', data.seed], ['Seed hash', data.hash], ['Settings code', data.code || '(none)'],
                ['Release', data.release], ['Edition', edition],
                ['Switches on', switchesOn.length ? switchesOn.join(', ') : 'none']];
  }
  factList.forEach(function (fact) {
    facts.appendChild(el('dt', '', fact[0]));
    facts.appendChild(el('dd', '', fact[1]));
  });
  top.appendChild(facts);
  top.appendChild(el('p', 'note', checklist
      ? 'Every place that takes part in the treasure shuffle of this race seed. Tick a place when you have searched it.'
      : 'Every answer stays hidden until you click its row (or its Show button). Tick a row when you have found it.'));
  top.appendChild(storageNote);

  // ---- tools: the two searches, the ticks' buttons and the sections' links
  var tools = document.getElementById('tools');
  function searchBox(id, label, placeholder) {
    var box = el('div', 'search');
    var l = el('label', '', label);
    l.htmlFor = id;
    var input = el('input');
    input.id = id;
    input.type = 'search';
    input.placeholder = placeholder;
    input.autocomplete = 'off';
    box.appendChild(l);
    box.appendChild(input);
    tools.appendChild(box);
    return input;
  }
  var what = searchBox('what', 'What is at', checklist ? 'region, place, NPC ...' : 'place, NPC, job ...');
  var where = checklist ? null : searchBox('where', 'Where is', 'item, skill, job ...');
  var count = el('p', 'count');
  count.id = 'count';
  count.setAttribute('aria-live', 'polite');
  var tickTools = el('div', 'tick-tools');
  var clear = button('', 'Clear ticks', 'clear-ticks');
  var exportTicks = button('', 'Export ticks', 'export-ticks');
  var importTicks = button('', 'Import ticks', 'import-ticks');
  var ticksLabel = el('label', 'sr-only', 'Ticks to export or import');
  ticksLabel.htmlFor = 'ticks-text';
  var ticksText = el('textarea');
  ticksText.id = 'ticks-text';
  ticksText.rows = 1;
  ticksText.placeholder = 'Exported ticks: copy them, or paste some and press Import ticks';
  var ticksStatus = el('span', 'ticks-status');
  ticksStatus.id = 'ticks-status';
  ticksStatus.setAttribute('aria-live', 'polite');
  [clear, exportTicks, importTicks, ticksLabel, ticksText, ticksStatus].forEach(function (e) { tickTools.appendChild(e); });
  tools.appendChild(tickTools);
  tools.appendChild(count);
  var hints = el('div', 'hints');
  hints.id = 'where-results';
  tools.appendChild(hints);
  var jump = el('div', 'jump');
  tools.appendChild(jump);

  // ---- sections
  var main = document.getElementById('sections');

  function setRevealed(row, shown) {
    if (!row.button) return;
    row.tr.classList.toggle('revealed', shown);
    row.button.setAttribute('aria-expanded', shown ? 'true' : 'false');
    row.button.textContent = shown ? 'Hide' : 'Show';
    row.button.setAttribute('aria-label', (shown ? 'Hide' : 'Show') + ' the answer: ' + row.name);
  }

  function counter(text) {
    var c = el('span', 'counter', text);
    return c;
  }

  // layout: id, title, note (or null), columns: [{label, num}] (the place), answers: [{label,
  // num}], cards: whether narrow screens show rows as cards, ticks: whether rows can be ticked.
  function section(layout) {
    var box = el('section');
    box.id = 'sec-' + layout.id;
    var heading = el('h2');
    heading.id = 'h-' + layout.id;
    heading.appendChild(el('span', '', layout.title));
    box.setAttribute('aria-labelledby', heading.id);
    box.appendChild(heading);
    var link = el('a', '', layout.title);
    link.href = '#' + box.id;
    jump.appendChild(link);
    if (layout.note) box.appendChild(el('p', 'note', layout.note));
    main.appendChild(box);
    var result = { box: box, rows: [], groups: [], layout: layout, empty: !layout.columns };
    sections.push(result);
    if (!layout.columns) return result;
    if (layout.ticks) {
      result.counter = counter('');
      heading.appendChild(document.createTextNode(' '));
      heading.appendChild(result.counter);
    }
    if (layout.answers.length) {
      var actions = el('div', 'actions');
      [['Show all', true], ['Hide all', false]].forEach(function (a) {
        var b = button(a[1] ? 'show-all' : 'hide-all', a[0]);
        b.addEventListener('click', function () {
          result.rows.forEach(function (row) { setRevealed(row, a[1]); });
        });
        actions.appendChild(b);
      });
      box.appendChild(actions);
    }
    var scroll = el('div', layout.cards ? 'scroll' : 'scroll sideways');
    // A table wider than the screen scrolls; the region can take the focus to scroll by keys.
    scroll.tabIndex = 0;
    scroll.setAttribute('role', 'region');
    scroll.setAttribute('aria-label', layout.title + ' (table)');
    var table = el('table', layout.cards ? 'cards' : 'wide');
    var head = el('tr');
    if (layout.ticks) head.appendChild(el('th', 'tick', 'Found'));
    layout.columns.forEach(function (c) { head.appendChild(el('th', c.num ? 'num' : '', c.label)); });
    if (layout.answers.length) head.appendChild(el('th', 'reveal-cell', 'Answer'));
    layout.answers.forEach(function (c) { head.appendChild(el('th', 'answer' + (c.num ? ' num' : ''), c.label)); });
    Array.prototype.forEach.call(head.children, function (th) { th.scope = 'col'; });
    var thead = el('thead');
    thead.appendChild(head);
    table.appendChild(thead);
    result.body = el('tbody');
    table.appendChild(result.body);
    scroll.appendChild(table);
    box.appendChild(scroll);
    if (!layout.cards) box.appendChild(el('p', 'scroll-hint', 'The table scrolls sideways.'));
    result.width = head.children.length;
    return result;
  }

  // A region (level 1, folds) or a location within it (level 2).
  function group(sec, level, text, parent) {
    var tr = el('tr', level === 1 ? 'group' : 'sub');
    var th = el('th');
    th.colSpan = sec.width;
    th.scope = 'colgroup';
    var g = { tr: tr, rows: [], parent: parent, text: text, children: [], folded: false };
    if (level === 1) {
      var toggle = button('fold', '');
      toggle.setAttribute('aria-expanded', 'true');
      var mark = el('span', 'fold-mark', '\u25be');
      mark.setAttribute('aria-hidden', 'true');
      toggle.appendChild(mark);
      toggle.appendChild(el('span', 'group-name', text));
      toggle.addEventListener('click', function () { setFolded(g, !g.folded); });
      th.appendChild(toggle);
      g.fold = toggle;
    } else {
      th.appendChild(el('span', 'group-name', text));
    }
    if (sec.layout.ticks) {
      th.appendChild(document.createTextNode(' '));
      g.counter = counter('');
      th.appendChild(g.counter);
    }
    tr.appendChild(th);
    sec.body.appendChild(tr);
    if (parent) parent.children.push(g);
    sec.groups.push(g);
    return g;
  }
  function setFolded(g, folded) {
    g.folded = folded;
    g.fold.setAttribute('aria-expanded', folded ? 'false' : 'true');
    g.fold.firstChild.textContent = folded ? '\u25b8' : '\u25be';
    g.tr.classList.toggle('folded', folded);
    applyFilter();
  }

  // place: texts of the place cells; answers: per answer cell a text, a list of texts, or
  // {text, shade}; context: texts that "what is at" also matches (the row's groups); groups:
  // the row's region and location; steps: the hints before the answer, [label, text] each.
  function row(sec, id, place, answers, context, groups, steps, slot) {
    var tr = el('tr', 'row');
    tr.dataset.id = id;
    if (slot !== undefined) tr.dataset.slot = slot;
    var r = { tr: tr, sec: sec, id: id, groups: groups || [], steps: steps || [], shown: true };
    var name = context.concat(place).join(', ');
    if (sec.layout.ticks) {
      var tickCell = el('td', 'tick');
      var tick = el('input');
      tick.type = 'checkbox';
      tick.className = 'found-tick';
      tick.setAttribute('aria-label', 'Found: ' + name);
      tick.addEventListener('change', function () {
        if (tick.checked) ticks.add(id); else ticks.delete(id);
        showTick(r);
        saveTicks();
        updateCounters();
      });
      tickCell.appendChild(tick);
      tr.appendChild(tickCell);
      r.tick = tick;
    }
    place.forEach(function (text, i) {
      var td = el('td', 'place' + (sec.layout.columns[i].num ? ' num' : ''), text);
      td.dataset.label = sec.layout.columns[i].label;
      tr.appendChild(td);
    });
    var words = [];
    if (sec.layout.answers.length) {
      var buttonCell = el('td', 'reveal-cell');
      var reveal = button('reveal', 'Show');
      reveal.setAttribute('aria-expanded', 'false');
      reveal.setAttribute('aria-label', 'Show the answer: ' + name);
      r.name = name;
      buttonCell.appendChild(reveal);
      tr.appendChild(buttonCell);
      r.button = reveal;
    }
    answers.forEach(function (answer, i) {
      var column = sec.layout.answers[i];
      var td = el('td', 'answer' + (column.num ? ' num' : ''));
      if (column.label) td.dataset.label = column.label;
      if (Array.isArray(answer)) {
        answer.forEach(function (text) { td.appendChild(el('span', 'value block', text)); });
        words = words.concat(answer);
      } else if (answer !== null && typeof answer === 'object') {
        var span = el('span', 'value', answer.text);
        if (answer.shade) {
          // Deeper the further the value lies from 100%; the text keeps its contrast.
          var depth = Math.min(Math.abs(answer.shade) / 25, 1);
          span.className += ' shade ' + (answer.shade > 0 ? 'plus' : 'minus') + ' depth' + Math.ceil(depth * 4);
          td.dataset.shade = String(answer.shade);
        }
        td.appendChild(span);
      } else {
        td.appendChild(el('span', 'value', answer));
        words.push(answer);
      }
      tr.appendChild(td);
    });
    r.what = fold(context.concat(place).join('\n'));
    r.where = fold(words.join('\n'));
    if (r.button) {
      r.button.addEventListener('click', function () { setRevealed(r, !tr.classList.contains('revealed')); });
      tr.addEventListener('click', function (event) {
        if (event.target.closest('input, button, a')) return;
        setRevealed(r, !tr.classList.contains('revealed'));
      });
    }
    sec.body.appendChild(tr);
    sec.rows.push(r);
    rows.push(r);
    r.groups.forEach(function (g) { g.rows.push(r); });
    return r;
  }
  function showTick(r) {
    if (!r.tick) return;
    r.tick.checked = ticks.has(r.id);
    r.tr.classList.toggle('found', r.tick.checked);
  }

  // Treasures: one section per log, rows grouped by region, then location.
  var ran = data.ran || {};
  var kinds = [
    ['hidden', 'Hidden items', 'Hidden items were not shuffled: each holds what the game put there.'],
    ['chest', 'Chests', 'Chests were not shuffled: each holds what the game put there.'],
    ['npc', 'NPC items', 'NPC items were not shuffled: each NPC offers what the game gave them.']];
  kinds.forEach(function (kind) {
    var list = data.treasures.filter(function (t) { return t.kind === kind[0]; });
    if (checklist && list.length === 0) return;
    var npc = list.some(function (t) { return typeof t.npc === 'string'; });
    // The treasure stage ran, and this kind took part in it.
    var shuffled = checklist || (ran.treasures === true && list.some(function (t) { return t.shuffled; }));
    var columns = checklist ? [{ label: 'Place' }] : [{ label: 'Was' }];
    if (npc) columns.unshift({ label: 'NPC' });
    var sec = section({ id: kind[0], title: kind[1], cards: true, ticks: true,
                        note: shuffled ? (list.length ? null : 'No slot of this kind is listed.') : kind[2],
                        columns: columns, answers: checklist ? [] : [{ label: 'Now' }] });
    var region = null, loc = null, n = 0;
    list.forEach(function (t) {
      if (!region || region.text !== t.region) { region = group(sec, 1, t.region); loc = null; }
      if (!loc || loc.text !== t.location) { loc = group(sec, 2, t.location, region); n = 0; }
      var spot = t.location + (typeof t.npc === 'string' ? ' (' + t.npc + ')' : '');
      var place = checklist ? [kind[1].replace(/s$/, '') + ' ' + (++n)] : [t.original];
      if (npc) place.unshift(t.npc || '');
      row(sec, t.kind + ':' + t.slot, place, checklist ? [] : [t.item], [t.region, t.location],
          [region, loc], [['Region', t.region], ['Place', spot]], t.slot);
    });
  });

  if (!checklist) {
    // Job skills: eight sets per job.
    (function () {
      var sec = section({ id: 'skills', title: 'Job skills', cards: true, ticks: true,
                          note: ran.skills ? null : 'No skill switch was on: every job keeps its own skills.',
                          columns: [{ label: 'Set' }],
                          answers: [{ label: 'Skill' }, { label: 'Weapon' }, { label: 'SP', num: true },
                                    { label: 'Power change', num: true }] });
      var job = null;
      data.skills.forEach(function (s) {
        if (!job || job.text !== s.job) job = group(sec, 1, s.job);
        row(sec, 'skill:' + s.job + ':' + s.set, ['Set ' + s.set],
            [s.skill, s.weapon || '', String(s.sp), s.power_change === null ? '---' : s.power_change + '%'],
            [s.job], [job], [['Job', s.job], ['Set', 'Set ' + s.set]]);
      });
    })();

    // Support skills: four per job.
    (function () {
      var sec = section({ id: 'support', title: 'Support skills', cards: true, ticks: true,
                          note: ran.support ? null : 'Support skills were not shuffled: every job keeps its own.',
                          columns: [{ label: 'Job' }], answers: [{ label: 'Support skills' }] });
      data.support.forEach(function (s) {
        row(sec, 'support:' + s.job, [s.job], [s.skills], [], [], [['Job', s.job]]);
      });
    })();

    // Stats: each value shaded by how far it lies from 100%. Nothing to find: no ticks.
    var statTable = function (id, title, list, note, offset) {
      var names = list.length ? Object.keys(list[0].stats) : [];
      var sec = section({ id: id, title: title, note: note, columns: [{ label: 'Job' }],
                          answers: names.map(function (n) { return { label: n, num: true }; }) });
      list.forEach(function (s) {
        row(sec, id + ':' + s.job, [s.job], names.map(function (n) {
          var value = s.stats[n];
          return { text: value + '%', shade: value + offset - 100 };
        }), [], []);
      });
    };
    var statsNote = ran.stats ? null : 'Shuffle stats was off: these are the game\u2019s stats.';
    statTable('base', 'Base stats', data.stats.base, statsNote, 0);
    statTable('boosts', 'Subclass boosts (percent added)', data.stats.boosts, statsNote, 100);

    // JP costs: eight per job.
    (function () {
      var width = data.jp_costs.reduce(function (n, j) { return Math.max(n, j.costs.length); }, 0);
      var answers = [];
      for (var i = 1; i <= width; ++i) answers.push({ label: 'Cost ' + i, num: true });
      var sec = section({ id: 'jp', title: 'JP costs', cards: true, ticks: true,
                          note: ran.jp_costs ? null : 'JP costs were not changed: these are the game\u2019s.',
                          columns: [{ label: 'Job' }], answers: answers });
      data.jp_costs.forEach(function (j) {
        var cells = j.costs.map(String);
        while (cells.length < width) cells.push('');
        row(sec, 'jp:' + j.job, [j.job], cells, [], [], [['Job', j.job]]);
      });
    })();

    // The job with EM.
    (function () {
      if (data.em === null) {
        section({ id: 'em', title: 'Job with EM', note: 'EM early was off: no job was given EM first.' });
        return;
      }
      var sec = section({ id: 'em', title: 'Job with EM', cards: true, ticks: true,
                          columns: [{ label: 'Support skill' }], answers: [{ label: 'Job' }] });
      row(sec, 'em', ['EM'], [data.em], [], []);
    })();
  }

  // ---- counters: found of total per section, region and location
  function counted(list) {
    var found = list.filter(function (r) { return ticks.has(r.id); }).length;
    return found + ' of ' + list.length + ' found';
  }
  function updateCounters() {
    sections.forEach(function (sec) {
      if (sec.counter) sec.counter.textContent = counted(sec.rows);
      sec.groups.forEach(function (g) { if (g.counter) g.counter.textContent = counted(g.rows); });
    });
  }
  function setTicks(list) {
    ticks = new Set(list);
    rows.forEach(showTick);
    updateCounters();
  }

  // ---- searching: "what is at" matches places; "where is" matches answers, and shows where
  // only when asked, a hint at a time.
  var whereShown = false;  // the rows "where is" matched are listed in the tables
  function whereMatches() {
    var query = where ? fold(where.value.trim()) : '';
    if (query === '') return null;
    return rows.filter(function (r) { return r.where.indexOf(query) >= 0; });
  }
  function applyFilter() {
    var query = fold(what.value.trim());
    var matches = whereShown ? whereMatches() : null;
    var shown = 0;
    rows.forEach(function (r) {
      var match = (query === '' || r.what.indexOf(query) >= 0) && (!matches || matches.indexOf(r) >= 0);
      var folded = r.groups.length > 0 && r.groups[0].folded;
      r.shown = match;
      r.tr.classList.toggle('hidden', !match || folded);
      if (match) ++shown;
    });
    var filtering = query !== '' || matches !== null;
    sections.forEach(function (sec) {
      sec.groups.forEach(function (g) {
        var any = g.rows.some(function (r) { return r.shown; });
        var hiddenByFold = !!(g.parent && g.parent.folded);
        g.tr.classList.toggle('hidden', !any || hiddenByFold);
      });
      // A section that the search empties goes, heading and all.
      var empty = !sec.rows.some(function (r) { return r.shown; });
      sec.box.classList.toggle('hidden', filtering && empty);
    });
    count.textContent = query === '' ? '' : plural(shown, 'row matches', 'rows match') + ' \u201c' + what.value.trim() + '\u201d.';
  }
  what.addEventListener('input', applyFilter);

  function whereSearch() {
    whereShown = false;
    while (hints.firstChild) hints.removeChild(hints.firstChild);
    var matches = whereMatches();
    if (matches === null) { applyFilter(); return; }
    var text = where.value.trim();
    var summary = el('p', 'where-count', matches.length === 0
        ? 'No answer holds \u201c' + text + '\u201d.'
        : plural(matches.length, 'answer holds', 'answers hold') + ' \u201c' + text +
          '\u201d. Nothing is shown until you ask: take a hint, or show every place.');
    summary.id = 'where-count';
    hints.appendChild(summary);
    if (matches.length === 0) { applyFilter(); return; }
    var showAll = button('', 'Show where they are', 'where-show');
    showAll.addEventListener('click', function () { whereShown = true; applyFilter(); });
    hints.appendChild(showAll);
    var list = el('ol', 'hint-list');
    matches.slice(0, 50).forEach(function (r, i) {
      var item = el('li', 'hint');
      item.dataset.row = r.id;
      var said = el('span', 'hint-text', 'Answer ' + (i + 1) + ' (' + r.sec.layout.title + ')');
      var next = button('hint-next', '');
      var step = 0;
      var label = function () {
        next.textContent = step < r.steps.length ? 'Hint: ' + r.steps[step][0].toLowerCase() : 'Show it';
      };
      label();
      next.addEventListener('click', function () {
        if (step < r.steps.length) {
          said.appendChild(document.createTextNode(step === 0 ? ': ' : ', '));
          said.appendChild(el('span', 'hint-step', r.steps[step][0] + ' ' + r.steps[step][1]));
          ++step;
          label();
          return;
        }
        // The last step: the row itself, unfolded, shown and scrolled to.
        if (r.groups.length && r.groups[0].folded) setFolded(r.groups[0], false);
        if (!r.shown) { what.value = ''; applyFilter(); }
        setRevealed(r, true);
        r.tr.scrollIntoView({ block: 'center' });
        if (r.button) r.button.focus();
      });
      item.appendChild(said);
      item.appendChild(document.createTextNode(' '));
      item.appendChild(next);
      list.appendChild(item);
    });
    hints.appendChild(list);
    if (matches.length > 50) hints.appendChild(el('p', 'note', 'The first 50 answers have hints.'));
    applyFilter();
  }
  if (where) where.addEventListener('input', whereSearch);

  // ---- the ticks' buttons
  clear.addEventListener('click', function () {
    setTicks([]);
    saveTicks();
  });
  exportTicks.addEventListener('click', function () {
    ticksText.value = JSON.stringify({ hash: data.hash, ticks: Array.from(ticks) });
    ticksText.focus();
    ticksText.select();
    ticksStatus.textContent = plural(ticks.size, 'tick', 'ticks') + ' to copy into another browser\u2019s page of this seed.';
  });
  importTicks.addEventListener('click', function () {
    var text = ticksText.value.trim();
    var given;
    try { given = JSON.parse(text); } catch (e) { given = null; }
    if (!given || typeof given !== 'object' || !Array.isArray(given.ticks)) {
      ticksStatus.textContent = 'That is no text of exported ticks.';
      return;
    }
    if (given.hash !== data.hash) {
      ticksStatus.textContent = 'Those ticks are of another seed (' + String(given.hash) + ').';
      return;
    }
    var known = new Set(rows.map(function (r) { return r.id; }));
    setTicks(tickList(given.ticks).filter(function (t) { return known.has(t); }));
    saveTicks();
    ticksStatus.textContent = plural(ticks.size, 'tick', 'ticks') + ' imported.';
  });

  setTicks(Array.from(ticks));
})();
