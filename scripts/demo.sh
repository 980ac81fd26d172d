#!/usr/bin/env bash
# The main job's demo. Installs what is missing and builds; the import-run work turns this
# into the full demo on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
build/release/service/vendrel-creditcheck-import
