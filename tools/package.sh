#!/usr/bin/env bash
# Makes the Debian package of the game: a build of its own in build/package (no tests; the system's
# Liberation fonts, which the package depends on, instead of copies of them), installed by CPack
# under /usr. Prints the path of the .deb it wrote, kestrin_<version>_<architecture>.deb.
# JOBS sets how many compilers run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TESTS=OFF \
    -DKESTRIN_SANITIZE=OFF -DKESTRIN_FUZZ=OFF -DKESTRIN_INSTALL_FONTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/kestrin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/kestrin_*.deb
