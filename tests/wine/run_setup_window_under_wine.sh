#!/usr/bin/env bash
# The Windows setup window under Wine on a virtual X display, against the real local
# server through the bridge: a program folder on drive C: with the setup program, the
# console program and the placeholder fbclient.dll; the sample database's connection
# entries in the registry, where discovery reads them. The probe (setup_window_probe.exe)
# checks the window's client area and its controls' places, reports the connection line
# and the listed users, which are checked here against the sample database, then fills
# the form and clicks Save. The settings file the window wrote must equal, byte for
# byte, the one the form writes on Linux for the same inputs (orv_write_setup_settings).
#
#   run_setup_window_under_wine.sh SETUP_EXE CONSOLE_EXE PROBE_EXE BRIDGE_DLL_DIR
#                                  PLACEHOLDER_DLL WINE WINEPREFIX LINUX_SETTINGS_WRITER
#
# Wine programs are started from here, never the other way round.
set -euo pipefail
[ $# -eq 8 ] || {
  echo "usage: $0 SETUP_EXE CONSOLE_EXE PROBE_EXE BRIDGE_DLL_DIR PLACEHOLDER_DLL WINE" \
    "WINEPREFIX LINUX_SETTINGS_WRITER" >&2
  exit 2
}
setup=$1
console=$2
probe=$3
dll_dir=$4
placeholder=$5
wine=$6
writer=$8
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/wine_fbclient/wine_fbclient_env.sh"
use_wine_prefix "$7" "$dll_dir"
for file in "$setup" "$console" "$probe" "$placeholder"; do
  [ -f "$file" ] || fail "no $file"
done
[ -x "$writer" ] || fail "no Linux settings writer $writer (the Linux build makes it)"

# The sample database under the alias ORVAPP, and what the window must find in it.
timeout 120 "$root/tools/firebird-up.sh" >/dev/null
sample=$(isql_sysdba ORVAPP <<'SQL'
SET LIST ON;
SELECT MON$DATABASE_NAME AS DATABASE_PATH FROM MON$DATABASE;
SELECT PK_PRODUCERS AS LISTED FROM PRODUCERS WHERE REMOTE_WORKER <> 'Y';
SQL
)
database_path=$(sed -n 's/^DATABASE_PATH  *//p' <<<"$sample" | sed 's/ *$//')
expected_users=$(sed -n 's/^LISTED  *//p' <<<"$sample" | sed 's/ *$//' | sort)
[ -n "$database_path" ] || fail "the sample database did not answer: $sample"
[ "$(wc -l <<<"$expected_users")" -ge 2 ] || fail "the sample database lists fewer than two users"

