#!/usr/bin/env bash
# Makes docs/setup-window.png: a picture of the real setup window, taken from a virtual
# X screen of exactly the window's size. The window runs against the local Firebird
# server's sample database, so its connection line and user list are real.
#
#   tools/screenshot.sh            (as root; BUILD_DIR names the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

[ "$(id -u)" -eq 0 ] || { echo "screenshot: run as root (the setup program must run elevated)" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v xwdtopnm >/dev/null || tools/install-deps.sh
tools/firebird-up.sh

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
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 490x394x24 -fbdir "$work/screen" -nocursor -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
# The window may only start once the screen takes connections.
for _ in $(seq 100); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

env -u PKEXEC_UID -u SUDO_UID DISPLAY="$display" HOME="$work/home" QT_QPA_PLATFORM=xcb \
  "$work/program/ORV_RezoravOvudedUzide" >/dev/null 2>&1 &
window_pid=$!
for _ in $(seq 100); do
  DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q 'ORV3 Scheduled Backup Setup' && break
  sleep 0.1
done
# Discovery runs right after the window first shows; give it and the painting time.
sleep 3

mkdir -p docs
xwdtopnm "$work/screen/Xvfb_screen0" 2>/dev/null | pnmtopng >"$root/docs/setup-window.png"
echo "wrote docs/setup-window.png"
