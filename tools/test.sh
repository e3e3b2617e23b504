#!/usr/bin/env bash
# Makes a fresh Debian machine ready, builds everything without warnings and runs
# every test (unit tests, the tests against the local Firebird server, end-to-end runs),
# first of the Linux build, then of the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
if [ -x tools/firebird-up.sh ]; then
  tools/firebird-up.sh
fi

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The build must stay free of warnings: any warning fails the test run.
log=$(mktemp)
cmake --build "$build" -j"$(nproc)" 2>&1 | tee "$log"
if grep -q 'warning:' "$log"; then
  echo "The build produced warnings." >&2
  exit 1
fi
rm -f "$log"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 900)

tools/build-windows.sh