registry_key='HKCU\Software\Quintara, Inc.\Valdane Version 3\Data Connection'
work=$(mktemp -d /tmp/orv-setup-window.XXXXXX)
prefix=""
cleanup() {
  if [ -n "$prefix" ]; then
    WINEPREFIX=$prefix timeout 60 /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    rm -rf "$prefix"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A prefix of this run's own, whose Wine server starts on the virtual display (a server
# that other runs started without a display would give the window no desktop): the
# shared prefix's files linked, not copied, and its registry copied.
prefix=$(mktemp -d /tmp/orv-setup-window-prefix.XXXXXX)
chmod 0755 "$prefix"
cp -al "$WINEPREFIX/drive_c" "$prefix/drive_c"
cp -a "$WINEPREFIX"/*.reg "$prefix/"
mkdir "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
export WINEPREFIX=$prefix

# The program folder as the install lays it out, on drive C: of the prefix, where only
# its owner may write; the destination folder beside it.
program=$(mktemp -d "$WINEPREFIX/drive_c/ORV3-XXXXXX")
chmod 0755 "$program"
program_windows="C:\\$(basename "$program")"
cp "$setup" "$console" "$program/"
cp "$placeholder" "$program/fbclient.dll"
destination=$(mktemp -d "$WINEPREFIX/drive_c/ORV3-destination-XXXXXX")
chmod 0755 "$destination"
destination_windows="C:\\$(basename "$destination")"
setup_windows="$program_windows\\$(basename "$setup")"

# What the probe does to the form.
limit=5
time=03:15

# On one virtual display: Wine's own services (away from the output pipes), the sample
# database's connection entries where discovery reads them, the window and the probe;
# the window is waited for once the probe has closed it.
export setup_windows probe wine destination_windows limit time work registry_key
start=$(date +%s%N)
status=0
timeout 400 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  timeout 120 "$wine" cmd /c exit 0 >/dev/null 2>&1 </dev/null || exit 3
  for entry in Host=127.0.0.1 Alias=ORVAPP Port=3050; do
    timeout 60 "$wine" reg add "$registry_key" /v "${entry%%=*}" /t REG_SZ /d "${entry#*=}" \
      /f >/dev/null 2>&1 </dev/null || exit 4
  done
  timeout 240 "$wine" "$setup_windows" >"$work/setup.txt" 2>&1 </dev/null &
  window=$!
  probe_status=0
  timeout 120 "$wine" "$probe" "$destination_windows" "$limit" "$time" \
    >"$work/probe.txt" 2>"$work/probe_errors.txt" </dev/null || probe_status=$?
  window_status=0
  wait "$window" || window_status=$?
  echo "$window_status" >"$work/window_status.txt"
  exit "$probe_status"
' || status=$?
echo "The window and the probe took $((($(date +%s%N) - start) / 1000000)) ms."
echo "--- the probe's report"
tr -d '\r' <"$work/probe.txt"
tr -d '\r' <"$work/probe_errors.txt" >&2
[ "$status" -ne 3 ] || fail "Wine did not start on the virtual display"
[ "$status" -ne 4 ] || fail "wine reg add $registry_key failed"
[ "$status" -eq 0 ] || fail "the probe exited with $status"
[ "$(cat "$work/window_status.txt")" -eq 0 ] ||
  fail "the setup program exited with $(cat "$work/window_status.txt"): $(tail -n 20 "$work/setup.txt")"

reported() {
  tr -d '\r' <"$work/probe.txt" | sed -n "s/^$1=//p"
}
[ "$(reported controls_checked)" = 20 ] || fail "the probe checked $(reported controls_checked) controls"
[ "$(reported connection)" = "Backing up: 127.0.0.1  (alias: ORVAPP)" ] ||
  fail "the connection line reads: $(reported connection)"
listed=$(reported users | tr '|' '\n' | sort)
[ "$listed" = "$expected_users" ] ||
  fail "the window lists $(reported users | tr '|' ' '), the sample database $(echo $expected_users)"
first_user=$(reported users | cut -d'|' -f1)
[ "$(reported preselected)" = "$first_user" ] ||
  fail "preselected: $(reported preselected), not the first user $first_user"
[ -z "$(reported status_shown)" ] || fail "before the save the status line reads: $(reported status_shown)"
manager=$(reported users | cut -d'|' -f2)
[ "$(reported manager)" = "$manager" ] || fail "the chosen manager reads $(reported manager)"

# The save: the settings are written in any case; the daily task may not be registered
# under Wine, and the status line then says why after "Settings saved". The console
# program lies beside the window, so the model must get as far as the daily task.
saved_status=$(reported status)
case "$saved_status" in
  "Done. Scheduled backup will run daily at $time.")
    echo "The daily task was registered." ;;
  "Settings saved, but scheduling failed: Could not find"*)
    fail "the console program beside the window was not found: $saved_status" ;;
  "Settings saved, but scheduling failed: "?*)
    echo "The daily task was not registered under Wine: $saved_status" ;;
  *) fail "after Save the status line reads: $saved_status" ;;
esac

# The file the window wrote, against the Linux form's for the same inputs.
written=$program/ORV_ConsoleBackup.ini
[ -f "$written" ] || fail "no settings file in $program"
mkdir "$work/linux"
"$writer" "$work/linux" 127.0.0.1 3050 ORVAPP "$program_windows\\fbclient.dll" "$database_path" \
  "$destination_windows" 1 Dated "$limit" "$manager" 0 "$time" ||
  fail "the Linux settings writer failed"
echo "--- ORV_ConsoleBackup.ini as the window wrote it"
tr -d '\r' <"$written"
cmp "$written" "$work/linux/ORV_ConsoleBackup.ini" ||
  fail "the window's settings file differs from the Linux form's: $(diff <(tr -d '\r' <"$written") <(tr -d '\r' <"$work/linux/ORV_ConsoleBackup.ini") || true)"
echo "The setup window under Wine passed."
