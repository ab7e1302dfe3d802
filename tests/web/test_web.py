#!/usr/bin/python3
"""Drives the page in headless Chromium through WebDriver, as a player would: choose the game
folder, preset the switches, randomize, download; and compares what the page gives with the
command-line program's output for the same game, settings and seed.

usage: test_web.py PAGE CLI WORKDIR [--big PAKS_DIR] [--screenshots FOLDER] [--only TEXT]
Prints one line per case and "web: N passed, N failed"; exits 1 when any case failed.
bench/bench_web_page.py times the page with the Page driver below.
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
EVERYTHING = ROOT / 'examples' / 'everything.json'
INVALID_FOLDER = [
    'The folder selected is invalid or does not contained the required paks.',
    'STEAM: ...\\ORVANTA\\Orvanta\\Content\\Paks',
    'SWITCH: ...\\RomFS\\ORVANTA v262144...\\Vessamir\\Content\\Paks',
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Page:
    """One browser with the page loaded, its downloads going to a folder of their own."""

    def __init__(self, url, downloads, width=1280, height=900, browser_flags=(), ready=True,
                 before=None):
        options = webdriver.ChromeOptions()
        if not ready:
            options.page_load_strategy = 'none'  # driver.get returns while the page loads
        options.binary_location = '/usr/bin/chromium'
        for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                    f'--window-size={width},{height}', '--hide-scrollbars', *browser_flags):
            options.add_argument(arg)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
        options.add_experimental_option('prefs', {
            'download.default_directory': str(downloads),
            'download.prompt_for_download': False,
        })
        service = Service(executable_path='/usr/bin/chromedriver')
        self.driver = webdriver.Chrome(options=options, service=service)
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': str(downloads)})
        self.downloads = downloads
        self.url = url.split('#')[0]
        if before:  # a script run in the page before its own
            self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': before})
        self.driver.get(url)
        if ready:
            self.wait_ready()

    def wait_ready(self):
        self.wait(lambda d: d.execute_script(
            "return !!document.body && document.body.classList.contains('ready')"),
            60, 'the page did not start')

    def wait_idle(self, seconds=60):
        """Waits until the page is no longer busy (starting, reading a folder, running)."""
        self.wait(lambda d: d.execute_script(
            "return document.body.classList.contains('ready') &&"
            " !document.body.classList.contains('busy')"), seconds, 'the page stays busy')
        return self.status()

    def record(self):
        """From now on, what the status and Randomize look like at each change of the status:
        read them back with recorded()."""
        self.driver.execute_script("""
            window.seen = [];
            const take = () => window.seen.push({
              lines: Array.from(document.querySelectorAll('#status p')).map(p => p.textContent),
              randomize: !document.getElementById('randomize').disabled});
            new MutationObserver(take).observe(document.getElementById('status'),
                {childList: true, subtree: true, characterData: true});
            window.steps = [];
            new MutationObserver(() => window.steps.push(
                document.getElementById('progress-step').textContent)).observe(
                document.getElementById('progress-step'), {childList: true, characterData: true});""")

    def recorded(self):
        return self.driver.execute_script('return window.seen')

    def steps(self):
        """The step lines shown since record()."""
        return self.driver.execute_script('return window.steps')

    def close(self):
        self.driver.quit()

    def wait(self, condition, seconds, what):
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.02).until(condition)
        except TimeoutException:
            raise Failure(f'{what} (status: {self.status()})')

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def status(self):
        """The status lines as (colour, text)."""
        return [tuple(x) for x in self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#status p'))"
            ".map(p => [p.classList[0], p.textContent])")]

    def wait_status(self, first, seconds=60):
        """Waits until the first status line reads first (a text or a tuple of texts)."""
        texts = first if isinstance(first, tuple) else (first,)

        def shown(driver):
            lines = self.status()
            return lines if lines and lines[0][1] in texts else None
        return self.wait(shown, seconds, f'no status line {texts}')

    def controls(self):
        """Every switch's and option's state, the seed and the code, as a player sees them."""
        return self.driver.execute_script("""
            const state = {};
            for (const box of document.querySelectorAll('#settings input[type=checkbox]'))
              state[box.id.slice(4)] = [box.checked, !box.disabled];
            for (const radio of document.querySelectorAll('#settings input[type=radio]'))
              state[radio.id] = [radio.checked, !radio.disabled];
            state.seed = document.getElementById('seed').value;
            state.code = document.getElementById('code').value;
            return state;""")

    def choose(self, input_id, path):
        # The status emptied first, so that the waits that follow see only what this choice
        # shows.
        # The picker emptied too: the driver adds to what a picker of many files holds.
        self.driver.execute_script("document.getElementById('status').replaceChildren();"
                                   "document.getElementById(arguments[0]).value = ''", input_id)
        self.element(input_id).send_keys(str(path))

    def problems(self):
        """Console errors and warnings, and requests for anything but the page itself."""
        found = []
        for entry in self.driver.get_log('browser'):
            if entry['level'] in ('SEVERE', 'WARNING'):
                found.append('console: ' + entry['message'])
        for entry in self.driver.get_log('performance'):
            message = json.loads(entry['message'])['message']
            if message['method'] != 'Network.requestWillBeSent':
                continue
            url = message['params']['request']['url']
            if url != self.url and not url.startswith(('blob:', 'data:')):
                found.append('request: ' + url[:200])
        return found

    def scheme(self, dark):
        """The system's colour scheme as the page sees it."""
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': [
            {'name': 'prefers-color-scheme', 'value': 'dark' if dark else 'light'}]})

    def screenshot(self, path, width, height=None):
        """The whole page at width, or what a screen of width x height shows."""
        self.driver.set_window_size(width, height or 900)
        if height is None:
            height = self.driver.execute_script('return document.documentElement.scrollHeight')
            self.driver.set_window_size(width, height + 20)
        self.driver.save_screenshot(str(path))


