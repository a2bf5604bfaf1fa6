#!/usr/bin/env bash
# Times WinMorlo's own Gopher fetch (gopherfetch) against curl and lynx on the
# same loopback server and prints the ratios. Run by hand; see README.md.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fetch=$(readlink -f "${1:-$here/../build-test/bench/gopherfetch}")
[ -x "$fetch" ] || { echo "no gopherfetch at $fetch (build first, or pass its path)"; exit 2; }
for tool in curl lynx python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed: apt-get install $tool"; exit 2; }
done
megabytes=${BENCH_MEGABYTES:-256}
menulines=${BENCH_MENU_LINES:-20000}
runs=${BENCH_RUNS:-3}

work=$(mktemp -d /tmp/wmbenchXXXXXX)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir -p "$work/files" "$work/run"
head -c $((megabytes * 1048576)) /dev/urandom > "$work/files/big.bin"
coproc SERVER { exec python3 "$here/benchserver.py" "$work/files" "$menulines"; }
server_pid=$SERVER_PID
read -r port <&"${SERVER[0]}"
cd "$work/run"

# The best wall time of $runs runs of a command, in seconds.
best() {
    local best_time= t0 t1 t
    for _ in $(seq "$runs"); do
        t0=$(date +%s.%N)
        "$@" >/dev/null
        t1=$(date +%s.%N)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
        if [ -z "$best_time" ] || awk -v t="$t" -v b="$best_time" 'BEGIN { exit !(t < b) }'; then best_time=$t; fi
    done
    printf '%.3f' "$best_time"
}

ours_bin=$(best "$fetch" --quiet --out ours.bin 9 127.0.0.1 "$port" /big.bin)
cmp -s ours.bin "$work/files/big.bin" || { echo "gopherfetch's copy differs from the file served"; exit 1; }
curl_bin=$(best curl -s -o curl.bin "gopher://127.0.0.1:$port/9/big.bin")
cmp -s curl.bin "$work/files/big.bin" || { echo "curl's copy differs from the file served"; exit 1; }
rm -f ours.bin curl.bin

ours_menu=$(best "$fetch" 1 127.0.0.1 "$port" /menu)
rows=$("$fetch" 1 127.0.0.1 "$port" /menu | grep -c "Item number" || true)
[ "$rows" -eq "$menulines" ] || { echo "gopherfetch showed $rows rows of $menulines"; exit 1; }
lynx_menu=$(best lynx -dump "gopher://127.0.0.1:$port/1/menu")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "binary document, $megabytes MB:"
echo "  gopherfetch ${ours_bin}s  curl ${curl_bin}s  ratio $(ratio "$ours_bin" "$curl_bin") (target: at most 1.10)"
echo "menu of $menulines lines, fetched and shown:"
echo "  gopherfetch ${ours_menu}s  lynx -dump ${lynx_menu}s  ratio $(ratio "$ours_menu" "$lynx_menu") (target: below 1.00)"
