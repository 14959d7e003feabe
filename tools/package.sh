#!/usr/bin/env bash
# Makes the Debian package of the game: a build of its own in build/package (no tests; the system's
# Liberation fonts, which the package depends on, instead of copies of them), installed by CPack
# under /usr. When lintian is installed it checks the package, whose every finding is shown, and
# an error fails the script. Prints the path of the .deb it wrote,
# kestrin_<version>-<revision>_<architecture>.deb, last.
# JOBS sets how many compilers run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=build/package
# The program reads files and network messages it cannot trust: it is built with the hardening
# every Debian package gets (stack protector, checked string functions, relocations bound and
# made read-only at start), as dpkg-buildflags gives it.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TESTS=OFF \
    -DKESTRIN_SANITIZE=OFF -DKESTRIN_FUZZ=OFF -DKESTRIN_INSTALL_FONTS=OFF \
    -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/kestrin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$PWD/$build"/kestrin_*.deb)
if command -v lintian >/dev/null; then
  echo "lintian $deb:" >&2
  # Informational notes are shown too; only an error fails.
  lintian --display-info --fail-on error "$deb" >&2
  echo "lintian found no error." >&2
else
  echo "lintian is not installed: the package was not checked." >&2
fi
echo "$deb"
