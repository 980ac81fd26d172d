#!/usr/bin/env bash
# Builds the Debian package into build/deb/vendrel-creditcheck-import_VERSION_ARCH.deb.
# The source tree is copied to build/deb/src first (dpkg-buildpackage writes its results into
# the parent of the tree it builds, moved to build/deb afterwards); the copy keeps its build directory between calls, so a
# second build only compiles what changed.
#   usage: bash scripts/package.sh        prints the path of the .deb on its last line
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

version=$(dpkg-parsechangelog -S Version)
# The version the program reports (and writes into the protocol) is the package's version.
program_version=$(sed -n 's/.*kVerzeSluzby = "\(.*\)";.*/\1/p' service/worker/OdberatCreditCheckThread.h)
if [ "$version" != "$program_version" ]; then
  echo "package.sh: debian/changelog has $version, the program $program_version" >&2
  exit 1
fi

out=$ROOT/build/deb
src=$out/src/vendrel-creditcheck-import
mkdir -p "$src"
# The tree as it is, without build trees and git metadata; the copy's own build directory
# (obj-*) and debian/ outputs stay unless their sources changed.
(cd "$src" && find . -mindepth 1 -maxdepth 1 ! -name 'obj-*' ! -name debian -exec rm -rf {} +)
rm -rf "$src/debian"
tar -C "$ROOT" --exclude=./build --exclude='./build-*' --exclude=./.git --exclude='*.fdb' \
  -cf - . | tar -C "$src" -xf -

rm -f "$out"/vendrel-creditcheck-import[_-]* "$out"/src/vendrel-creditcheck-import[_-]*
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=${VENDREL_JOBS:-$(nproc)}" \
  dpkg-buildpackage -b -us -uc -nc >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
mv "$out"/src/vendrel-creditcheck-import[_-]*.* "$out"/
arch=$(dpkg --print-architecture)
deb=$out/vendrel-creditcheck-import_${version}_${arch}.deb
[ -f "$deb" ] || {
  echo "package.sh: $deb was not made" >&2
  exit 1
}
echo "$deb"
