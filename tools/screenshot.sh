#!/usr/bin/env bash
# Makes the pictures of the real setup window in docs/, each against the local Firebird
# server's sample database, so that the connection line and the user list are real:
#   docs/setup-window.png          the Linux window, from a virtual X screen of exactly
#                                  the window's size;
#   docs/setup-window-windows.png  the Win32 window under Wine, from a virtual X screen,
#                                  cut to the window.
#
#   tools/screenshot.sh [--linux-only | --windows-only]
#       as root. BUILD_DIR names the Linux build folder (default build), and
#       WINDOWS_BUILD_DIR the Windows one (default build-windows); when the Windows
#       programs are missing there, tools/build-windows.sh makes them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

take_linux=1
take_windows=1
case "${1:-}" in
  "") ;;
  --linux-only) take_windows=0 ;;
  --windows-only) take_linux=0 ;;
  *) echo "usage: $0 [--linux-only | --windows-only]" >&2; exit 2 ;;
esac

[ "$(id -u)" -eq 0 ] || { echo "screenshot: run as root (the setup program must run elevated)" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v xwdtopnm >/dev/null || tools/install-deps.sh
tools/firebird-up.sh

mkdir -p docs

# Starts an X server on a free display with one screen of size $1 (WxHxDEPTH) whose
# frame buffer is kept in the folder $2, and waits until it takes connections. Sets
# display and xvfb_pid.
start_screen() {
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 "$1" -fbdir "$2" -nocursor -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "screenshot: the virtual X screen $display did not start" >&2
  exit 1
}

# Waits until a window with the setup program's title is on display $1.
wait_for_window() {
  for _ in $(seq "${2:-100}"); do
    DISPLAY="$1" xwininfo -root -tree 2>/dev/null | grep -q 'ORV3 Scheduled Backup Setup' && return 0
    sleep 0.1
  done
  return 1
}

# The Linux window, from a screen of exactly its size. Runs in a subshell of its own,
# whose exit ends what it started.
linux_picture() (
  build=${BUILD_DIR:-build}
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target ORV_RezoravOvudedUzide >/dev/null
  program="$build/setup/ORV_RezoravOvudedUzide"

  work=$(mktemp -d)
  xvfb_pid=""
  window_pid=""
  cleanup() {
    [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
  }
  trap cleanup EXIT

  # The program folder with earlier choices, and a home with the application's own
  # connection settings.
  mkdir -p "$work/program" "$work/home/.config/Quintara, Inc." "$work/screen"
  cp "$program" "$work/program/"
  printf '[Console Backup]\r\nBackup Drive=/srv/backups/orv3\r\nBackup Naming Mode=Numbered\r\nBackup Limit=7\r\nBackup Time=02:00\r\nBackup DocMan=1\r\nBackup Notify Errors Only=1\r\nBackup Manager=JSMITH\r\n' \
    >"$work/program/ORV_ConsoleBackup.ini"
  printf '[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n' \
    >"$work/home/.config/Quintara, Inc./Valdane Version 3.conf"

  # A screen as large as the window's client area: the window is centred on it, and with
  # no window manager there is no frame, so the screen shows exactly the window.
  # The window may only start once the screen takes connections.
  start_screen 490x394x24 "$work/screen"

  env -u PKEXEC_UID -u SUDO_UID DISPLAY="$display" HOME="$work/home" QT_QPA_PLATFORM=xcb \
    "$work/program/ORV_RezoravOvudedUzide" >/dev/null 2>&1 &
  window_pid=$!
  wait_for_window "$display" || true
  # Discovery runs right after the window first shows; give it and the painting time.
  sleep 3

  xwdtopnm "$work/screen/Xvfb_screen0" 2>/dev/null | pnmtopng >"$root/docs/setup-window.png"
  echo "wrote docs/setup-window.png"
)

# The Win32 window under Wine, against the local server through the bridge fbclient.dll:
# the program folder as the install lays it out on drive C: of a Wine prefix of this
# run's own, the sample database's connection entries in the registry, where discovery
# reads them. The window runs in a Wine desktop as large as the screen, where Wine draws
# its frame and title bar as Windows does; the picture is the screen cut to the window. Runs in a subshell of its own, whose exit
# ends what it started.
windows_picture() (
  wbuild=${WINDOWS_BUILD_DIR:-build-windows}
  setup="$wbuild/ORV_RezoravOvudedUzide.exe"
  console="$wbuild/ORV_RoveRurare_Console.exe"
  bridge="$wbuild/tests/wine_fbclient"
  missing=""
  for file in "$setup" "$console" "$bridge/fbclient.dll" "$bridge/dlls/fbclient.dll.so" \
    "$wbuild/wine-prefix/system.reg"; do
    [ -f "$file" ] || missing="$missing $file"
  done
  if [ -n "$missing" ]; then
    echo "screenshot: missing$missing; making them with tools/build-windows.sh" >&2
    BUILD_DIR="$wbuild" ORV_SKIP_TESTS=1 tools/build-windows.sh
  fi
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver64

  work=$(mktemp -d /tmp/orv-screenshot.XXXXXX)
  xvfb_pid=""
  prefix=""
  cleanup() {
    if [ -n "$prefix" ]; then
      WINEPREFIX=$prefix timeout 60 "$wineserver" -k 2>/dev/null || true
      WINEPREFIX=$prefix timeout 60 "$wineserver" -w 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "$prefix" ] && rm -rf "$prefix"
    rm -rf "$work"
  }
  trap cleanup EXIT

  # A prefix of this run's own, copied from the build's, so that its Wine server starts
  # on the virtual screen and the build's prefix stays as it is.
  prefix=$(mktemp -d /tmp/orv-screenshot-prefix.XXXXXX)
  chmod 0755 "$prefix"
  cp -a "$wbuild/wine-prefix/drive_c" "$prefix/drive_c"
  cp -a "$wbuild/wine-prefix"/*.reg "$prefix/"
  mkdir "$prefix/dosdevices"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  ln -s / "$prefix/dosdevices/z:"
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    WINEDLLPATH="$(cd "$bridge/dlls" && pwd)"

  # The program folder with earlier choices, and the console program and fbclient.dll
  # beside the window.
  program="$prefix/drive_c/ORV3"
  mkdir -p "$program" "$work/screen"
  cp "$setup" "$console" "$program/"
  cp "$bridge/fbclient.dll" "$program/fbclient.dll"
  printf '[Console Backup]\r\nBackup Drive=C:\\ORV3 Backups\r\nBackup Naming Mode=Numbered\r\nBackup Limit=7\r\nBackup Time=02:00\r\nBackup DocMan=1\r\nBackup Notify Errors Only=1\r\nBackup Manager=JSMITH\r\n' \
    >"$program/ORV_ConsoleBackup.ini"
  mkdir -p "$prefix/drive_c/ORV3 Backups"

  start_screen 1024x768x24 "$work/screen"
  export DISPLAY=$display
  # Wine's own services first, away from this script's output.
  timeout 120 "$wine" cmd /c exit 0 >/dev/null 2>&1 </dev/null ||
    { echo "screenshot: Wine does not start in $prefix" >&2; exit 1; }
  registry_key='HKCU\Software\Quintara, Inc.\Valdane Version 3\Data Connection'
  for entry in Host=127.0.0.1 Alias=ORVAPP Port=3050; do
    timeout 60 "$wine" reg add "$registry_key" /v "${entry%%=*}" /t REG_SZ /d "${entry#*=}" \
      /f >/dev/null 2>&1 </dev/null ||
      { echo "screenshot: wine reg add $registry_key failed" >&2; exit 1; }
  done

  (cd "$program" && exec timeout 300 "$wine" explorer /desktop=ORV3,1024x768 'C:\ORV3\ORV_RezoravOvudedUzide.exe') \
    >"$work/setup.txt" 2>&1 </dev/null &
  # Ended with the Wine server at the end, not waited for.
  disown $!
  wait_for_window "$display" 600 ||
    { echo "screenshot: the Win32 window did not show: $(tail -n 20 "$work/setup.txt")" >&2; exit 1; }
  # Discovery runs right after the window first shows; give it and the painting time.
  sleep 4

  # The window's place on the screen, frame included.
  geometry=$(xwininfo -name 'ORV3 Scheduled Backup Setup')
  value() { sed -n "s/^ *$1: *\([0-9-]*\).*/\1/p" <<<"$geometry" | head -n 1; }
  left=$(value 'Absolute upper-left X')
  top=$(value 'Absolute upper-left Y')
  width=$(value Width)
  height=$(value Height)
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] ||
    { echo "screenshot: the Win32 window lies off the screen: $geometry" >&2; exit 1; }
  xwdtopnm "$work/screen/Xvfb_screen0" 2>/dev/null |
    pnmcut -left "$left" -top "$top" -width "$width" -height "$height" |
    pnmtopng >"$root/docs/setup-window-windows.png"
  echo "wrote docs/setup-window-windows.png (${width}x${height})"
)

[ "$take_linux" -eq 0 ] || linux_picture
[ "$take_windows" -eq 0 ] || windows_picture