def cli_run(cli, paks, workdir, settings=None, preset_args=()):
    """Runs the command line in workdir; its output folder and the code it printed."""
    workdir.mkdir(parents=True, exist_ok=True)
    preset_args = preset_args or ('--settings', str(settings))
    done = subprocess.run([cli, 'randomize', '--paks', str(paks), *preset_args],
                          cwd=workdir, capture_output=True, text=True, check=True)
    code = re.search(r'^Settings code: (\S+)$', done.stdout, re.M).group(1)
    folder = next(p for p in workdir.iterdir() if p.name.startswith('seed_'))
    return folder, code


def cli_refusal(cli, paks, cwd):
    """The red lines the command line gives for the Paks folder paks, the folder named by its
    last part as the page names it (the page sees no more of the path)."""
    refused = subprocess.run([cli, 'randomize', '--paks', str(paks)], capture_output=True,
                             text=True, cwd=cwd)
    check(refused.returncode != 0, f'the command line took {paks}')
    return [('red', line.replace(str(paks), paks.name))
            for line in refused.stderr.strip().splitlines()]


def compare_download(zip_path, expected):
    """The zip's files against the command line's folder: every file byte for byte but
    settings.json, which may differ in "rom" only."""
    with zipfile.ZipFile(zip_path) as z:
        got = {name: z.read(name) for name in z.namelist()}
    want = {f'{expected.name}/{p.relative_to(expected).as_posix()}': p.read_bytes()
            for p in sorted(expected.rglob('*')) if p.is_file()}
    check(sorted(got) == sorted(want), f'the zip holds {sorted(got)}, the folder {sorted(want)}')
    for name, data in want.items():
        if name.endswith('/settings.json'):
            a, b = json.loads(got[name]), json.loads(data)
            check(list(a) == list(b), f'{name}: keys {list(a)} != {list(b)}')
            a.pop('rom'), b.pop('rom')
            check(a == b, f'{name} differs: {a} != {b}')
        else:
            check(got[name] == data, f'{name} differs from the command line\'s')


def wait_download(folder, name, seconds=60):
    path = folder / name
    deadline = time.time() + seconds
    while time.time() < deadline:
        if path.exists() and not any(folder.glob('*.crdownload')):
            return path
        time.sleep(0.05)
    raise Failure(f'no download {name} in {folder}: {os.listdir(folder)}')


def opened(page, seconds=60):
    """Waits until the folder chosen last was read: "Done." or a red line, the page idle."""
    def read(driver):
        lines = page.status()
        finished = ('blue', 'Done.') in lines or any(c == 'red' for c, _ in lines)
        return finished and driver.execute_script(
            "return !document.body.classList.contains('busy')") and lines
    return page.wait(read, seconds, 'the folder was not read')


def randomize(page, seconds=300):
    """Presses Randomize; the status lines and the seconds the run took."""
    page.element('randomize').click()
    start = time.monotonic()
    lines = page.wait_status(('Randomizing...done! Good luck!', 'Randomizing failed.'), seconds)
    return lines, time.monotonic() - start


