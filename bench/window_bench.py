#!/usr/bin/env python3
"""Times the WinMorlo window as a user meets it, under a real X server (Xvfb)
with a window manager (openbox): its start to the Main Menu against Qt's
smallest widget program, a 200,000-row menu and a 50 MB text document shown
in the window against the terminal front end on the same gophernicus, and the
window's memory above its base. Paired runs, medians, spread. Run by hand, as
root; see README.md.

    bench/window_bench.py build-release/app/winmorlo build-release/bench/qtsmallest"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from run_bench import fail, install, measure, servetree  # noqa: E402

import run_bench  # noqa: E402

PACKAGES = ("gophernicus", "socat", "curl", "time", "xvfb", "openbox", "xdotool")
MENUROWS = 200000


def started(argv, env, **kw):
    return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True, **kw)


def stop(process):
    """Ends a process this script started, and its group, however far it got."""
    if process.poll() is None:
        os.killpg(process.pid, 15)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, 9)
            process.wait()


def display(work, processes):
    """A fresh X server of 1280 by 900 with openbox on it; answers its environment."""
    ready_r, ready_w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ready_w), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            pass_fds=(ready_w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    processes.append(xvfb)
    os.close(ready_w)
    with os.fdopen(ready_r) as ready:
        number = ready.readline().strip()
    if not number:
        fail("Xvfb did not start")
    home = work / "home"
    (home / "runtime").mkdir(parents=True)
    os.chmod(home / "runtime", 0o700)
    # The window's remembered layout and its single-instance socket go to a
    # home of this run's own, so no earlier run or user changes what is timed.
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DEBUGWIN", "QT_QPA_PLATFORM")}
    env.update(DISPLAY=":" + number, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
               XDG_RUNTIME_DIR=str(home / "runtime"))
    processes.append(started(["openbox"], env))
    for _ in range(200):
        if subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                          text=True).stdout.find("window id") >= 0:
            return env
        time.sleep(0.05)
    fail("openbox did not start")


def findwindow(env, name, process, limit=120):
    """The moment a shown top-level window whose name matches name (a regular
    expression) is first seen, and its id. Polled as fast as xdotool answers
    (a few ms), the same way for every program timed."""
    end = time.perf_counter() + limit
    while time.perf_counter() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                               capture_output=True, text=True)
        now = time.perf_counter()
        if found.returncode == 0 and found.stdout.strip():
            return now, found.stdout.split()[0]
        if process.poll() is not None:
            fail(f"the program ended (status {process.returncode}) before a window named {name} showed")
    fail(f"no window named {name} within {limit} s")


def peakmb(process):
    """The process's peak resident memory so far, in MB."""
    for line in Path(f"/proc/{process.pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return 0.0


def settle():
    # Rows and text are drawn in the event loop's turn after the caption is
    # set: a moment for that, and for the memory it takes, before reading the peak.
    time.sleep(0.3)


def smallest(env, qtsmallest, cwd):
    start = time.perf_counter()
    process = started([qtsmallest], env, cwd=cwd)
    try:
        shown, _ = findwindow(env, "^Qt smallest$", process)
        settle()
        return shown - start, peakmb(process)
    finally:
        stop(process)


def window(env, winmorlo, cwd, caption, url=None):
    """Seconds from exec to the window showing caption, less the time the
    start-up form waits for its answer (the user's, not the program's), and
    the peak memory then."""
    start = time.perf_counter()
    process = started([winmorlo, *([url] if url else [])], env, cwd=cwd)
    try:
        asked, form = findwindow(env, "^Startup$", process)
        # The form has the focus, as the window manager gives it, before the
        # user's answer; from the key on the time is the program's again.
        subprocess.run(["xdotool", "windowactivate", "--sync", form], env=env, check=True)
        answered = time.perf_counter()
        # Tab to "&Public" and Space, as a keyboard user answers: Alt+P would
        # show the button pressed for Qt's 100 ms first.
        subprocess.run(["xdotool", "key", "--delay", "0", "Tab", "space"], env=env, check=True)
        shown, _ = findwindow(env, caption, process)
        settle()
        return (asked - start) + (shown - answered), peakmb(process), asked - start
    finally:
        stop(process)


def tty(winmorlo, cwd, url, out):
    """The terminal front end on the same place, its output to a file: the
    whole run, start to exit."""
    return measure([winmorlo, "--tty", url], cwd, b"public\nquit\n", out)


class Series:
    def __init__(self, name):
        # parts: of a window's time, the part before the start-up form showed.
        self.name, self.times, self.memory, self.parts = name, [], [], []

    def add(self, result):
        self.times.append(result[0])
        self.memory.append(result[1])
        self.parts.append(result[2] if len(result) > 2 else 0)

    def median(self):
        return statistics.median(self.times)

    def text(self):
        return f"{self.median():.3f} s ({min(self.times):.3f}-{max(self.times):.3f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("winmorlo", help="the winmorlo binary of a Release build with the window")
    parser.add_argument("qtsmallest", help="bench/qtsmallest of the same build")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", 5)))
    args = parser.parse_args()
    if os.getuid() != 0:
        fail("run as root: gophernicus is installed and started as root (it then runs as nobody)")
    run_bench.PACKAGES = PACKAGES
    install()
    work = Path(tempfile.mkdtemp(prefix="wmwinbench"))
    processes = []
    try:
        bench(work, os.path.abspath(args.winmorlo), os.path.abspath(args.qtsmallest), args.runs, processes)
    finally:
        for process in reversed(processes):
            stop(process)
        shutil.rmtree(work, ignore_errors=True)


def bench(work, winmorlo, qtsmallest, runs, processes):
    _, port, run = servetree(work, processes)
    env = display(work, processes)
    url = f"gopher://127.0.0.1:{port}"
    menu, text = f"{url}/1/menu{MENUROWS}", f"{url}/0/big.txt"
    out = run / "out"

    qt, start, listed, shown = Series("Qt smallest"), Series("start"), Series("menu"), Series("text")
    ttymenu, ttytext = Series("terminal menu"), Series("terminal text")
    # What one connection to the server costs: gophernicus starts anew for each.
    server = Series("curl, the Main Menu")
    print(f"Measuring ({runs} paired runs after one warm-up) ...", flush=True)
    for i in range(runs + 1):
        results = [
            (qt, smallest(env, qtsmallest, run)),
            (start, window(env, winmorlo, run, r"\[Main Menu\]")),
            (listed, window(env, winmorlo, run, rf"\[menu{MENUROWS}\]", menu)),
            (ttymenu, tty(winmorlo, run, menu, out)),
            (shown, window(env, winmorlo, run, r"\[big.txt\]", text)),
            (ttytext, tty(winmorlo, run, text, out)),
            (server, measure(["curl", "-s", "-o", "menu.curl", f"{url}/1/"], run)),
        ]
        if i > 0:
            for series, result in results:
                series.add(result)

    base = statistics.median(start.memory)
    print()
    print("Wall seconds: median (min-max). Window rows: from exec to the caption shown, less the start-up")
    print("form's wait for its answer. Memory: peak resident set, and above the window's base (its start).")
    print()
    print("| work | window | reference | goal | ratio | peak memory | above base | met |")
    print("|---|---|---|---|---|---|---|---|")
    ratio = start.median() / qt.median()
    print(f"| start to the Main Menu | {start.text()} | Qt smallest {qt.text()} | within 1.5 times | {ratio:.2f} | "
          f"{base:.0f} MB (Qt smallest {statistics.median(qt.memory):.0f} MB) | | {'yes' if ratio <= 1.5 else 'no'} |")
    for series, terminal, name, room in ((listed, ttymenu, f"{MENUROWS:,}-row menu shown", 50),
                                         (shown, ttytext, "50 MB text document shown", None)):
        allowed = 2 * terminal.median() + start.median()
        above = statistics.median(series.memory) - base
        met = series.median() <= allowed and (room is None or above < room)
        goal = f"2 x terminal + start = {allowed:.3f} s" + (f", under {room} MB above base" if room else "")
        print(f"| {name} | {series.text()} | terminal {terminal.text()}, {statistics.median(terminal.memory):.0f} MB | "
              f"{goal} | "
              f"{series.median() / allowed:.2f} | {statistics.median(series.memory):.0f} MB | {above:.0f} MB | "
              f"{'yes' if met else 'no'} |")
    print()
    print(f"Of the start, until the start-up form shows: {statistics.median(start.parts):.3f} s; after its answer: "
          f"{start.median() - statistics.median(start.parts):.3f} s, of which the server's connection and menu "
          f"(curl's whole fetch of it) {server.text()}.")


if __name__ == "__main__":
    main()
