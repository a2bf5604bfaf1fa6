#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a given time,
# all at once. An input that makes one fail is copied to fuzz/crashers/NAME/,
# where the unit tests of ./test replay it from then on.
#
#   fuzz/run.sh [SECONDS] [NAME...]     (default: 60 seconds, every harness)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(menuline rtf config questions rangeset url newsrc nntp mbox mime bellvar ftp imap smtp settings certs)

if ! command -v clang++ >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y clang
  else
    echo "fuzz/run.sh needs clang: sudo apt-get install clang" >&2
    exit 1
  fi
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DWINMORLO_FUZZ=ON -DWINMORLO_GUI=OFF >/dev/null
cmake --build build-fuzz -j 8 --target "${names[@]/#/fuzz_}"

failed=0
pids=()
for name in "${names[@]}"; do
  work=build-fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
  # Earlier crashers seed the run too, so a fault that came back shows at once.
  [ -d "fuzz/crashers/$name" ] && cp -n fuzz/crashers/"$name"/* "$work"/ 2>/dev/null || true
  ./build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" \
    >"build-fuzz/$name.log" 2>&1 &
  pids+=($!)
done

for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "$name: $runs inputs in ${seconds} s, no failure"
  else
    failed=1
    mkdir -p "fuzz/crashers/$name"
    for found in build-fuzz/artifacts/"$name"/*; do
      [ -e "$found" ] && cp "$found" "fuzz/crashers/$name/"
    done
    echo "$name: FAILED (log: build-fuzz/$name.log; inputs kept in fuzz/crashers/$name/)"
  fi
done
exit $failed
