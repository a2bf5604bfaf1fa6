#!/usr/bin/env python3
"""Times a 256 MB binary from vsftpd on loopback as a user fetches it:
`winmorlo --tty` opening the site with the ftp command, choosing the file and
saving it, beside `curl` and `lftp -c get` on the same server, all in passive
mode, and a tree of 2,000 small files saved whole beside `lftp -c mirror`.
Paired runs (ours, curl, lftp, ours, curl, lftp ...); prints the median
times, the ratios and the peak memory of each. Run by hand, as root (it
installs and starts vsftpd); see README.md."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent / "tests" / "realpeers"))
from ftp_peers import Session, Vsftpd, freeport, needvsftpd  # noqa: E402,F401

import democampus  # noqa: E402  (ftp_peers put scripts/ on the path)

GOAL = 1.0
TREEGOAL = 1.50


def timed(argv, cwd, stdin=None):
    """Wall time in seconds and peak memory in MB of one command; fails loudly."""
    start = time.monotonic()
    process = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if stdin:
        process.stdin.write(stdin)
        process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    took = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{argv[0]} ended with status {process.returncode}")
    return took, usage.ru_maxrss / 1024


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else HERE.parent / "build-test" / "app" / "winmorlo")
    if not os.access(binary, os.X_OK):
        print(f"no winmorlo at {binary} (build first, or pass its path)")
        return 2
    for tool in ("curl", "lftp"):
        if not shutil.which(tool):
            print(f"{tool} is needed: apt-get install {tool}")
            return 2
    needvsftpd()
    megabytes = int(os.environ.get("BENCH_MEGABYTES", "256"))
    runs = int(os.environ.get("BENCH_RUNS", "5"))

    work = Path(tempfile.mkdtemp(prefix="wmftpbench"))
    work.chmod(0o755)
    try:
        root = work / "root"
        root.mkdir()
        big = root / "big.zip"
        with open(big, "wb") as out:
            for _ in range(megabytes):
                out.write(os.urandom(1024 * 1024))
        big.chmod(0o644)
        # A second entry, so the site's root stays a menu to choose from.
        (root / "README").write_text("One big file to fetch.\n")
        (root / "README").chmod(0o644)
        # A tree of 2,000 small files in 20 directories, fetched whole.
        tree = root / "tree"
        for d in range(20):
            sub = tree / f"dir{d:02}"
            sub.mkdir(parents=True)
            sub.chmod(0o755)
            for f in range(100):
                (sub / f"file{f:03}.bin").write_bytes(os.urandom(2048))
                (sub / f"file{f:03}.bin").chmod(0o644)
        tree.chmod(0o755)
        with Vsftpd(work, root, protocol=False) as server:
            url = f"ftp://{server.site}/big.zip"
            others = {
                "curl": ["curl", "-s", "-o", "big.zip", url],
                "lftp": ["lftp", "-c", f"set ftp:passive-mode yes; get {url} -o big.zip"],
            }
            ours, theirs = [], {name: [] for name in others}
            ourtree, mirrors = [], []
            for run in range(runs):
                place = work / f"ours{run}"
                closed = freeport()
                democampus.write_workdir(place, {"gopher": closed, "account": closed})
                script = f"public\nftp {server.site}\n2\nsave\nbig.zip\n".encode()
                ours.append(timed([binary, "--tty"], place, script))
                if not filecmp(place / "big.zip", big):
                    print("WinMorlo's copy differs from the file served")
                    return 1
                shutil.rmtree(place)
                for name, argv in others.items():
                    place = work / f"{name}{run}"
                    place.mkdir()
                    theirs[name].append(timed(argv, place))
                    if not filecmp(place / "big.zip", big):
                        print(f"{name}'s copy differs from the file served")
                        return 1
                    shutil.rmtree(place)

                # The tree: its row is the third (README, big.zip, tree).
                place = work / f"ourtree{run}"
                democampus.write_workdir(place, {"gopher": closed, "account": closed})
                script = f"public\nftp {server.site}\n.\n.\nsave\n\n".encode()
                ourtree.append(timed([binary, "--tty"], place, script))
                if subprocess.run(["diff", "-rq", str(place / "tree"), str(tree)]).returncode != 0:
                    print("WinMorlo's tree differs from the one served")
                    return 1
                shutil.rmtree(place)
                place = work / f"lftptree{run}"
                place.mkdir()
                mirrors.append(timed(["lftp", "-c", f"mirror ftp://{server.site}/tree tree"], place))
                if subprocess.run(["diff", "-rq", str(place / "tree"), str(tree)]).returncode != 0:
                    print("lftp's tree differs from the one served")
                    return 1
                shutil.rmtree(place)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    ours_time = statistics.median(t for t, _ in ours)
    print(f"{megabytes} MB binary from vsftpd in passive mode, chosen and saved ({runs} paired runs, medians):")
    print(f"  winmorlo --tty {ours_time:.3f}s, peak {max(m for _, m in ours):.0f} MB")
    met = True
    for name, times in theirs.items():
        ratio = statistics.median(a[0] / b[0] for a, b in zip(ours, times))
        print(f"  {name} {statistics.median(t for t, _ in times):.3f}s, peak {max(m for _, m in times):.0f} MB,"
              f" ratio {ratio:.2f}")
        met = met and ratio <= GOAL
    print(f"  goal: at most {GOAL:.2f} times curl and lftp")
    treeratio = statistics.median(a[0] / b[0] for a, b in zip(ourtree, mirrors))
    print(f"A tree of 2,000 files of 2 KB, saved whole: winmorlo {statistics.median(t for t, _ in ourtree):.3f}s,"
          f" lftp -c mirror {statistics.median(t for t, _ in mirrors):.3f}s, ratio {treeratio:.2f}"
          f" (goal: at most {TREEGOAL:.2f})")
    return 0 if met and treeratio <= TREEGOAL else 1


def filecmp(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            p, q = x.read(1 << 20), y.read(1 << 20)
            if p != q:
                return False
            if not p:
                return True


if __name__ == "__main__":
    sys.exit(main())
