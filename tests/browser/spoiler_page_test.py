#!/usr/bin/python3
"""The spoiler page in a real browser (headless Chromium through chromedriver): the pages of an
every-switch run of each edition, one of made-up data whose names hold markup, and the checklist
of the same run as a race seed.

  spoiler_page_test.py --cli build/orvanta-cli --render build/render_page \
      --settings examples/everything.json --out DIR [--axe DIR]

DIR receives the pages and the screenshots (1280 and 360 pixels wide, light and dark, and a
print preview as PDF). axe-core is installed from npm into the --axe folder (default
~/.cache/orvanta/npm) when it is not there yet.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
AXE_VERSION = '4.14.1'
AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice']
MARKUP = 'Étoile <b>bold</b> & "quoted" \'single\' <script>window.pwned = 1</script>'
MARKUP_ITEM = '</script><img src=x onerror="window.pwned = 2"><b>X</b>'


def run(*words, cwd=None):
    done = subprocess.run(words, cwd=cwd, check=True, capture_output=True, text=True)
    return done.stdout


def axe_source():
    """axe-core's script, installed from npm into the --axe folder on first use."""
    script = os.path.join(ARGS.axe, 'node_modules', 'axe-core', 'axe.min.js')
    if not os.path.exists(script):
        os.makedirs(ARGS.axe, exist_ok=True)
        run('npm', 'install', '--no-audit', '--no-fund', '--prefix', ARGS.axe, 'axe-core@' + AXE_VERSION)
    with open(script, encoding='utf-8') as f:
        return f.read()


def chrome(file_access=True):
    options = Options()
    for flag in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                 '--window-size=1280,900'):
        options.add_argument(flag)
    if file_access:
        options.add_argument('--allow-file-access-from-files')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def opener_page(out, spoiler):
    """A page that opens spoiler from a blob: URL as the randomizer page's "Open spoiler" does,
    with the web page's keeper of the spoiler tabs' ticks."""
    with open(os.path.join(os.path.dirname(__file__), '..', '..', 'web', 'spoiler_ticks.js'), encoding='utf-8') as f:
        keeper = f.read()
    with open(spoiler, encoding='utf-8') as f:
        text = json.dumps(f.read()).replace('</', '<\\/')
    path = os.path.join(out, 'opener.html')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('<!DOCTYPE html><html lang="en"><title>opener</title><button id="open">Open spoiler</button><a id="alone" target="_blank" rel="noopener">alone</a>'
                '<script>' + keeper + '\nconst page = ' + text + ';\n'
                'const url = URL.createObjectURL(new Blob([page], {type: "text/html"}));\n'
                'document.getElementById("alone").href = url;\n'
                'document.getElementById("open").addEventListener("click", () => keepSpoilerTicks(window.open(url, "_blank")));'
                '</script></html>')
    return path


class SpoilerPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = ARGS.out
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        cls.pages = {}
        for edition in ('pc', 'console'):
            game = os.path.join(out, 'game-' + edition)
            paks = run(ARGS.cli, 'sample-game', '--out', game, '--edition', edition).strip().splitlines()[-1]
            work = os.path.join(out, 'run-' + edition)
            os.makedirs(work)
            run(ARGS.cli, 'randomize', '--paks', os.path.abspath(paks), '--settings', ARGS.settings, cwd=work)
            folder = [d for d in os.listdir(work) if d.startswith('seed_')][0]
            cls.pages[edition] = os.path.join(work, folder, 'spoiler.html')
        # A page of made-up data: another seed hash, and names holding markup.
        with open(os.path.join(os.path.dirname(cls.pages['pc']), 'spoiler.json'), encoding='utf-8') as f:
            doc = json.load(f)
        doc['hash'] = 'markup test page only'
        first = doc['treasures'][0]
        first['location'] = MARKUP
        first['item'] = MARKUP_ITEM
        os.makedirs(os.path.join(out, 'markup'))
        source = os.path.join(out, 'markup', 'spoiler.json')
        with open(source, 'w', encoding='utf-8') as f:
            json.dump(doc, f, ensure_ascii=False)
        cls.pages['markup'] = os.path.join(out, 'markup', 'spoiler.html')
        run(ARGS.render, source, cls.pages['markup'])
        # The same run as a race seed: its checklist.
        race = os.path.join(out, 'race.json')
        with open(ARGS.settings, encoding='utf-8') as f:
            settings = json.load(f)
        settings['race-seed'] = True
        with open(race, 'w', encoding='utf-8') as f:
            json.dump(settings, f)
        work = os.path.join(out, 'run-race')
        os.makedirs(work)
        paks = run(ARGS.cli, 'sample-game', '--out', os.path.join(out, 'game-pc'), '--edition', 'pc').strip().splitlines()[-1]
        run(ARGS.cli, 'randomize', '--paks', os.path.abspath(paks), '--settings', race, cwd=work)
        folder = [d for d in os.listdir(work) if d.startswith('seed_')][0]
        cls.pages['checklist'] = os.path.join(work, folder, 'checklist.html')
        cls.pages['opener'] = opener_page(out, cls.pages['pc'])
        cls.driver = chrome()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def load(self, name, driver=None):
        driver = driver or self.driver
        url = 'file://' + os.path.abspath(self.pages[name])
        driver.get(url)
        self.assertTrue(driver.execute_script('return document.querySelectorAll("tr.row").length > 0'), name)
        return url

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def doc(self, name):
        with open(self.pages[name].replace('.html', '.json'), encoding='utf-8') as f:
            return json.load(f)

    def ticked(self, driver=None):
        return [t.get_attribute('data-id') for t in (driver or self.driver).find_elements(By.CSS_SELECTOR, 'tr.found')]

    def counters(self, selector):
        return self.js('return Array.from(document.querySelectorAll(arguments[0])).map(c => c.textContent)', selector)

    def type_into(self, id, text):
        box = self.driver.find_element(By.ID, id)
        box.send_keys(Keys.CONTROL, 'a')
        box.send_keys(Keys.BACKSPACE)
        if text:
            box.send_keys(text)
        return box

    def visible_rows(self):
        return self.js('return Array.from(document.querySelectorAll("tr.row"))'
                       '.filter(r => r.offsetParent !== null).map(r => r.dataset.id)')

    def shown_answers(self):
        return self.js('return Array.from(document.querySelectorAll("tr.row"))'
                       '.filter(r => Array.from(r.querySelectorAll(".value")).some(v => v.offsetParent !== null))'
                       '.map(r => r.dataset.id)')

    def test_pages_load_without_errors_or_network(self):
        for name in ('pc', 'console', 'markup'):
            with self.subTest(page=name):
                self.driver.get_log('browser')
                self.driver.get_log('performance')
                url = self.load(name)
                errors = [e for e in self.driver.get_log('browser') if e['level'] in ('SEVERE', 'WARNING')]
                self.assertEqual(errors, [])
                requests = []
                for entry in self.driver.get_log('performance'):
                    message = json.loads(entry['message'])['message']
                    if message['method'] == 'Network.requestWillBeSent':
                        requests.append(message['params']['request']['url'])
                self.assertIn(url, requests)  # the log records requests: the page's own is there
                self.assertEqual([r for r in requests if r != url], [])
                self.assertIsNone(self.js('return window.pwned'))

    def test_what_is_at_filters_places_ignoring_case_and_accents(self):
        self.load('markup')
        every = self.visible_rows()
        self.type_into('what', 'ETOILE')
        self.assertEqual(self.visible_rows(), ['hidden:' + self.first_slot()])
        # A section the search empties goes, heading and all.
        self.assertEqual(self.js('return Array.from(document.querySelectorAll("section"))'
                                 '.filter(s => s.offsetParent !== null).map(s => s.id)'), ['sec-hidden'])
        self.type_into('what', 'merchant')
        rows = self.visible_rows()
        # The job's eight skill sets, its support skills, its stats and JP costs, at least.
        self.assertTrue(any(r.startswith('skill:Merchant:') for r in rows), rows)
        self.assertTrue(any(r.startswith('jp:Merchant') for r in rows), rows)
        self.assertLess(len(rows), len(every))
        self.assertEqual(self.shown_answers(), [])
        self.assertIn('match', self.driver.find_element(By.ID, 'count').text)
        self.type_into('what', '')
        self.assertEqual(self.visible_rows(), every)

    def test_what_is_at_never_matches_an_answer(self):
        self.load('pc')
        doc = self.doc('pc')
        place = lambda t: ' '.join([t['region'], t['location'], t.get('npc', ''), t['original']]).lower()
        target = next(t for t in doc['treasures'] if t['shuffled'] and t['item'].lower() not in place(t))
        self.type_into('what', target['item'])
        shown = [r for r in self.visible_rows() if not r.startswith(('skill:', 'support:', 'base:', 'boosts:', 'jp:'))]
        self.assertEqual(sorted(shown), sorted('%s:%s' % (t['kind'], t['slot']) for t in doc['treasures']
                                               if target['item'].lower() in place(t)))
        self.assertNotIn('%s:%s' % (target['kind'], target['slot']), shown)

    def test_where_is_counts_matches_and_reveals_by_hints(self):
        self.load('pc')
        doc = self.doc('pc')
        every = self.visible_rows()
        target = next(t for t in doc['treasures'] if t['shuffled'])
        holders = [t for t in doc['treasures'] if t['item'].lower().find(target['item'].lower()) >= 0]
        self.type_into('where', target['item'])
        # Nothing is shown: every row stays, no answer shows, the count says how many hold it.
        self.assertEqual(self.visible_rows(), every)
        self.assertEqual(self.shown_answers(), [])
        said = self.driver.find_element(By.ID, 'where-count').text
        self.assertTrue(said.startswith('%d answer' % len(holders)), said)
        # Hints step by step: the region, then the place, then the row itself, answer shown.
        hint = self.driver.find_element(By.CSS_SELECTOR, '#where-results li.hint[data-row="%s:%s"]' % (target['kind'], target['slot']))
        text = lambda: hint.find_element(By.CSS_SELECTOR, '.hint-text').text
        step = hint.find_element(By.CSS_SELECTOR, 'button.hint-next')
        self.assertNotIn(target['region'], text())
        step.click()
        self.assertIn('Region ' + target['region'], text())
        self.assertNotIn(target['location'], text())
        step.click()
        self.assertIn('Place ' + target['location'], text())
        self.assertEqual(self.shown_answers(), [])
        self.assertEqual(step.text, 'Show it')
        step.click()
        self.assertEqual(self.shown_answers(), ['%s:%s' % (target['kind'], target['slot'])])
        # "Show where they are" keeps the matching rows alone, their answers hidden until clicked.
        self.js('document.querySelectorAll("button.hide-all").forEach(b => b.click())')
        self.driver.find_element(By.ID, 'where-show').click()
        self.assertEqual(sorted(self.visible_rows()), sorted('%s:%s' % (t['kind'], t['slot']) for t in holders))
        self.assertEqual(self.shown_answers(), [])

    def first_slot(self):
        return self.doc('markup')['treasures'][0]['slot']

    def test_a_click_reveals_one_answer_and_only_that_one(self):
        self.load('pc')
        self.assertEqual(self.shown_answers(), [])
        rows = self.driver.find_elements(By.CSS_SELECTOR, 'tr.row')
        rows[1].find_element(By.CSS_SELECTOR, 'td.place').click()
        self.assertEqual(self.shown_answers(), [rows[1].get_attribute('data-id')])
        rows[1].find_element(By.CSS_SELECTOR, 'td.place').click()
        self.assertEqual(self.shown_answers(), [])
        # With the keyboard: the row's Show button.
        button = rows[2].find_element(By.CSS_SELECTOR, 'button.reveal')
        self.js('arguments[0].focus()', button)
        button.send_keys(Keys.ENTER)
        self.assertEqual(self.shown_answers(), [rows[2].get_attribute('data-id')])
        self.assertEqual(button.get_attribute('aria-expanded'), 'true')

    def test_show_all_and_hide_all_act_on_their_section(self):
        self.load('pc')
        section = self.driver.find_element(By.ID, 'sec-skills')
        section.find_element(By.CSS_SELECTOR, 'button.show-all').click()
        shown = self.shown_answers()
        self.assertEqual(len(shown), 96)
        self.assertTrue(all(r.startswith('skill:') for r in shown), shown)
        section.find_element(By.CSS_SELECTOR, 'button.hide-all').click()
        self.assertEqual(self.shown_answers(), [])

    def test_ticks_survive_a_reload_and_are_kept_per_seed_hash(self):
        self.load('pc')
        self.js('localStorage.clear()')
        self.driver.refresh()
        self.assertIn('kept in this browser', self.driver.find_element(By.ID, 'storage').text)
        tick = self.driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[3]
        tick.click()
        first = self.ticked()
        self.assertEqual(len(first), 1)
        self.driver.refresh()
        self.assertEqual(self.ticked(), first)
        self.load('console')
        self.assertEqual(self.ticked(), [])
        self.load('pc')
        self.assertEqual(self.ticked(), first)
        self.driver.find_element(By.ID, 'clear-ticks').click()
        self.driver.refresh()
        self.assertEqual(self.ticked(), [])

    def test_ticks_of_a_tab_opened_from_a_blob_url_are_kept_by_its_opener(self):
        # A browser as a player starts it: a page opened from disk has an opaque origin, and the
        # blob: document it makes has no local storage.
        driver = chrome(file_access=False)
        try:
            driver.get('file://' + os.path.abspath(self.pages['opener']))
            home = driver.current_window_handle
            driver.find_element(By.ID, 'open').click()
            driver.switch_to.window([h for h in driver.window_handles if h != home][0])
            self.assertTrue(driver.current_url.startswith('blob:'), driver.current_url)
            kept = lambda d: 'by the randomizer page' in d.find_element(By.ID, 'storage').text
            WebDriverWait(driver, 10).until(kept)
            driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[5].click()
            first = self.ticked(driver)
            self.assertEqual(len(first), 1)
            driver.refresh()
            WebDriverWait(driver, 10).until(kept)
            self.assertEqual(self.ticked(driver), first)
            # Opened without its opener, the tab has no storage at all, and says so.
            driver.switch_to.window(home)
            driver.find_element(By.ID, 'alone').click()
            alone = [h for h in driver.window_handles if h != home and h != driver.current_window_handle][-1]
            driver.switch_to.window(alone)
            self.assertIsNone(driver.execute_script('return window.opener'))
            self.assertIn('keeps no storage', driver.find_element(By.ID, 'storage').text)
        finally:
            driver.quit()

    def test_exported_ticks_imported_in_a_fresh_profile(self):
        self.load('pc')
        self.js('localStorage.clear()')
        self.driver.refresh()
        for i in (0, 7, 40):
            self.driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[i].click()
        first = self.ticked()
        self.driver.find_element(By.ID, 'export-ticks').click()
        text = self.driver.find_element(By.ID, 'ticks-text').get_attribute('value')
        other = chrome()
        try:
            self.load('pc', other)
            self.assertEqual(self.ticked(other), [])
            box = other.find_element(By.ID, 'ticks-text')
            other.execute_script('arguments[0].value = arguments[1]', box, text)
            other.find_element(By.ID, 'import-ticks').click()
            self.assertEqual(self.ticked(other), first)
            other.refresh()
            self.assertEqual(self.ticked(other), first)
            # Ticks of another seed, and a text that is no export, change nothing.
            for bad in (text.replace(self.doc('pc')['hash'], 'another hash'), 'not ticks'):
                box = other.find_element(By.ID, 'ticks-text')
                other.execute_script('arguments[0].value = arguments[1]', box, bad)
                other.find_element(By.ID, 'import-ticks').click()
                self.assertEqual(self.ticked(other), first)
                self.assertNotIn('imported', other.find_element(By.ID, 'ticks-status').text)
        finally:
            other.quit()
        self.driver.find_element(By.ID, 'clear-ticks').click()

    def test_counters_follow_ticks_and_regions_fold(self):
        self.load('pc')
        self.driver.find_element(By.ID, 'clear-ticks').click()
        doc = self.doc('pc')
        hidden = [t for t in doc['treasures'] if t['kind'] == 'hidden']
        region = [t for t in hidden if t['region'] == hidden[0]['region']]
        location = [t for t in region if t['location'] == hidden[0]['location']]
        section = lambda: self.counters('#sec-hidden h2 .counter')[0]
        groups = lambda: self.counters('#sec-hidden tr.group .counter')[0:1] + self.counters('#sec-hidden tr.sub .counter')[0:1]
        self.assertEqual(section(), '0 of %d found' % len(hidden))
        self.assertEqual(groups(), ['0 of %d found' % len(region), '0 of %d found' % len(location)])
        ticks = self.driver.find_elements(By.CSS_SELECTOR, '#sec-hidden input.found-tick')
        ticks[0].click()
        self.assertEqual(section(), '1 of %d found' % len(hidden))
        self.assertEqual(groups(), ['1 of %d found' % len(region), '1 of %d found' % len(location)])
        ticks[0].click()
        self.assertEqual(section(), '0 of %d found' % len(hidden))
        # Stats rows have nothing to find.
        self.assertEqual(self.js('return document.querySelectorAll("#sec-base input, #sec-boosts input").length'), 0)
        # A region folds and unfolds with the keyboard.
        fold = self.driver.find_element(By.CSS_SELECTOR, '#sec-hidden tr.group button.fold')
        every = self.visible_rows()
        self.js('arguments[0].focus()', fold)
        fold.send_keys(Keys.ENTER)
        self.assertEqual(fold.get_attribute('aria-expanded'), 'false')
        self.assertEqual(len(self.visible_rows()), len(every) - len(region))
        self.js('arguments[0].focus()', fold)
        fold.send_keys(Keys.SPACE)
        self.assertEqual(fold.get_attribute('aria-expanded'), 'true')
        self.assertEqual(self.visible_rows(), every)

    def test_checklist_holds_every_shuffled_place_and_no_answer(self):
        doc = self.doc('pc')  # the same game, settings and seed without the race switch
        self.load('checklist')
        slots = self.js('return Array.from(document.querySelectorAll("tr.row")).map(r => r.dataset.slot)')
        self.assertEqual(sorted(slots), sorted(t['slot'] for t in doc['treasures'] if t['shuffled']))
        self.assertEqual(self.js('return document.querySelectorAll("button.reveal, .value").length'), 0)
        with open(self.pages['checklist'], encoding='utf-8') as f:
            page = f.read()
        for name in sorted({t[key] for t in doc['treasures'] for key in ('item', 'original')}):
            self.assertNotIn(name, page)
        self.assertNotIn(str(doc['seed']), page)
        self.assertNotIn(doc['code'], page)
        # Ticks and counters work as on the spoiler page.
        self.driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[0].click()
        self.assertTrue(self.counters('h2 .counter')[0].startswith('1 of '))
        self.driver.find_element(By.ID, 'clear-ticks').click()

    def test_print_lays_columns_under_their_headers(self):
        self.load('pc')
        rows = self.driver.find_elements(By.CSS_SELECTOR, 'tr.row')
        self.js('arguments[0].click()', rows[4].find_element(By.CSS_SELECTOR, 'button.reveal'))
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': 'print'})
        try:
            # Only the answer that is shown prints.
            self.assertEqual(self.shown_answers(), [rows[4].get_attribute('data-id')])
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': ''})
        self.js('document.querySelectorAll("button.show-all").forEach(b => b.click())')
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': 'print'})
        try:
            tables = self.js('''
                const left = (cells) => Array.from(cells).filter(c => c.offsetParent !== null)
                    .map(c => Math.round(c.getBoundingClientRect().left));
                return Array.from(document.querySelectorAll("main table")).map(t => ({
                    id: t.closest("section").id, head: left(t.querySelectorAll("thead th")),
                    rows: Array.from(t.querySelectorAll("tr.row")).map(r => left(r.cells))}));''')
            for table in tables:
                with self.subTest(section=table['id']):
                    self.assertTrue(table['rows'])
                    for cells in table['rows']:
                        self.assertEqual(cells, table['head'])
            self.assertEqual(self.js('return Array.from(document.querySelectorAll("thead th, td"))'
                                     '.filter(c => c.offsetParent !== null && c.querySelector("input, button.reveal")).length'), 0)
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': ''})

    def test_axe_finds_no_violation(self):
        axe = axe_source()
        try:
            for name in ('pc', 'checklist'):
                for scheme in ('light', 'dark'):
                    self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                    for width in (1280, 360):
                        self.driver.set_window_size(width, 900)
                        self.load(name)
                        # A ticked row and a folded region are checked too.
                        self.driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[1].click()
                        self.driver.find_elements(By.CSS_SELECTOR, 'button.fold')[-1].click()
                        for shown in (False, True):
                            if shown:
                                self.js('document.querySelectorAll("button.show-all").forEach(b => b.click())')
                            self.js(axe)
                            found = self.driver.execute_async_script(
                                'const done = arguments[arguments.length - 1];'
                                'axe.run(document, {runOnly: {type: "tag", values: arguments[0]}})'
                                '.then(r => done(r.violations.map(v => v.id + ": " + v.nodes.map(n => n.target.join(" ")).slice(0, 3).join(", "))),'
                                '      e => done(["axe failed: " + e]));', AXE_TAGS)
                            with self.subTest(page=name, scheme=scheme, width=width, shown=shown):
                                self.assertEqual(found, [])
                        self.driver.find_element(By.ID, 'clear-ticks').click()
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
            self.driver.set_window_size(1280, 900)

    def test_switches_on_are_named_by_the_labels_of_the_settings_tab(self):
        self.load('pc')
        said = self.js('return Array.from(document.querySelectorAll("header dt"))'
                       '.find(d => d.textContent === "Switches on").nextElementSibling.textContent')
        with open(os.path.join(os.path.dirname(__file__), '..', '..', 'json', 'gui.json'), encoding='utf-8') as f:
            gui = json.load(f)
        on = self.doc('pc')['settings']
        for items in gui['Settings'].values():
            for item in items:
                if on.get(item['name']) is not True:
                    continue
                entries = [e['label'] for e in item.get('indent', []) if on.get(e['name']) is True]
                entries += [e['label'] for e in item.get('radio', []) if str(e['value']) == str(on.get(item['name'] + '-option'))]
                self.assertIn(item['label'] + (' (' + ', '.join(entries) + ')' if entries else ''), said)
        # No key as the settings file spells it ("items-separate-chests").
        for key in on:
            if '-' in key:
                self.assertNotIn(key, said)

    def test_names_holding_markup_show_literally(self):
        self.load('markup')
        self.assertEqual(self.js('return document.querySelectorAll("main b, main img, main script").length'), 0)
        location = self.js('return document.querySelector("tr.sub th .group-name").textContent')
        self.assertEqual(location, MARKUP)
        self.driver.find_element(By.CSS_SELECTOR, '#sec-hidden button.show-all').click()
        answer = self.js('return document.querySelector("#sec-hidden tr.row td.answer").textContent')
        self.assertEqual(answer, MARKUP_ITEM)
        self.assertIsNone(self.js('return window.pwned'))

    def test_zz_screenshots(self):
        try:
            for scheme in ('light', 'dark'):
                self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                for width in (1280, 360):
                    self.driver.set_window_size(width, 1100)
                    shot = lambda what: self.driver.save_screenshot(os.path.join(ARGS.out, 'spoiler-%s-%d-%s.png' % (scheme, width, what)))
                    self.load('pc')
                    shot('top')
                    for section in ('#sec-base', '#sec-chest'):
                        self.js('arguments[0].click()', self.driver.find_element(By.CSS_SELECTOR, section + ' button.show-all'))
                    self.js('document.getElementById("sec-base").scrollIntoView()')
                    shot('stats')
                    self.js('document.getElementById("sec-chest").scrollIntoView()')
                    shot('chests')
                    # Nothing is wider than the window.
                    self.assertLessEqual(self.js('return document.documentElement.scrollWidth'), width)
                    self.load('checklist')
                    shot('checklist')
                    self.assertLessEqual(self.js('return document.documentElement.scrollWidth'), width)
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
            self.driver.set_window_size(1280, 900)
        # The print preview on A4, answers shown.
        self.load('pc')
        self.js('document.querySelectorAll("button.show-all").forEach(b => b.click())')
        pdf = self.driver.execute_cdp_cmd('Page.printToPDF', {'paperWidth': 8.27, 'paperHeight': 11.69})
        with open(os.path.join(ARGS.out, 'spoiler-print.pdf'), 'wb') as f:
            f.write(base64.b64decode(pdf['data']))


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--cli', required=True)
    parser.add_argument('--render', required=True)
    parser.add_argument('--settings', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--axe', default=os.path.expanduser('~/.cache/orvanta/npm'))
    ARGS, rest = parser.parse_known_args()
    ARGS.out = os.path.abspath(ARGS.out)
    ARGS.settings = os.path.abspath(ARGS.settings)
    ARGS.cli = os.path.abspath(ARGS.cli)
    ARGS.render = os.path.abspath(ARGS.render)
    ARGS.axe = os.path.abspath(ARGS.axe)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
