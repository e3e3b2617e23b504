#!/usr/bin/env bash
# Builds the Windows programs and their tests on Debian with MinGW-w64 into build-windows/
# (or $BUILD_DIR) and runs the tests under Wine. Installs what it needs from Debian's
# packages when missing; safe to run again. ORV_SKIP_TESTS=1 builds without running them.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh cmake g++-mingw-w64-x86-64-posix googletest wine64 wine64-tools fonts-wine \
  libz-mingw-w64-dev libgcrypt-mingw-w64-dev firebird-dev

build=${BUILD_DIR:-build-windows}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=tools/windows-toolchain.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_LINUX_CONSOLE="$PWD/${LINUX_BUILD_DIR:-build}/console/ORV_RoveRurare_Console" >/dev/null

# Wine's prefix lives in the build folder. Its first start makes it, without asking
# anything (no Mono or Gecko installers) and within a bounded time; the wine server is
# kept running while the build discovers the tests and CTest runs them, and ended after.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  timeout 300 "$wine" wineboot -i >/dev/null 2>&1
  timeout 120 "$wineserver" -w
fi
# A server that is running already (an earlier run's, or one started by hand) is kept.
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first program started in the prefix starts Wine's own services, which would keep
# the output pipes of whatever started it open: they are started here, away from the
# build's and CTest's pipes.
timeout 120 "$wine" cmd /c exit 0 >/dev/null 2>&1 </dev/null

# The build must stay free of warnings, as the Linux build must.
log=$(mktemp)
cmake --build "$build" -j"$jobs" 2>&1 | tee "$log"
if grep -q 'warning:' "$log"; then
  echo "The Windows build produced warnings." >&2
  exit 1
fi
rm -f "$log"

# The programs import system DLLs only: the compiler's own libraries are linked in.
for exe in "$build"/*.exe "$build"/*/*.exe; do
  [ -e "$exe" ] || continue
  foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
    grep -viE '^(kernel32|user32|gdi32|comctl32|advapi32|shell32|ole32|ws2_32|mpr|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$exe imports DLLs that Windows does not ship: $foreign" >&2
    exit 1
  fi
done

if [ "${ORV_SKIP_TESTS:-0}" != 1 ]; then
  # The runs under Wine (tests/wine/) compare the Windows programs' logs and settings files
  # with the Linux programs' for the same case: the Linux build's console program and its
  # writer of the setup form's settings file are built first.
  linux_build=${LINUX_BUILD_DIR:-build}
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux_build" -j"$jobs" --target ORV_RoveRurare_Console orv_write_setup_settings
  cd "$build"
  # Now and then Wine fails to start a program at all (the case ends at once, with no
  # output); such a case gets one more start. A test that fails when it runs fails twice.
  ctest --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:2
fi
