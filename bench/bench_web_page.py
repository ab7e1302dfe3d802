#!/usr/bin/python3
"""The page's run beside the desktop program's, on one machine: the same game, settings
(examples/everything.json) and seed, several runs each, medians.

usage: bench_web_page.py PAGE CLI WORKDIR [--runs N] [--scales 1 8] [--editions pc console]
                         [--game PAKS_DIR] [--browser-flag FLAG ...]

PAGE is dist/orvanta-randomizer.html (scripts/package-web), CLI a desktop build's orvanta-cli.
It builds nothing: the games are the sample game at each scale, written into WORKDIR by
`CLI sample-game` (or the Paks folder given with --game). Run it with Debian's /usr/bin/python3,
which has python3-selenium. --browser-flag passes a command-line flag to Chromium, for
looking into where the page's time goes; a player's browser runs with none. For example,
`--browser-flag=--js-flags=--no-wasm-lazy-compilation,--no-liftoff` has the browser compile the
whole engine with its optimizing compiler as the page loads, where it otherwise starts every
function in its baseline compiler and optimizes a function only once that has run for a while
(so a fresh page's first run goes mostly through baseline code).

Per game it prints:
- the page, each run in a fresh page (a cold engine, as each desktop run is a fresh process):
  choosing the folder (from the chooser's change to the "Done." line; it opens the game and
  checks the reference data), Randomize alone (from the click to "Randomizing...done! Good
  luck!"; it runs the seed and hands the folder's files to the page), and both together,
  timed in the page itself; then Randomize once more with the next seed in the same page, as a
  player makes a second seed (the engine compiled, the game open);
- the desktop: `CLI randomize` wall time, a whole process;
- the ratios of the page's times to the desktop's;
- the CPU time of both, every thread (the page's renderer processes over choosing the folder and
  Randomize, whose compilers of WebAssembly count too; the desktop process): on a loaded
  machine wall times stretch with the load, CPU times far less;
- memory: the engine's peak (the most of its WebAssembly memory ever in use: static data,
  stack and the allocator's peak footprint) and the size of that memory after the runs (it only
  grows, in steps of 4 MiB, so it is the peak rounded up to a step), the page's JavaScript heap
  (Chromium tells it to the page, not to the worker), the renderer process's peak resident memory
  (the whole page: browser engine, compiled code and all), the desktop's peak, and the ceiling,
  2 x the bytes of the table files a run reads + 30 MB.
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from test_web import EVERYTHING, Page  # noqa: E402  (the page's driver, shared with the test)

MB = 1e6


# Starts the desktop run and reports on it from a small process of its own: the peak resident
# memory the system gives for a process counts the memory of the process that started it (it is
# carried over when the child becomes the program), and this script's own grows larger than a
# run's once it has read the archives' listings.
STARTER = """
import json, os, subprocess, sys, time
start = time.monotonic()
process = subprocess.Popen(sys.argv[2:], cwd=sys.argv[1], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(process.pid, 0)
print(json.dumps({'seconds': time.monotonic() - start, 'status': os.waitstatus_to_exitcode(status),
                  'cpu': usage.ru_utime + usage.ru_stime, 'peak': usage.ru_maxrss * 1024}))
"""


def desktop_run(cli, paks, workdir):
    """One `orvanta-cli randomize` in a fresh folder: its wall seconds, its CPU seconds and
    its peak RSS in bytes."""
    workdir.mkdir(parents=True)
    started = subprocess.run([sys.executable, '-c', STARTER, str(workdir), cli, 'randomize',
                              '--paks', str(paks), '--settings', str(EVERYTHING)],
                             capture_output=True, text=True)
    if started.returncode != 0:
        sys.exit(f'bench_web_page: could not time {cli}: {started.stderr}')
    run = json.loads(started.stdout)
    if run['status'] != 0:
        sys.exit(f'bench_web_page: {cli} randomize --paks {paks} failed')
    shutil.rmtree(workdir)
    return run['seconds'], run['cpu'], run['peak']


def table_bytes(cli, paks):
    """The uncompressed bytes of the table files a run reads: each table `check` names, its
    .uasset and .uexp as the archives list them (their sizes, not their stored sizes)."""
    checked = subprocess.run([cli, 'check', '--paks', str(paks)], capture_output=True, text=True)
    tables = re.findall(r'^table (\S+): \d+ rows$', checked.stdout, re.M)
    if not tables:
        sys.exit(f'bench_web_page: `check` named no tables in {paks}:\n{checked.stdout}')
    sizes = {}
    for pak in sorted(pathlib.Path(paks).glob('*.pak')):
        listing = subprocess.run([cli, 'pak', 'list', str(pak)], capture_output=True, text=True,
                                 check=True).stdout
        for line in listing.splitlines():
            name, _, size, _ = line.split('\t')
            sizes.setdefault(name, []).append(int(size))
    total = 0
    for table in tables:
        for ext in ('.uasset', '.uexp'):
            found = [s for name, s in sizes.items() if name.endswith('/' + table + ext)]
            if len(found) != 1 or len(found[0]) != 1:
                sys.exit(f'bench_web_page: {table}{ext} is not listed exactly once in {paks}')
            total += found[0][0]
    return total


# Timestamps taken in the page (performance.now(), milliseconds): when the folder chooser
# changes, when its "Done." line shows, when Randomize is clicked and when the run's line shows.
# Capture listeners on the document run before the page's own.
HOOKS = """
const marks = window.benchMarks = {};
document.addEventListener('change', (e) => {
  if (e.target.id === 'paks') marks.chose = performance.now(); }, true);
document.addEventListener('click', (e) => {
  if (e.target.id === 'randomize') marks.clicked = performance.now(); }, true);
new MutationObserver(() => {
  const lines = Array.from(document.querySelectorAll('#status p')).map((p) => p.textContent);
  if (marks.chose && !marks.opened && lines.includes('Done.')) marks.opened = performance.now();
  if (marks.clicked && !marks.done &&
      ['Randomizing...done! Good luck!', 'Randomizing failed.'].includes(lines[0])) {
    marks.done = performance.now();
    marks.line = lines[0];
  }
}).observe(document.getElementById('status'), {childList: true, subtree: true,
                                                characterData: true});
"""


def descendants(pid):
    """The processes below pid (Chromium's, below its driver)."""
    children = {}
    for entry in pathlib.Path('/proc').iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / 'stat').read_text()
        except OSError:
            continue
        parent = int(stat[stat.rindex(')') + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def renderer_files(page, name):
    """The text of /proc/PID/name of each of the page's renderer processes (the page, its
    worker and their compilers run there)."""
    texts = []
    for pid in descendants(page.driver.service.process.pid):
        try:
            if b'--type=renderer' in pathlib.Path(f'/proc/{pid}/cmdline').read_bytes():
                texts.append(pathlib.Path(f'/proc/{pid}/{name}').read_text())
        except OSError:
            pass
    return texts


def renderer_peak(page):
    """The largest peak resident memory (VmHWM) among the page's renderer processes, bytes."""
    peaks = [re.search(r'^VmHWM:\s+(\d+) kB$', status, re.M)
             for status in renderer_files(page, 'status')]
    return max([int(m.group(1)) * 1024 for m in peaks if m], default=0)


def renderer_cpu(page):
    """The CPU seconds (user and system, every thread) the page's renderers have used."""
    ticks = 0
    for stat in renderer_files(page, 'stat'):
        fields = stat[stat.rindex(')') + 2:].split()
        ticks += int(fields[11]) + int(fields[12])  # utime, stime
    return ticks / os.sysconf('SC_CLK_TCK')


def click_randomize(page, what):
    """Clicks Randomize and waits for the run's line: the page's marks (see HOOKS)."""
    page.element('randomize').click()
    marks = page.wait(lambda d: d.execute_script(
        'const m = window.benchMarks; return m.done ? m : null'), 600, f'the {what} did not end')
    if marks['line'] != 'Randomizing...done! Good luck!':
        sys.exit(f'bench_web_page: the page\'s {what} failed: {page.status()}')
    return marks


def web_run(page_url, paks, downloads, browser_flags):
    """One run in a fresh page: its times in seconds and its memory figures in bytes."""
    page = Page(page_url, downloads, browser_flags=browser_flags)
    try:
        page.choose('settings-file', EVERYTHING)
        page.wait_status('Settings loaded from everything.json.')
        page.driver.execute_script(HOOKS)
        cpu = renderer_cpu(page)
        page.choose('paks', paks)
        page.wait(lambda d: d.execute_script('return window.benchMarks.opened'), 600,
                  'the folder did not open')
        marks = click_randomize(page, 'run')
        cpu = renderer_cpu(page) - cpu
        # A second seed in the same page, as a player makes one after another: the engine is
        # compiled and the game open.
        page.driver.execute_script("""
            const seed = document.getElementById('seed');
            seed.value = String(BigInt(seed.value) + 1n);
            seed.dispatchEvent(new Event('input', {bubbles: true}));
            window.benchMarks.clicked = window.benchMarks.done = null;""")
        again = click_randomize(page, 'second run')
        memory = page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            engine.call('memory').then(done, (e) => done({error: String(e)}));""")
        if 'error' in memory:
            sys.exit(f'bench_web_page: the engine did not tell its memory: {memory["error"]}')
        page_heap = page.driver.execute_script(
            'return performance.memory ? performance.memory.usedJSHeapSize : null')
        return {
            'open': (marks['opened'] - marks['chose']) / 1000,
            'randomize': (marks['done'] - marks['clicked']) / 1000,
            'again': (again['done'] - again['clicked']) / 1000,
            'cpu': cpu,
            'wasm': memory['wasm'],
            'peak': memory['peak'],
            'page_heap': page_heap,
            'renderer': renderer_peak(page),
        }
    finally:
        page.close()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def mb(value):
    return 'n/a' if value is None else f'{value / MB:.1f} MB'


def bench(name, page_url, cli, paks, work, runs, browser_flags):
    tables = table_bytes(cli, paks)
    desktop, web = [], []
    for i in range(runs):  # alternated, so that a change of the machine's load hits both
        desktop.append(desktop_run(cli, paks, work / f'desktop-{i}'))
        downloads = pathlib.Path(tempfile.mkdtemp(dir=work, prefix='downloads-'))
        web.append(web_run(page_url, paks, downloads, browser_flags))
        shutil.rmtree(downloads)
    d = median([s for s, _, _ in desktop])
    d_cpu = median([c for _, c, _ in desktop])
    cpu = median([r['cpu'] for r in web])
    opened = median([r['open'] for r in web])
    alone = median([r['randomize'] for r in web])
    again = median([r['again'] for r in web])
    whole = median([r['open'] + r['randomize'] for r in web])
    wasm = median([r['wasm'] for r in web])
    peak = median([r['peak'] for r in web])
    flags = f', Chromium run with {" ".join(browser_flags)}' if browser_flags else ''
    print(f'{name}: {runs} runs each, medians{flags}', flush=True)
    print(f'  page: choose the folder {opened:.3f} s, Randomize {alone:.3f} s, '
          f'both {whole:.3f} s', flush=True)
    print(f'  desktop: orvanta-cli randomize {d:.3f} s', flush=True)
    print(f'  page, a second seed in the same page: Randomize {again:.3f} s', flush=True)
    print(f'  page / desktop: both {whole / d:.2f}, Randomize alone {alone / d:.2f}, '
          f'a second seed {again / d:.2f}', flush=True)
    print(f'  CPU time (every thread): page, both {cpu:.3f} s; desktop {d_cpu:.3f} s; '
          f'ratio {cpu / d_cpu:.2f}', flush=True)
    print(f'  memory: engine peak {mb(peak)} (largest {mb(max(r["peak"] for r in web))}), '
          f'WebAssembly memory {mb(wasm)}, '
          f'the page\'s JavaScript heap {mb(median([r["page_heap"] for r in web]))}; '
          f'renderer process peak {mb(median([r["renderer"] for r in web]))}; '
          f'desktop peak {mb(median([p for _, _, p in desktop]))}', flush=True)
    print(f'  ceiling: 2 x {mb(tables)} of tables + 30 MB = {mb(2 * tables + 30 * MB)}',
          flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('page')
    parser.add_argument('cli')
    parser.add_argument('workdir')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--scales', type=int, nargs='+', default=[1, 8])
    parser.add_argument('--editions', nargs='+', default=['pc'], choices=['pc', 'console'])
    parser.add_argument('--game', help='a Paks folder to bench instead of the sample games')
    parser.add_argument('--browser-flag', action='append', default=[], dest='browser_flags',
                        help='a command-line flag for Chromium (repeat for more)')
    args = parser.parse_args()
    if args.runs < 1:
        sys.exit('bench_web_page: --runs must be at least 1')
    page_url = pathlib.Path(args.page).resolve().as_uri()
    cli = str(pathlib.Path(args.cli).resolve())
    work = pathlib.Path(args.workdir).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    if args.game:
        bench(args.game, page_url, cli, pathlib.Path(args.game).resolve(), work, args.runs,
              args.browser_flags)
        return 0
    for edition in args.editions:
        for scale in args.scales:
            game = work / f'game-{edition}-{scale}'
            out = subprocess.run([cli, 'sample-game', '--out', str(game), '--edition', edition,
                                  '--scale', str(scale)], capture_output=True, text=True, check=True)
            paks = pathlib.Path(out.stdout.strip().splitlines()[-1])
            bench(f'sample game, {edition} edition, scale {scale}', page_url, cli, paks,
                  work, args.runs, args.browser_flags)
            shutil.rmtree(game)
    return 0


if __name__ == '__main__':
    sys.exit(main())
