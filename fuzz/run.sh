#!/usr/bin/env bash
# Builds the profile fuzzer with clang and runs it for a bounded time from the seed corpus:
#   run.sh BUILD_DIR [SECONDS]
# New inputs it finds go to BUILD_DIR/corpus, never into the seeds; an input that breaks
# the property is kept as BUILD_DIR/crash-* and fails the run. Copy such an input into
# tests/reliability/fuzzFindings/ so the ordinary tests hold it from then on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
seconds=${2:-60}
cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >/dev/null
mkdir -p "$dir/corpus"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
corpora=("$dir/corpus" "$here/corpus")
findings=$here/../tests/reliability/fuzzFindings
[ -d "$findings" ] && corpora+=("$findings")
"$dir/fuzz_profileFormat" -max_total_time="$seconds" -timeout=10 \
    -dict="$here/profile.dict" -print_final_stats=1 -artifact_prefix="$dir/" "${corpora[@]}"
