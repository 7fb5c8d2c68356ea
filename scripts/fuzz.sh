#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 600 s),
# all at once. Findings land in fuzz-out/<target>/. Not part of the tests.
#   ./scripts/fuzz.sh [seconds]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
seconds=${1:-600}

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
build="$ZELM_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ZELM_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELM_FUZZ=ON -DBUILD_TESTING=OFF
targets=(fuzz_templatetext fuzz_entryfile fuzz_bookmarks fuzz_browserfiles fuzz_checkcache
    fuzz_checkanswer fuzz_icon)
cmake --build "$build" --target "${targets[@]}"

pids=()
for target in "${targets[@]}"; do
    out="$ZELM_ROOT/fuzz-out/$target"
    mkdir -p "$out/corpus"
    (cd "$out" && "$build/fuzz/$target" corpus -max_total_time="$seconds" -max_len=4096 \
        -print_final_stats=1 > log.txt 2>&1; echo "exit $?" >> log.txt) &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
    echo "== $target"
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|exit)|ERROR|crash-" \
        "$ZELM_ROOT/fuzz-out/$target/log.txt" || true
done
exit $status
