#!/usr/bin/env bash
# package.sh [BUILD_DIR [OUT_DIR]]: builds the program alone with Debian's hardening flags,
# as dpkg-buildflags gives them (bindnow, fortify, stack protector, PIE, ...), and makes the
# Debian package from that build: OUT_DIR/vantor_VERSION-RELEASE_ARCH.deb. By default in
# build-package/ and build-package/package/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-package}
out=${2:-$build/package}

# Read from the source folder, so the prefix map it adds makes the paths in the binary
# relative to the sources.
flag() { (cd "$top" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DVANTOR_COMPILE_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
    -DVANTOR_LINK_FLAGS="$(flag LDFLAGS)" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >"$build/build.log" 2>&1 ||
    { tail -n 40 "$build/build.log" >&2; exit 1; }
# A package of an earlier version must not stand beside the new one.
rm -f "$out"/vantor_*.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
ls "$out"/vantor_*.deb
