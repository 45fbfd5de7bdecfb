#!/usr/bin/env bash
# Installs what building and running the program needs, builds the program alone (no
# tests) in a build folder of its own, build-run/, and starts it through its launcher, as
# the desktop entry does: in the profile folder $XDG_DATA_HOME/vantor (by default
# ~/.local/share/vantor), with a starter profile there on first use. An up-to-date build
# starts at once; other build folders are left alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-run
bash "$top/scripts/setup.sh" run

if [[ ! -f $build/CMakeCache.txt ]]; then
    echo "Building Vantor in $build (the first time takes about half a minute)..."
    mkdir -p "$build"
    if ! cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >"$build/configure.log" 2>&1; then
        cat "$build/configure.log" >&2
        rm -f "$build/CMakeCache.txt" # so that the next run configures afresh
        exit 1
    fi
fi
if ! cmake --build "$build" --parallel "$(nproc)" >"$build/build.log" 2>&1; then
    tail -n 40 "$build/build.log" >&2
    echo "The build failed; the whole log is in $build/build.log" >&2
    exit 1
fi
exec "$build/app/vantor-launcher" "$@"
