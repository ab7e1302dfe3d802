(function () {
  'use strict';
  // Everything from the run is set as text (textContent), never parsed as markup.
  var data = JSON.parse(document.getElementById('spoiler-data').textContent);
  var storeKey = 'orvanta-spoiler-ticks:' + data.hash;
  var rows = [];

  function el(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  // Lower case without accents, so that "etoile" finds "Étoile".
  function fold(text) {
    return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }
  function on(key) { return data.settings[key] === true; }

  function loadTicks() {
    try {
      var stored = JSON.parse(window.localStorage.getItem(storeKey) || '[]');
      return new Set(Array.isArray(stored) ? stored : []);
    } catch (e) {
      return new Set();  // no storage here (a private window, say): ticks last until closed
    }
  }
  var ticks = loadTicks();
  function saveTicks() {
    try {
      if (ticks.size === 0) window.localStorage.removeItem(storeKey);
      else window.localStorage.setItem(storeKey, JSON.stringify(Array.from(ticks)));
    } catch (e) { /* kept for this visit only */ }
  }

  // ---- header
  var top = document.getElementById('top');
  top.appendChild(el('h1', '', 'Spoiler, seed ' + data.seed));
  document.title = 'Spoiler, seed ' + data.seed + ' (' + data.hash + ')';
  var facts = el('dl');
  var switchesOn = [];
  Object.keys(data.settings).forEach(function (key) {
    var value = data.settings[key];
    if (value === true) {
      var option = data.settings[key + '-option'];
      switchesOn.push(option !== undefined && option !== null ? key + ' (' + option + ')' : key);
    }
  });
  [['Seed', data.seed], ['Seed hash', data.hash], ['Settings code', data.code || '(none)'],
   ['Release', data.release], ['Edition', data.edition === 'pc' ? 'PC' : data.edition],
   ['Switches on', switchesOn.length ? switchesOn.join(', ') : 'none']].forEach(function (fact) {
    facts.appendChild(el('dt', '', fact[0]));
    facts.appendChild(el('dd', '', fact[1]));
  });
  top.appendChild(facts);
  top.appendChild(el('p', 'note', 'Every answer stays hidden until you click its row (or its Show button). ' +
                     'Tick a row when you have found it; ticks are kept in this browser for this seed.'));

  // ---- tools
  var tools = document.getElementById('tools');
  var searchLabel = el('label', '', 'Search');
  searchLabel.htmlFor = 'search';
  var search = el('input');
  search.id = 'search';
  search.type = 'search';
  search.placeholder = 'place, NPC, job, item ...';
  search.autocomplete = 'off';
  var count = el('span');
  count.id = 'count';
  count.setAttribute('aria-live', 'polite');
  var clear = el('button', '', 'Clear ticks');
  clear.type = 'button';
  clear.id = 'clear-ticks';
  tools.appendChild(searchLabel);
  tools.appendChild(search);
  tools.appendChild(clear);
  tools.appendChild(count);
  var jump = el('div', 'jump');
  tools.appendChild(jump);

  // ---- sections
  var main = document.getElementById('sections');

  function setRevealed(row, shown) {
    row.tr.classList.toggle('revealed', shown);
    row.button.setAttribute('aria-expanded', shown ? 'true' : 'false');
    row.button.textContent = shown ? 'Hide' : 'Show';
  }

  // layout: id, title, note (or null), columns: [{label, num}], answers: [{label, num}],
  // cards: whether narrow screens show rows as cards.
  function section(layout) {
    var box = el('section');
    box.id = 'sec-' + layout.id;
    var heading = el('h2', '', layout.title);
    heading.id = 'h-' + layout.id;
    box.setAttribute('aria-labelledby', heading.id);
    box.appendChild(heading);
    var link = el('a', '', layout.title);
    link.href = '#' + box.id;
    jump.appendChild(link);
    if (layout.note) box.appendChild(el('p', 'note', layout.note));
    main.appendChild(box);
    var result = { box: box, rows: [], groups: [] };
    if (!layout.columns) return result;
    var actions = el('div', 'actions');
    [['Show all', true], ['Hide all', false]].forEach(function (a) {
      var b = el('button', a[1] ? 'show-all' : 'hide-all', a[0]);
      b.type = 'button';
      b.addEventListener('click', function () {
        result.rows.forEach(function (row) { setRevealed(row, a[1]); });
      });
      actions.appendChild(b);
    });
    box.appendChild(actions);
    var scroll = el('div', 'scroll');
    var table = el('table', layout.cards ? 'cards' : '');
    var head = el('tr');
    head.appendChild(el('th', '', 'Found'));
    layout.columns.forEach(function (c) { head.appendChild(el('th', c.num ? 'num' : '', c.label)); });
    head.appendChild(el('th', '', ''));
    layout.answers.forEach(function (c) { head.appendChild(el('th', c.num ? 'num' : '', c.label)); });
    var thead = el('thead');
    thead.appendChild(head);
    table.appendChild(thead);
    result.body = el('tbody');
    table.appendChild(result.body);
    scroll.appendChild(table);
    box.appendChild(scroll);
    result.layout = layout;
    result.width = layout.columns.length + layout.answers.length + 2;
    return result;
  }

  function group(sec, className, text, parent) {
    var tr = el('tr', className);
    var th = el('th', '', text);
    th.colSpan = sec.width;
    th.scope = 'colgroup';
    tr.appendChild(th);
    sec.body.appendChild(tr);
    var g = { tr: tr, rows: [], parent: parent, text: text };
    sec.groups.push(g);
    return g;
  }

  // place: texts of the place cells; answers: per answer cell a text, a list of texts, or
  // {text, shade}; context: texts that the search also matches (the row's groups).
  function row(sec, id, place, answers, context, groups) {
    var tr = el('tr', 'row');
    tr.dataset.id = id;
    var tickCell = el('td', 'tick');
    var tick = el('input');
    tick.type = 'checkbox';
    tick.className = 'found-tick';
    tick.setAttribute('aria-label', 'Found: ' + context.concat(place).join(', '));
    tick.checked = ticks.has(id);
    tr.classList.toggle('found', tick.checked);
    tick.addEventListener('change', function () {
      if (tick.checked) ticks.add(id); else ticks.delete(id);
      tr.classList.toggle('found', tick.checked);
      saveTicks();
    });
    tickCell.appendChild(tick);
    tr.appendChild(tickCell);
    place.forEach(function (text, i) {
      var td = el('td', 'place' + (sec.layout.columns[i].num ? ' num' : ''), text);
      td.dataset.label = sec.layout.columns[i].label;
      tr.appendChild(td);
    });
    var buttonCell = el('td', 'reveal-cell');
    var button = el('button', 'reveal', 'Show');
    button.type = 'button';
    button.setAttribute('aria-expanded', 'false');
    buttonCell.appendChild(button);
    tr.appendChild(buttonCell);
    var words = context.concat(place);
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
          span.className += answer.shade > 0 ? ' plus' : ' minus';
          // Deeper the further the value lies from 100%.
          var alpha = Math.min(Math.abs(answer.shade) / 25, 1) * 0.55;
          td.dataset.shade = String(answer.shade);
          span.style.backgroundColor = answer.shade > 0
              ? 'rgba(40, 170, 70, ' + alpha.toFixed(3) + ')'
              : 'rgba(220, 50, 50, ' + alpha.toFixed(3) + ')';
        }
        td.appendChild(span);
        words.push(answer.text);
      } else {
        td.appendChild(el('span', 'value', answer));
        words.push(answer);
      }
      tr.appendChild(td);
    });
    var r = { tr: tr, button: button, search: fold(words.join('\n')), groups: groups || [] };
    button.addEventListener('click', function () { setRevealed(r, !tr.classList.contains('revealed')); });
    tr.addEventListener('click', function (event) {
      if (event.target.closest('input, button, a')) return;
      setRevealed(r, !tr.classList.contains('revealed'));
    });
    sec.body.appendChild(tr);
    sec.rows.push(r);
    rows.push(r);
    r.groups.forEach(function (g) { g.rows.push(r); });
    return r;
  }

  // Treasures: one section per log, rows grouped by region, then location.
  var kinds = [
    ['hidden', 'Hidden items', 'items-hidden', 'Hidden items were not shuffled: each holds what the game put there.'],
    ['chest', 'Chests', 'items-chests', 'Chests were not shuffled: each holds what the game put there.'],
    ['npc', 'NPC items', 'items-npc', 'NPC items were not shuffled: each NPC offers what the game gave them.']];
  kinds.forEach(function (kind) {
    var list = data.treasures.filter(function (t) { return t.kind === kind[0]; });
    var npc = list.some(function (t) { return typeof t.npc === 'string'; });
    var shuffled = on('items') && on(kind[2]);
    var columns = npc ? [{ label: 'NPC' }, { label: 'Was' }] : [{ label: 'Was' }];
    var sec = section({ id: kind[0], title: kind[1], cards: true,
                        note: shuffled ? (list.length ? null : 'No slot of this kind is listed.') : kind[3],
                        columns: columns, answers: [{ label: 'Now' }] });
    var region = null, loc = null;
    list.forEach(function (t) {
      if (!region || region.text !== t.region) { region = group(sec, 'group', t.region); loc = null; }
      if (!loc || loc.text !== t.location) loc = group(sec, 'sub', t.location, region);
      var place = npc ? [t.npc || '', t.original] : [t.original];
      row(sec, t.kind + ':' + t.slot, place, [t.item], [t.region, t.location], [region, loc]);
    });
  });

  // Job skills: eight sets per job.
  (function () {
    var changed = on('skills') || on('skills-sp-costs') || on('skills-power');
    var sec = section({ id: 'skills', title: 'Job skills', cards: true,
                        note: changed ? null : 'No skill switch was on: every job keeps its own skills.',
                        columns: [{ label: 'Set' }],
                        answers: [{ label: 'Skill' }, { label: 'Weapon' }, { label: 'SP', num: true },
                                  { label: 'Power change', num: true }] });
    var job = null;
    data.skills.forEach(function (s) {
      if (!job || job.text !== s.job) job = group(sec, 'group', s.job);
      row(sec, 'skill:' + s.job + ':' + s.set, ['Set ' + s.set],
          [s.skill, s.weapon || '', String(s.sp), s.power_change === null ? '---' : s.power_change + '%'],
          [s.job], [job]);
    });
  })();

  // Support skills: four per job.
  (function () {
    var changed = on('support') || on('support-EM');
    var sec = section({ id: 'support', title: 'Support skills', cards: true,
                        note: changed ? null : 'Support skills were not shuffled: every job keeps its own.',
                        columns: [{ label: 'Job' }], answers: [{ label: 'Support skills' }] });
    data.support.forEach(function (s) { row(sec, 'support:' + s.job, [s.job], [s.skills], []); });
  })();

  // Stats: each value shaded by how far it lies from 100%.
  function statTable(id, title, list, note, offset) {
    var names = list.length ? Object.keys(list[0].stats) : [];
    var sec = section({ id: id, title: title, note: note, columns: [{ label: 'Job' }],
                        answers: names.map(function (n) { return { label: n, num: true }; }) });
    list.forEach(function (s) {
      row(sec, id + ':' + s.job, [s.job], names.map(function (n) {
        var value = s.stats[n];
        return { text: value + '%', shade: value + offset - 100 };
      }), []);
    });
  }
  var statsNote = on('stats') ? null : 'Shuffle stats was off: these are the game\u2019s stats.';
  statTable('base', 'Base stats', data.stats.base, statsNote, 0);
  statTable('boosts', 'Subclass boosts (percent added)', data.stats.boosts, statsNote, 100);

  // JP costs: eight per job.
  (function () {
    var changed = on('skills-jp-costs') || on('skills-jp-costs-adv') || on('support-EM');
    var width = data.jp_costs.reduce(function (n, j) { return Math.max(n, j.costs.length); }, 0);
    var answers = [];
    for (var i = 1; i <= width; ++i) answers.push({ label: String(i), num: true });
    var sec = section({ id: 'jp', title: 'JP costs', cards: true,
                        note: changed ? null : 'JP costs were not changed: these are the game\u2019s.',
                        columns: [{ label: 'Job' }], answers: answers });
    data.jp_costs.forEach(function (j) {
      var cells = j.costs.map(String);
      while (cells.length < width) cells.push('');
      row(sec, 'jp:' + j.job, [j.job], cells, []);
    });
  })();

  // The job with EM.
  (function () {
    if (data.em === null) {
      section({ id: 'em', title: 'Job with EM', note: 'EM early was off: no job was given EM first.' });
      return;
    }
    var sec = section({ id: 'em', title: 'Job with EM', cards: true, columns: [{ label: 'Support skill' }],
                        answers: [{ label: 'Job' }] });
    row(sec, 'em', ['EM'], [data.em], []);
  })();

  // ---- search
  function filter() {
    var query = fold(search.value.trim());
    var shown = 0;
    rows.forEach(function (r) {
      var match = query === '' || r.search.indexOf(query) >= 0;
      r.tr.classList.toggle('hidden', !match);
      if (match) ++shown;
    });
    groupsOf().forEach(function (g) {
      g.tr.classList.toggle('hidden', !g.rows.some(function (r) { return !r.tr.classList.contains('hidden'); }));
    });
    count.textContent = query === '' ? '' : shown + (shown === 1 ? ' row matches' : ' rows match');
  }
  var allGroups = null;
  function groupsOf() {
    if (!allGroups) {
      allGroups = [];
      rows.forEach(function (r) {
        r.groups.forEach(function (g) { if (allGroups.indexOf(g) < 0) allGroups.push(g); });
      });
    }
    return allGroups;
  }
  search.addEventListener('input', filter);
  clear.addEventListener('click', function () {
    ticks.clear();
    saveTicks();
    Array.prototype.forEach.call(document.querySelectorAll('input.found-tick'), function (t) {
      t.checked = false;
      t.closest('tr').classList.remove('found');
    });
  });
})();
