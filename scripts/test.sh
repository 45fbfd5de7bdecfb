#!/usr/bin/env bash
# Sets up the machine (both package lists), builds the program twice (plain, with its
# benchmarks, and with AddressSanitizer and UndefinedBehaviorSanitizer), runs every test in
# both builds, then fuzzes the profile reader for a minute and the long-text field for
# four (random edits against a stock edit, beyond the fixed seeds of its test). Every step
# runs even when an earlier one failed, so that one run shows everything that is broken;
# the script fails when any step failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
failed=()

step() {
    local name=$1
    shift
    echo "=== $name"
    "$@" || failed+=("$name")
}

run_tests() {
    ctest --test-dir "$1" --output-on-failure --no-tests=error --parallel "$jobs" --timeout 600 "${@:2}"
}

# No recovery: the first finding ends the test with its report. The one leak known in
# Debian's libdbus, which the program meets on a real display, is suppressed for every test
# (tests/desktop/lsan.supp says why). Benchmarks, if any are registered, measure nothing
# worth knowing in a sanitized build.
run_sanitized_tests() (
    export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$top/tests/desktop/lsan.supp:print_suppressions=0
    run_tests "$top/build-asan" --label-exclude bench
)

bash "$top/scripts/setup.sh" run test || exit 1

step "build" bash "$top/scripts/build.sh" "$top/build" -DVANTOR_BENCHMARKS=ON
step "tests" run_tests "$top/build"

step "sanitized build" bash "$top/scripts/build.sh" "$top/build-asan" -DVANTOR_SANITIZE=ON
step "sanitized tests" run_sanitized_tests

step "fuzzing" bash "$top/fuzz/run.sh" "$top/build-fuzz" 60
step "fuzzing: long texts" env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 VANTOR_DIFFERENTIAL_SECONDS=240 \
    QTEST_FUNCTION_TIMEOUT=1800000 "$top/build/tests/ui/longTextDifferentialTest"

if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "All steps passed."
