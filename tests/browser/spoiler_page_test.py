#!/usr/bin/python3
"""The spoiler page in a real browser (headless Chromium through chromedriver): the pages of an
every-switch run of each edition, and one of made-up data whose names hold markup.

  spoiler_page_test.py --cli build/orvanta-cli --render build/render_page \
      --settings examples/everything.json --out DIR

DIR receives the pages and the screenshots (1280 and 360 pixels wide).
"""
import argparse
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

ARGS = None
MARKUP = 'Étoile <b>bold</b> & "quoted" \'single\' <script>window.pwned = 1</script>'
MARKUP_ITEM = '</script><img src=x onerror="window.pwned = 2"><b>X</b>'


def run(*words, cwd=None):
    done = subprocess.run(words, cwd=cwd, check=True, capture_output=True, text=True)
    return done.stdout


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

        options = Options()
        for flag in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--window-size=1280,900', '--allow-file-access-from-files'):
            options.add_argument(flag)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
        cls.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def load(self, name):
        url = 'file://' + os.path.abspath(self.pages[name])
        self.driver.get(url)
        self.assertTrue(self.js('return document.querySelectorAll("tr.row").length > 0'), name)
        return url

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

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

    def test_search_filters_every_section_ignoring_case_and_accents(self):
        self.load('markup')
        every = self.visible_rows()
        box = self.driver.find_element(By.ID, 'search')
        box.send_keys('ETOILE')
        self.assertEqual(self.visible_rows(), ['hidden:' + self.first_slot()])
        box.clear()
        box.send_keys('merchant')
        rows = self.visible_rows()
        # The job's eight skill sets, its support skills, its stats and JP costs, at least.
        self.assertTrue(any(r.startswith('skill:Merchant:') for r in rows), rows)
        self.assertTrue(any(r.startswith('jp:Merchant') for r in rows), rows)
        self.assertLess(len(rows), len(every))
        # Hidden answers are searched too, and stay hidden.
        self.assertEqual(self.shown_answers(), [])
        box.send_keys(Keys.CONTROL, 'a')
        box.send_keys(Keys.BACKSPACE)
        self.assertEqual(self.visible_rows(), every)

    def first_slot(self):
        with open(self.pages['markup'].replace('.html', '.json'), encoding='utf-8') as f:
            return json.load(f)['treasures'][0]['slot']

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
        tick = self.driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[3]
        tick.click()
        ticked = lambda: [t.get_attribute('data-id') for t in self.driver.find_elements(By.CSS_SELECTOR, 'tr.found')]
        first = ticked()
        self.assertEqual(len(first), 1)
        self.driver.refresh()
        self.assertEqual(ticked(), first)
        self.load('console')
        self.assertEqual(ticked(), [])
        self.load('pc')
        self.assertEqual(ticked(), first)
        self.driver.find_element(By.ID, 'clear-ticks').click()
        self.driver.refresh()
        self.assertEqual(ticked(), [])

    def test_names_holding_markup_show_literally(self):
        self.load('markup')
        self.assertEqual(self.js('return document.querySelectorAll("main b, main img, main script").length'), 0)
        location = self.js('return document.querySelector("tr.sub th").textContent')
        self.assertEqual(location, MARKUP)
        self.driver.find_element(By.CSS_SELECTOR, '#sec-hidden button.show-all').click()
        answer = self.js('return document.querySelector("#sec-hidden tr.row td.answer").textContent')
        self.assertEqual(answer, MARKUP_ITEM)
        self.assertIsNone(self.js('return window.pwned'))

    def test_zz_screenshots(self):
        for width in (1280, 360):
            self.driver.set_window_size(width, 1100)
            self.load('pc')
            self.driver.save_screenshot(os.path.join(ARGS.out, 'spoiler-%d-top.png' % width))
            for section in ('#sec-base', '#sec-chest'):
                self.js('arguments[0].click()', self.driver.find_element(By.CSS_SELECTOR, section + ' button.show-all'))
            self.js('document.getElementById("sec-base").scrollIntoView()')
            self.driver.save_screenshot(os.path.join(ARGS.out, 'spoiler-%d-stats.png' % width))
            self.js('document.getElementById("sec-chest").scrollIntoView()')
            self.driver.save_screenshot(os.path.join(ARGS.out, 'spoiler-%d-chests.png' % width))
            # Nothing is wider than the window.
            self.assertLessEqual(self.js('return document.documentElement.scrollWidth'), width)
        self.driver.set_window_size(1280, 900)


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--cli', required=True)
    parser.add_argument('--render', required=True)
    parser.add_argument('--settings', required=True)
    parser.add_argument('--out', required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.out = os.path.abspath(ARGS.out)
    ARGS.settings = os.path.abspath(ARGS.settings)
    ARGS.cli = os.path.abspath(ARGS.cli)
    ARGS.render = os.path.abspath(ARGS.render)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