class NoRequests:
    """A local web server that counts every request it receives."""

    def __enter__(self):
        hits = self.hits = []

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(200)
                self.send_header('Access-Control-Allow-Origin', '*')
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}/'
        return self

    def __exit__(self, *args):
        self.server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page')
    parser.add_argument('cli')
    parser.add_argument('workdir')
    parser.add_argument('--big', help='the Paks folder of a game whose archive exceeds 4 GiB')
    parser.add_argument('--screenshots', help='folder for the screenshots')
    parser.add_argument('--only', help='run only the cases whose name holds this text')
    parser.add_argument('--axe', help="axe-core's axe.min.js, for the accessibility case")
    args = parser.parse_args()
    page_url = pathlib.Path(args.page).resolve().as_uri()
    cli = str(pathlib.Path(args.cli).resolve())
    work = pathlib.Path(args.workdir).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    games = {}
    for edition in ('pc', 'console'):
        out = subprocess.run([cli, 'sample-game', '--out', str(work / f'game-{edition}'),
                              '--edition', edition], capture_output=True, text=True, check=True)
        games[edition] = pathlib.Path(out.stdout.strip().splitlines()[-1])
    expected = {e: cli_run(cli, games[e], work / f'cli-{e}', EVERYTHING) for e in games}

    results = []
    pages = []

    def new_page(width=1280, url=page_url, before=None):
        downloads = pathlib.Path(tempfile.mkdtemp(dir=work, prefix='downloads-'))
        page = Page(url, downloads, width, before=before)
        pages.append(page)
        return page

    def case(name, body):
        if args.only and args.only not in name:
            return
        try:
            body()
            for page in pages:
                found = page.problems()
                check(not found, 'console errors or requests: ' + '; '.join(found))
            results.append(True)
            print(f'PASS {name}', flush=True)
        except Exception as error:  # a broken case must not stop the others
            results.append(False)
            detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
            print(f'FAIL {name}: {detail}', flush=True)
        finally:
            for page in pages:
                page.close()
            pages.clear()

    def everything(edition):
        def body():
            page = new_page()
            page.choose('settings-file', EVERYTHING)
            lines = page.wait_status('Settings loaded from everything.json.')
            check(lines == [('blue', 'Settings loaded from everything.json.')], f'status {lines}')
            state = page.controls()
            check(state['seed'] == '20261215', f'seed {state["seed"]}')
            # Every switch but the race seed's, which would withhold the logs compared below.
            switches = {k: v for k, v in state.items()
                        if k not in ('seed', 'code', 'race-seed') and 'option' not in k}
            check(all(on and enabled for on, enabled in switches.values()),
                  f'not every switch on and enabled: {switches}')
            check(state['code'] == expected[edition][1], f'code {state["code"]} != {expected[edition][1]}')
            page.choose('paks', games[edition])
            lines = opened(page)
            check(lines == [('blue', 'Loading Paks....'), ('blue', 'Done.')],
                  f'status after choosing the folder: {lines}')
            lines, _ = randomize(page)
            check(lines[0] == ('blue', 'Randomizing...done! Good luck!'), f'status {lines}')
            hash_words = (expected[edition][0] / 'hash.txt').read_text().strip()
            check(lines[1] == ('blue', 'Seed hash: ' + hash_words), f'status {lines}')
            page.element('download').click()
            compare_download(wait_download(page.downloads, 'seed_20261215.zip'), expected[edition][0])
            # "Open spoiler" shows the run's spoiler page in a tab of its own.
            tabs = page.driver.window_handles
            page.element('open-spoiler').click()
            page.wait(lambda d: len(d.window_handles) > len(tabs), 10, 'no tab for the spoiler')
            page.driver.switch_to.window([h for h in page.driver.window_handles if h not in tabs][0])
            page.wait(lambda d: hash_words in d.find_element(By.TAG_NAME, 'body').text, 10,
                      'the spoiler tab does not show the seed hash')
            # A tick survives a reload of the tab, kept by its own storage or by this page.
            page.driver.find_elements(By.CSS_SELECTOR, 'input.found-tick')[2].click()
            ticked = lambda d: [r.get_attribute('data-id') for r in d.find_elements(By.CSS_SELECTOR, 'tr.found')]
            first = ticked(page.driver)
            check(len(first) == 1, f'ticked {first}')
            page.driver.refresh()
            page.wait(lambda d: ticked(d) == first, 10, 'the tick is gone after a reload of the spoiler tab')
            # The page is opened from disk: the tab has no storage, and this page keeps its ticks.
            kept = page.driver.find_element(By.ID, 'storage').text
            check('by the randomizer page' in kept, f'the spoiler tab says {kept!r}')
            page.driver.close()
            page.driver.switch_to.window(tabs[0])
        return body

    def dependencies():
        # Treasures: "items" has indent entries and "items-separately" (toggle "items"), whose
        # own indent entries depend on it alone. Skills: the radio group "scale-vets-cost".
        page = new_page()

        def click(key):
            # The engine holds the form: its answer redraws the switches.
            page.element('opt-' + key).click()
            page.wait(lambda d: page.element('settings').get_attribute('aria-busy') == 'false',
                      10, f'no answer to a click on {key}')
        start = page.controls()
        check(start['items'] == [False, True] and start['items-chests'] == [False, False],
              f'start {start}')
        click('items')
        state = page.controls()
        for key in ('items-chests', 'items-hidden', 'items-npc', 'items-separately'):
            check(state[key] == [False, True], f'{key} after "items" on: {state[key]}')
        check(state['items-separate-chests'] == [False, False], 'items-separate-chests enabled')
        click('items-separately')
        click('items-separate-chests')
        click('items-chests')
        click('items')
        state = page.controls()
        for key in ('items-chests', 'items-separately'):
            check(state[key] == [False, False], f'{key} after "items" off: {state[key]}')
        check(state['items-separate-chests'] == [True, True],
              f'"items" off changed a switch that depends only on "items-separately"')
        click('scale-vets-cost')
        radios = [page.controls()[f'opt-scale-vets-cost-option-{i}'] for i in range(3)]
        check(radios == [[True, True], [False, True], [False, True]], f'radios {radios}')
        click('scale-vets-cost-option-2')
        click('scale-vets-cost')
        radios = [page.controls()[f'opt-scale-vets-cost-option-{i}'] for i in range(3)]
        check(radios == [[False, False]] * 3, f'radios after off {radios}')
        page.wait(lambda d: page.controls()['code'] not in ('', start['code']), 10,
                  'the code did not follow the switches')

    def pasted_code():
        page = new_page()
        code = expected['pc'][1]
        before = page.controls()
        field = page.element('code')
        field.clear()
        field.send_keys(code, Keys.ENTER)
        page.wait_status('Switches and seed set from the settings code.')
        state = page.controls()
        check(state['seed'] == '20261215', f'seed {state["seed"]}')
        check(state['code'] == code, f'code field {state["code"]}')
        for key, value in state.items():
            if key in ('seed', 'code'):
                continue
            on, enabled = value
            if key == 'race-seed':
                check(enabled and not on, f'{key}: the code is of a run with spoilers')
            elif key.startswith('opt-scale-vets-cost-option-'):
                check(enabled, f'{key} disabled')
                check(on == (key.endswith('-1')), f'{key}: the option of the code is "Triple"')
            else:
                check(on and enabled, f'{key} is not on and enabled')
        check(before != state, 'nothing changed')

    def partial_settings_file():
        # As the window's "Load settings": a key the file lacks keeps its current value.
        page = new_page()
        page.element('opt-stats').click()
        partial = work / 'partial' / 'settings.json'
        partial.parent.mkdir(parents=True, exist_ok=True)
        partial.write_text('{"items": true, "seed": 77}\n')
        page.choose('settings-file', partial)
        page.wait_status('Settings loaded from settings.json.')
        state = page.controls()
        before_code = state['code']
        check(state['stats'] == [True, True], f'stats {state["stats"]}: the file lacks it')
        check(state['items'] == [True, True], f'items {state["items"]}')
        check(state['seed'] == '77', f'seed {state["seed"]}')
        # A file of megabytes (a player's notes in it) loads the same way, and the engine still
        # answers afterwards: texts once went through its small stack and overflowed it.
        large = work / 'large' / 'notes.json'
        large.parent.mkdir(parents=True, exist_ok=True)
        large.write_text(json.dumps({'seed': 78, 'items': False, 'notes': 'x' * (4 << 20)}))
        page.choose('settings-file', large)
        page.wait_status('Settings loaded from notes.json.')
        state = page.wait(lambda d: (lambda s: s if s['code'] and s['code'] != before_code
                                     else None)(page.controls()), 30, 'no code after the file')
        check(state['seed'] == '78' and state['items'][0] is False,
              f'seed {state["seed"]}, items {state["items"]}')
        check(state['stats'] == [True, True], f'stats {state["stats"]}: the file lacks it')

    def refused_inputs():
        page = new_page()
        page.choose('settings-file', EVERYTHING)
        page.wait_status('Settings loaded from everything.json.')
        before = page.controls()
        field = page.element('code')
        field.clear()
        field.send_keys('1HPHNZZZZZXFN5N49G4D6', Keys.ENTER)  # one symbol changed
        lines = page.wait(lambda d: page.status() and page.status()[0][0] == 'red' and page.status(),
                          30, 'no red line for a bad code')
        check(all(colour == 'red' for colour, _ in lines), f'status {lines}')
        # The switches stay as they were; the refused code stays in the field to be mended.
        mended = dict(before, code='1HPHNZZZZZXFN5N49G4D6')
        page.wait(lambda d: page.controls() == mended, 10,
                  'a bad code changed the controls, or left the field')
        not_game = work / 'not-a-game' / 'Paks'
        not_game.mkdir(parents=True, exist_ok=True)
        (not_game / 'notes.txt').write_text('no archives here\n')
        page.choose('paks', not_game)
        lines = page.wait_status(INVALID_FOLDER[0])
        want = cli_refusal(cli, not_game, work)
        check(want[:3] == [('red', t) for t in INVALID_FOLDER] and lines == want,
              f'status {lines}, the command line\'s {want}')
        check(page.controls() == mended, 'choosing a folder that is no game changed the controls')
        page.element('randomize').click()
        lines = page.wait_status('Must specify the path to your "Paks" folder')
        check(lines == [('red', 'Must specify the path to your "Paks" folder')], f'status {lines}')

    def only_what_can_act():
        # Before a run nothing can be downloaded or opened, and the program's own reference
        # data are in use: those buttons are not shown.
        page = new_page()
        for id_ in ('download', 'open-spoiler', 'json-reset'):
            check(not page.element(id_).is_displayed(), f'"{id_}" is shown before it can act')

    def refused_folders():
        # After a good game, a folder the engine refuses leaves no game: the path and the
        # edition emptied, the window's red lines, and Randomize refuses as the window does.
        empty = work / 'empty' / 'Paks'
        empty.mkdir(parents=True, exist_ok=True)
        not_game = work / 'no-game' / 'Paks'
        not_game.mkdir(parents=True, exist_ok=True)
        (not_game / 'notes.txt').write_text('no archives here\n')
        page = new_page()
        for name, folder in (('an empty folder', empty), ('a folder of no game', not_game)):
            page.choose('paks', games['pc'])
            opened(page)
            page.choose('paks', folder)
            lines = page.wait_status(INVALID_FOLDER[0])
            want = cli_refusal(cli, folder, work)
            check(lines == want, f'{name}: status {lines}, the command line\'s {want}')
            shown = page.driver.execute_script(
                "return [document.getElementById('rom').value,"
                " document.getElementById('edition').textContent]")
            check(shown == ['', ''], f'{name}: the path and edition still show {shown}')
            page.element('randomize').click()
            lines = page.wait_status(('Must specify the path to your "Paks" folder',
                                      'Randomizing...done! Good luck!'))
            check(lines == [('red', 'Must specify the path to your "Paks" folder')],
                  f'{name}: Randomize after it: {lines}')

    def busy_page():
        # A folder chosen before the engine has started is read once it has; while a folder
        # is read and while a run goes, Randomize is disabled and a line says what goes on,
        # the engine's lines shown as they come.
        downloads = pathlib.Path(tempfile.mkdtemp(dir=work, prefix='downloads-'))
        page = Page(page_url, downloads, ready=False)
        pages.append(page)
        page.wait(lambda d: d.find_elements(By.ID, 'paks'), 30, 'no Browse')
        page.choose('paks', games['console'])
        page.wait_ready()
        lines = opened(page)
        check(lines == [('blue', 'Loading Paks....'), ('blue', 'Done.')],
              f'a folder chosen while the engine started: {lines}')
        check(page.element('edition').text == 'Console edition',
              f'edition {page.element("edition").text!r}')
        page.record()
        page.choose('paks', games['pc'])
        opened(page)
        seen = page.recorded()
        check(any('Loading Paks....' in s['lines'] and 'Done.' not in s['lines'] and
                  not s['randomize'] for s in seen),
              f'while the folder was read: {seen}')
        check(page.element('edition').text == 'PC edition',
              f'edition {page.element("edition").text!r}')
        page.record()
        randomize(page)
        seen = page.recorded()
        during = [s for s in seen if s['lines'] and s['lines'][0] == 'Randomizing....']
        check(during and not any(s['randomize'] for s in during), f'while the run went: {seen}')
        # The bar went through every step, each named, and reached its end.
        steps = [re.match(r'Step (\d+) of (\d+): \S.* \(\d+\.\d s\)$', t) for t in page.steps() if t]
        check(steps and all(steps), f'step lines {page.steps()}')
        count = int(steps[0].group(2))
        check(sorted({int(m.group(1)) for m in steps}) == list(range(1, count + 1)),
              f'not every step of {count} shown: {page.steps()}')
        bar = page.driver.execute_script(
            "const p = document.getElementById('progress'); return [p.value, p.max]")
        check(bar == [count, count], f'the bar ends at {bar}, not at {count}')

    def presets():
        # Each preset gives the page the settings code that --preset gives the command line;
        # a preset of the player's own comes back, as do the last settings on the next visit,
        # until Reset.
        listed = subprocess.run([cli, 'presets'], capture_output=True, text=True, check=True)
        descriptions = dict(line.split(': ', 1) for line in listed.stdout.splitlines())
        names = list(descriptions)
        check(len(names) > 1, f'presets {listed.stdout!r}')
        page = new_page()
        offered = page.driver.execute_script(
            "return Array.from(document.querySelectorAll('#preset option')).map(o => o.value)")
        check(offered == [''] + names, f'the chooser offers {offered}')
        choose = lambda name: page.driver.execute_script("""
            const select = document.getElementById('preset');
            select.value = arguments[0];
            select.dispatchEvent(new Event('change'));""", name)
        codes = {}
        for name in names:
            field = page.element('seed')
            field.clear()
            field.send_keys('77')
            choose(name)
            page.wait_status(f'Switches set from the preset {name}: {descriptions[name]}')
            _, want = cli_run(cli, games['pc'], work / f'cli-preset-{name}',
                              preset_args=('--preset', name, '--seed', '77'))
            codes[name] = page.wait(lambda d: (lambda c: c if c == want else None)(
                page.controls()['code']), 10, f'{name}: the code is not {want}: '
                f'{page.controls()["code"]}')
        page.element('preset-name').send_keys('mine')
        choose(names[0])
        page.wait(lambda d: page.controls()['code'] == codes[names[0]], 10, 'no code')
        page.element('save-preset').click()
        page.wait_status('Your preset mine is saved in this browser.')
        choose(names[-1])
        page.wait(lambda d: page.controls()['code'] == codes[names[-1]], 10, 'no code')
        choose('mine')
        page.wait_status('Switches and seed set from your preset mine.')
        check(page.controls()['code'] == codes[names[0]], f'mine: {page.controls()["code"]}')
        # The next visit: the last settings and the player's preset are there.
        choose(names[-1])
        page.wait(lambda d: page.controls()['code'] == codes[names[-1]], 10, 'no code')
        page.driver.refresh()
        page.wait_ready()
        check(page.status() == [('blue', 'Switches and seed of your last visit.')],
              f'status on the next visit {page.status()}')
        check(page.controls()['code'] == codes[names[-1]], f'code {page.controls()["code"]}')
        check('mine' in page.driver.execute_script(
            "return Array.from(document.querySelectorAll('#preset option')).map(o => o.value)"),
            'the own preset is gone')
        page.element('reset').click()
        page.wait_ready()
        state = page.controls()
        check(not any(v[0] for k, v in state.items() if k not in ('seed', 'code')),
              f'a switch is on after Reset: {state}')
        page.driver.refresh()
        page.wait_ready()
        check(page.status() == [] and page.controls()['seed'] != '77',
              f'Reset did not forget: {page.status()}, seed {page.controls()["seed"]}')

    def links():
        # Copy link gives an address that presets another browser; "&seed=" sets the seed.
        page = new_page()
        page.choose('settings-file', EVERYTHING)
        page.wait_status('Settings loaded from everything.json.')
        page.element('copy-link').click()
        lines = page.wait(lambda d: page.status() and page.status()[0][1].startswith(
            'Link copied: ') and page.status(), 10, 'no link')
        link = lines[0][1][len('Link copied: '):]
        want = page.controls()
        for address, seed in ((link, '20261215'), (link + '&seed=5', '5')):
            other = new_page(url=address)
            check(other.status() == [('blue', 'Switches and seed set from the link.')],
                  f'{address}: status {other.status()}')
            got = other.controls()
            check(got['seed'] == seed, f'{address}: seed {got["seed"]}')
            check({k: v for k, v in got.items() if k not in ('seed', 'code')} ==
                  {k: v for k, v in want.items() if k not in ('seed', 'code')},
                  f'{address}: the switches differ')
        # Without local storage the page says so and works.
        bare = new_page(before="Object.defineProperty(window, 'localStorage', {get() {"
                               " throw new DOMException('refused', 'SecurityError'); }});")
        check('no local storage' in bare.element('memory').text, bare.element('memory').text)
        check(bare.controls()['code'], 'no code without local storage')

    def bad_archives():
        # Two .pak files of one name are refused by name; an archive cut short gives the
        # command line's reason below the window's two red lines.
        pak = next(games['pc'].glob('*.pak'))
        twin = work / 'twin'
        twin.mkdir(exist_ok=True)
        shutil.copy(pak, twin / pak.name)
        page = new_page()
        page.choose('pak-files', f'{pak}\n{twin / pak.name}')
        lines = page.wait(lambda d: page.status(), 10, 'no line for two files of one name')
        check(lines == [('red', f'Two of the chosen files are named {pak.name}: choose the files '
                                'of one game\'s Paks folder, each once.')], f'status {lines}')
        cut = work / 'cut' / 'Paks'
        shutil.rmtree(cut.parent, ignore_errors=True)
        shutil.copytree(games['pc'], cut)
        with open(cut / pak.name, 'r+b') as f:
            f.truncate(pak.stat().st_size - 100)
        want = cli_refusal(cli, cut, work)
        check(len(want) == 3, f'the command line says {want}')
        page.choose('paks', cut)
        lines = opened(page)
        check(lines == want, f'status {lines}, the command line\'s {want}')

    def accessible():
        # axe-core's WCAG 2.2 AA and best-practice rules, at a desktop's and a phone's width, in
        # light and dark, on the page after a run (its status, bar and result buttons shown).
        source = pathlib.Path(args.axe).read_text(encoding='utf-8')
        page = new_page()
        page.choose('settings-file', EVERYTHING)
        page.wait_status('Settings loaded from everything.json.')
        page.choose('paks', games['pc'])
        opened(page)
        randomize(page)
        found = []
        for width in (1280, 360):
            for dark in (False, True):
                page.driver.set_window_size(width, 900)
                page.scheme(dark)
                page.driver.execute_script(source)
                result = page.driver.execute_async_script("""
                    const done = arguments[0];
                    axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa',
                        'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice']}})
                      .then((r) => done(r.violations.map((v) => v.id + ': ' +
                          v.nodes.map((n) => n.target.join(' ')).join(', '))),
                            (e) => done(['axe failed: ' + e]));""")
                found += [f'{width} px {"dark" if dark else "light"}: {v}' for v in result]
        check(not found, '; '.join(found))

    def seed_refused():
        # The seed field is read as the command line reads --seed: "5.7" is no seed (the page
        # once cut it to 5), and Randomize starts nothing.
        page = new_page()
        page.choose('paks', games['pc'])
        page.wait_status('Loading Paks....')
        for text in ('5.7', '+-5'):
            field = page.element('seed')
            field.clear()
            field.send_keys(text)
            page.wait(lambda d: page.controls()['code'] == '', 10, f'a code for the seed {text}')
            page.element('randomize').click()
            line = f'"{text}" is no whole number from -9223372036854775808 to 9223372036854775807'
            lines = page.wait_status(line)
            check(lines == [('red', line)], f'status {lines}')
        check(not any(p.name.startswith('seed_') for p in page.downloads.iterdir()), 'a download')

    def file_after_nul():
        # Settings files are read by the engine's own reader, on their bytes: a NUL and the text
        # after it count, and the file is refused as no text file, as on the command line.
        page = new_page()
        folder = work / 'refused-files'
        folder.mkdir(parents=True, exist_ok=True)
        nul = folder / 'nul.json'
        nul.write_bytes(b'{"items": true}\0{"garbage')
        page.choose('settings-file', nul)
        lines = page.wait(lambda d: page.status() and page.status()[0][0] == 'red' and page.status(),
                          30, 'no red line for text after a NUL')
        check(len(lines) == 1 and lines[0][1].startswith('Cannot load nul.json: nul.json: ')
              and 'not a text file' in lines[0][1], f'status {lines}')
        check(page.controls()['items'] == [False, True], 'the file after a NUL preset "items"')

    def file_cap():
        # A file past 64 MiB is refused by its size before the page reads it (a sparse file of
        # 600 MB here); the same cap holds for the player's reference data.
        page = new_page()
        folder = work / 'refused-files'
        folder.mkdir(parents=True, exist_ok=True)
        too_large = (' is larger than 67108864 bytes, far more than any settings, reference data '
                     'or GUI file')
        data = work / 'refused-json' / 'json'
        data.mkdir(parents=True, exist_ok=True)
        for path, chooser, line in (
                (folder / 'big.json', 'settings-file', 'Cannot load big.json: big.json'),
                (data / 'ability.json', 'json-folder', 'ability.json')):
            with open(path, 'wb') as f:
                f.truncate(600 << 20)
            page.choose(chooser, path if chooser == 'settings-file' else data)
            lines = page.wait_status(line + too_large, 20)
            check(lines == [('red', line + too_large)], f'status {lines}')
        shown = page.element('json-source').get_attribute('textContent')
        check(shown == "The program's own reference data.", f'reference data: {shown}')


    def no_network():
        # The policy refuses every way out of the page: fetch, images, frames, and the worker's
        # own fetch. A local server counts whatever reaches it.
        with NoRequests() as server:
            page = new_page()
            outcome = page.driver.execute_async_script("""
                const [url, done] = arguments;
                const refused = [];
                document.addEventListener('securitypolicyviolation',
                                          (e) => refused.push(e.effectiveDirective));
                const attempts = [
                  fetch(url + 'fetch').then(() => 'fetched', () => 'refused'),
                  new Promise((r) => { const i = new Image(); i.onload = () => r('loaded');
                                       i.onerror = () => r('refused'); i.src = url + 'image'; }),
                  new Promise((r) => { const w = new Worker(URL.createObjectURL(new Blob(
                      ['fetch(' + JSON.stringify(url + 'worker') + ').then(() => postMessage("fetched"),' +
                       '() => postMessage("refused"))'], {type: 'text/javascript'})));
                    w.onmessage = (e) => r(e.data); }),
                ];
                Promise.all(attempts).then((results) =>
                    setTimeout(() => done({results, refused}), 200));""", server.url)
            page.problems()  # the refusals are logged as errors; they are this case's point
            check(outcome['results'] == ['refused'] * 3, f'outcome {outcome}')
            check(not server.hits, f'requests reached the server: {server.hits}')

    def big_game():
        page = new_page()
        page.choose('settings-file', EVERYTHING)
        page.wait_status('Settings loaded from everything.json.')
        page.choose('paks', args.big)
        lines = opened(page, 120)
        check(('blue', 'Done.') in lines, f'status {lines}')
        lines, seconds = randomize(page, 600)
        check(lines[0] == ('blue', 'Randomizing...done! Good luck!'), f'status {lines}')
        print(f'  the game past 4 GiB: randomized in {seconds:.2f} s', flush=True)
        page.element('download').click()
        folder, _ = cli_run(cli, args.big, work / 'cli-big', EVERYTHING)
        compare_download(wait_download(page.downloads, 'seed_20261215.zip'), folder)

    case('PC edition, every switch on: the download equals the command line\'s output',
         everything('pc'))
    case('console edition, every switch on: the download equals the command line\'s output',
         everything('console'))
    case('the switches depend on each other as in the window', dependencies)
    case('a pasted code presets every switch and the seed', pasted_code)
    case('a settings file without a key keeps that switch as it was, one of megabytes loads',
         partial_settings_file)
    case('a bad code stays to be mended and a folder that is no game changes nothing',
         refused_inputs)
    case('a seed that is no whole number is refused as on the command line', seed_refused)
    case('a settings file is read whole, its text after a NUL too', file_after_nul)
    case('settings and reference data files of more than 64 MiB are refused unread', file_cap)
    case('the policy refuses every request', no_network)
    case('buttons that cannot act are hidden', only_what_can_act)
    case('a refused folder, an empty one too, leaves no game', refused_folders)
    case('the page is busy while the engine starts, a folder is read and a run goes', busy_page)
    case('presets give the command line\'s codes; own presets and the last settings come back',
         presets)
    case('a copied link presets another browser; without local storage the page says so', links)
    case('two .pak files of one name are refused; a cut archive gives the reason', bad_archives)
    if args.axe:
        case('axe-core finds no violation at 1280 and 360 px, light and dark', accessible)
    if args.big:
        case('a game whose archive is larger than 4 GiB randomizes as on the command line',
             big_game)

    if args.screenshots:
        # Before a run, after Browse and after a run; the whole page at 1280 and 360 px, and
        # what a Steam Deck's 1280x800 screen and a phone's 360x780 show; light and dark.
        shots = pathlib.Path(args.screenshots)
        shots.mkdir(parents=True, exist_ok=True)
        page = new_page()

        def take(stage):
            for width, height in ((1280, None), (1280, 800), (360, None), (360, 780)):
                for dark in (False, True):
                    page.scheme(dark)
                    size = f'{width}x{height}' if height else str(width)
                    page.screenshot(shots / f'web-{stage}-{size}-{"dark" if dark else "light"}.png',
                                    width, height)
            page.driver.execute_script('window.scrollTo(0, 0)')
        take('start')
        page.choose('paks', games['pc'])
        opened(page)
        take('browse')
        page.choose('settings-file', EVERYTHING)
        page.wait_status('Settings loaded from everything.json.')
        randomize(page)
        take('run')
        page.close()
        pages.clear()

    passed = sum(results)
    print(f'web: {passed} passed, {len(results) - passed} failed')
    return 0 if passed == len(results) else 1


if __name__ == '__main__':
    sys.exit(main())
