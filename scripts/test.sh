#!/usr/bin/env bash
# The project's test command: installs what is missing, starts the Firebird server, builds and
# runs every test and the Debian package's test, then the sanitizer builds (address + undefined
# for all tests, thread for the worker and host tests) and the fuzz targets over their corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

scripts/install-deps.sh
scripts/firebird-server.sh start
export VENDREL_FB_HOST=localhost
export VENDREL_FB_USER=SYSDBA
VENDREL_FB_PASSWORD=$(scripts/firebird-server.sh password)
export VENDREL_FB_PASSWORD

step() { printf '\n=== %s ===\n' "$*"; }

step "formatting (clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

step "release build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS"
step "tests"
ctest --test-dir build/release --output-on-failure -j "$JOBS"

step "Debian package: build, lintian, install, run as its user, rotate, upgrade, purge"
bash scripts/package-test.sh

step "address + undefined behaviour sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# use_tls=0: GCC 12's leak checker now and then crashes at exit while scanning the dynamic
# thread-local blocks of the Firebird libraries loaded with dlopen ("Tracer caught signal 11");
# leaving TLS out of the roots only adds reports of memory reached from TLS alone (lsan.supp).
export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0:use_tls=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$JOBS" -LE soak
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

step "thread sanitizer build (worker and host)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$JOBS"
# tsan.supp: a lock order inside the embedded Firebird engine, not the service's own.
TSAN_OPTIONS=halt_on_error=1:suppressions=$ROOT/scripts/tsan.supp \
  ctest --test-dir build/tsan --output-on-failure -L tsan -j "$JOBS"

step "fuzz targets (${FUZZ_SECONDS}s each)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS"
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name"
  "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=1 "$work" \
    2>&1 | tail -n 3
  rm -rf "$work"
done

step "all tests passed"
