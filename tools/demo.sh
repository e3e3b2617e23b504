#!/usr/bin/env bash
# One real unattended backup on this machine, start to finish.
#
# Installs what is missing, builds the console program, starts the local Firebird server
# with the sample database (tools/firebird-up.sh), puts the program into a program folder
# laid out as the install lays it out, writes its settings for the sample database and a
# destination folder, fills the sample document folder with a few files, runs the program
# once as the scheduler would (from another current directory) and shows the archive and
# the log.
# Safe to run again; each run adds one dated archive. Run as root on Debian.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every folder above the program folder must be root's and writable by nobody else, as
# /var/lib is (and the sticky /var/tmp is not).
readonly DEMO=/var/lib/orv3-demo
readonly PROGRAM=$DEMO/program       # the program, its settings and the server's backup folder
readonly BACKUPS=$DEMO/backups       # the destination folder ("Backup Drive")
readonly WORK=$DEMO/work             # the current directory of the run: working archive, log
readonly DATA_FILE=/var/lib/firebird/3.0/data/orvapp.fdb
readonly DOCMAN=$(dirname "$DATA_FILE")/DOCMAN

[ "$(id -u)" -eq 0 ] || { echo "demo: run as root" >&2; exit 1; }

step() { printf '\n=== %s\n' "$*"; }

step "Packages"
tools/install-deps.sh

step "Build"
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ORV_RoveRurare_Console -j"$(nproc)" >/dev/null
echo "built $build/console/ORV_RoveRurare_Console"

step "Firebird server and sample database"
tools/firebird-up.sh

step "Program folder, settings and destination"
# The program folder is root's alone, as the install makes it; the run makes the folder
# "backup" inside, where the server writes the backup file as the user "firebird".
install -d -m 0755 "$DEMO"
install -d -m 0755 -o root -g root "$PROGRAM"
install -d -m 0755 "$BACKUPS" "$WORK"
install -m 0700 "$build/console/ORV_RoveRurare_Console" "$PROGRAM/"
rm -f "$PROGRAM/ORVBackup.fbk"  # left by demos of the earlier layout
printf '%s\r\n' \
  '[Console Backup]' \
  'Host=127.0.0.1' \
  'Alias=ORVAPP' \
  "Data Path=$DATA_FILE" \
  'ClientLibrary=libfbclient.so.2' \
  'Port=3050' \
  "Backup Drive=$BACKUPS" \
  'Backup Naming Mode=Dated' \
  'Backup Limit=7' \
  'Backup DocMan=1' \
  'Backup Manager=ADMIN' \
  'Backup Notify Errors Only=0' \
  'Backup Time=02:00' >"$PROGRAM/ORV_ConsoleBackup.ini"
chmod 0600 "$PROGRAM/ORV_ConsoleBackup.ini"
echo "program:     $PROGRAM/ORV_RoveRurare_Console"
echo "settings:    $PROGRAM/ORV_ConsoleBackup.ini"
echo "destination: $BACKUPS"

step "Sample documents in $DOCMAN"
install -d -m 0755 "$DOCMAN/Letters/2024" "$DOCMAN/Scans/Empty"
printf 'Dear Maria,\r\nplease find the offer attached.\r\n' >"$DOCMAN/Letters/2024/Offer to Maria Brown.txt"
printf 'Résumé of Renée Côté\r\n' >"$DOCMAN/Letters/Résumé Renée.txt"
printf '[Index]\r\nLetters=2\r\n' >"$DOCMAN/.index"
seq 1 20000 | sed 's/^/Quarterly report line /' >"$DOCMAN/Quarterly report.txt"
find "$DOCMAN" | sort | sed "s|^$DOCMAN|  DOCMAN|"

step "One unattended run (the program counts down 14 seconds before it ends)"
(cd "$WORK" && LC_ALL=C "$PROGRAM/ORV_RoveRurare_Console" </dev/null) | tr -d '\r'
echo

step "Result"
archive=$(ls -t "$BACKUPS"/ORV3BAK_*.ZIP 2>/dev/null | head -n 1 || true)
echo "log:     $WORK/ORV_Backup.log"
echo "archive: ${archive:-none}"
echo
echo "--- $WORK/ORV_Backup.log"
tr -d '\r' <"$WORK/ORV_Backup.log"
echo "---"
if [ -z "$archive" ]; then
  echo "demo: the run left no archive in $BACKUPS; the log above says why" >&2
  exit 1
fi
echo
unzip -l "$archive"
