#!/usr/bin/env bash
# Times WinMorlo's listing of a big mailbox as the inbox (maillist) against
# `grep -c '^From '` of the same file, in paired runs, and prints the median
# ratio and the heap held per message. Run by hand; see README.md.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$(readlink -f "${1:-$here/../build-test/bench/maillist}")
[ -x "$list" ] || { echo "no maillist at $list (build first, or pass its path)"; exit 2; }
messages=${BENCH_MESSAGES:-100000}
runs=${BENCH_RUNS:-5}
# The share of messages (in percent) whose sender and subject come in RFC 2047
# encoded words, as much of today's mail does; the rows decode them.
encoded=${BENCH_ENCODED:-25}

work=$(mktemp -d /tmp/wmmailbenchXXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# Messages of a few KB: a dozen header lines, then 40 to 60 body lines.
python3 - "$work/bench" "$messages" "$encoded" <<'PY'
import random, sys
path, count, encoded = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(1993)
words = "the library opens at nine and closes late during term with study rooms for groups".split()
with open(path, "w") as out:
    for n in range(count):
        sender = f"user{rnd.randrange(5000)}@campus.edu"
        name, subject = f"Person {n}", f"Message number {n} about {rnd.choice(words)}"
        if rnd.randrange(100) < encoded:
            name = f"=?UTF-8?Q?Pers=C3=B6n_{n}?="
            subject = f"=?UTF-8?B?TWVzc2FnZSBuw7ptZXJv?= {n} =?ISO-8859-1?Q?=FCber_{rnd.choice(words)}?="
        out.write(f"From {sender} Wed Mar  3 14:07:09 1993\n"
                  f"Return-Path: <{sender}>\nReceived: from mail.campus.edu by campus.edu; Wed, 3 Mar 1993\n"
                  f"Date: Wed, 3 Mar 1993 14:07:09 -0500\nFrom: {name} <{sender}>\n"
                  f"To: bench@campus.edu\nSubject: {subject}\n"
                  f"Message-Id: <{n}.{rnd.randrange(10**9)}@campus.edu>\nStatus: RO\n\n")
        for _ in range(rnd.randrange(40, 61)):
            out.write(" ".join(rnd.choice(words) for _ in range(10)) + "\n")
        out.write("\n")
PY
size=$(stat -c %s "$work/bench")

seconds() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >"$work/out"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

cat "$work/bench" >/dev/null
ratios=()
for _ in $(seq "$runs"); do
    ours=$(seconds "$list" "$work/bench")
    grep_time=$(seconds grep -c '^From ' "$work/bench")
    ratios+=("$(awk -v a="$ours" -v b="$grep_time" 'BEGIN { printf "%.3f", a / b }')")
    echo "  maillist ${ours}s  grep ${grep_time}s"
done
"$list" "$work/bench" >"$work/out"
read -r listed _ heap _ <"$work/out"
[ "$listed" -eq "$messages" ] || { echo "maillist listed $listed messages of $messages"; exit 1; }
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }')
echo "inbox of $messages messages, $((size / 1048576)) MB:"
echo "  median ratio to grep -c $median (target: at most 2.00); heap per message $heap bytes (target: at most 400)"
