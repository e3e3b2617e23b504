#!/usr/bin/env bash
# A complete run of the Windows console program under Wine against the real local server,
# through the bridge: a program folder with the program, the placeholder fbclient.dll and
# a settings file, the database and its documents (non-ASCII names among them) named by
# drive paths, the destination on a drive letter of its own mapped to a Linux folder. The
# run is started from another folder, as the scheduler starts it, and checked from Linux:
# "Normal Program Termination." ends its log; the archive passes unzip -t, 7z t and
# Python's zipfile with the expected names and contents; its ORVBackup.fbk restores with
# gbak -c and holds the sample rows; the notice row is in the database. Given the
# restore program too, it is run from the same program folder under Wine on the archive:
# the new database it makes holds the sample rows, and its documents are the originals.
#
#   run_console_under_wine.sh CONSOLE_EXE BRIDGE_DLL_DIR PLACEHOLDER_DLL WINE WINEPREFIX
#                             [RESTORE_EXE]
#
# Wine programs are started from here, never the other way round.
set -euo pipefail
[ $# -eq 5 ] || [ $# -eq 6 ] || {
  echo "usage: $0 CONSOLE_EXE BRIDGE_DLL_DIR PLACEHOLDER_DLL WINE WINEPREFIX [RESTORE_EXE]" >&2
  exit 2
}
restore_exe=${6:-}
console=$1
dll_dir=$2
placeholder=$3
wine=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/wine_fbclient_env.sh"
use_wine_prefix "$5" "$dll_dir"
[ -f "$console" ] || fail "no console program $console"

work=$(make_server_folder)
drive=""
program=""
cleanup() {
  drop_database "$work/restored.fdb"
  drop_database "$work/wine-restored.fdb"
  drop_database "$work/data/app.fdb"
  [ -z "$drive" ] || rm -f "$WINEPREFIX/dosdevices/$drive"
  [ -z "$program" ] || rm -rf "$program"
  rm -rf "$work"
}
trap cleanup EXIT

# The database and its documents, beside it in DOCMAN as the application keeps them.
mkdir -m 0755 "$work/data"
chown firebird:firebird "$work/data"
timeout 120 "$root/tools/firebird-up.sh" --create-db "$work/data/app.fdb" full >/dev/null
documents=$work/data/DOCMAN
mkdir -p "$documents/Letters/2024" "$documents/Grüße" "$documents/Scans/Empty"
printf 'accented' >"$documents/Résumé é.txt"
printf 'Dear Maria,\r\n' >"$documents/Letters/2024/offer.txt"
printf 'Übersicht über alle Grüße' >"$documents/Grüße/Übersicht.txt"

# The program folder, laid out as the install lays it out, on drive C: of the prefix,
# whose folders only root may change, as the run requires of every folder up to the
# drive's root (the test's scratch folder lies in /tmp, which anyone may write). The
# server's account writes the backup file into its backup folder.
program=$(mktemp -d "$WINEPREFIX/drive_c/ORV3-XXXXXX")
chmod 0755 "$program"
program_windows="C:\\$(basename "$program")"
cp "$console" "$program/"
cp "$placeholder" "$program/fbclient.dll"
mkdir -m 0755 "$program/backup"
chown firebird:firebird "$program/backup"
exe_name=$(basename "$console")

# The destination: a Linux folder on a drive letter of its own (the first free one from R).
destination=$work/destination
mkdir "$destination"
for letter in r s t u v w x y; do
  if [ ! -e "$WINEPREFIX/dosdevices/$letter:" ]; then
    drive=$letter:
    ln -s "$destination" "$WINEPREFIX/dosdevices/$drive"
    break
  fi
done
[ -n "$drive" ] || fail "no free drive letter in $WINEPREFIX/dosdevices"
drive_letter=${drive%:}
drive_letter=${drive_letter^^}

# The settings file as the setup program writes it: the system's code page, CR LF.
{
  printf '[Console Backup]\r\n'
  printf 'Host=127.0.0.1\r\n'
  printf 'Alias=ORVAPP\r\n'
  printf 'Data Path=%s\r\n' "$(drive_path "$work/data/app.fdb")"
  printf 'ClientLibrary=%s\\fbclient.dll\r\n' "$program_windows"
  printf 'Port=3050\r\n'
  printf 'Backup Drive=%s:\\\r\n' "$drive_letter"
  printf 'Backup Naming Mode=Numbered\r\n'
  printf 'Backup Limit=3\r\n'
  printf 'Backup DocMan=1\r\n'
  printf 'Backup Manager=ADMIN\r\n'
  printf 'Backup Notify Errors Only=0\r\n'
  printf 'Backup Time=02:00\r\n'
} >"$program/ORV_ConsoleBackup.ini"

current=$work/current
mkdir "$current"
echo "Running $exe_name under Wine from $(drive_path "$current")"
start=$(date +%s%N)
status=0
(cd "$current" && timeout 300 "$wine" "$program_windows\\$exe_name" >"$work/stdout.txt" 2>&1 </dev/null) ||
  status=$?
echo "The run took $((($(date +%s%N) - start) / 1000000)) ms and exited with $status."
log=$current/ORV_Backup.log
if [ -f "$log" ]; then
  echo "--- ORV_Backup.log"
  iconv -f WINDOWS-1252 -t UTF-8 "$log" | tr -d '\r'
else
  echo "--- no ORV_Backup.log; what the program wrote:"
  tr -d '\r' <"$work/stdout.txt" | tail -n 40
  fail "the run left no log"
fi
[ "$status" -eq 0 ] || fail "the program exited with $status"
last=$(iconv -f WINDOWS-1252 -t UTF-8 "$log" | tr -d '\r' | sed '/^$/d' | tail -n 1)
[[ "$last" == *"Normal Program Termination." ]] || fail "the log ends with: $last"

# The archive: one numbered archive in the destination, accepted by the outside readers.
archive=$destination/ORV3BAK1.ZIP
[ -f "$archive" ] || fail "no $archive; the destination holds: $(ls -A "$destination")"
timeout 120 unzip -t "$archive" >/dev/null || fail "unzip -t refuses $archive"
timeout 120 7z t "$archive" >/dev/null || fail "7z t refuses $archive"
timeout 120 python3 - "$archive" "$program/backup/ORVBackup.fbk" "$documents" "$work/extracted.fbk" <<'PY' ||
import os, struct, sys, zipfile, zlib
archive, backup, documents, extracted = sys.argv[1:5]

# The name a reader that knows the Unicode path field (0x7075) shows.
def effective_name(info):
    raw = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
    extra, i = info.extra, 0
    while i + 4 <= len(extra):
        ident, size = struct.unpack("<HH", extra[i:i + 4])
        data = extra[i + 4:i + 4 + size]
        if ident == 0x7075 and size >= 5 and data[0] == 1:
            if struct.unpack("<I", data[1:5])[0] != zlib.crc32(raw):
                sys.exit(f"zipfile: the Unicode path CRC of {info.orig_filename!r} is wrong")
            return data[5:].decode("utf-8")
        i += 4 + size
    return info.orig_filename

with zipfile.ZipFile(archive) as z:
    bad = z.testzip()
    if bad:
        sys.exit(f"zipfile: {bad} is damaged")
    entries = {effective_name(info): z.read(info) for info in z.infolist()}
    print("entries:", sorted(entries))
    if "ORVBackup.fbk" not in entries:
        sys.exit("zipfile: no ORVBackup.fbk")
    data = entries.pop("ORVBackup.fbk")
    if os.path.exists(backup) and data != open(backup, "rb").read():
        sys.exit("zipfile: ORVBackup.fbk differs from the backup file")
    open(extracted, "wb").write(data)
    # Every document and folder below DOCMAN is stored under its path less the drive.
    expected = {}
    for folder, subfolders, files in os.walk(documents):
        for name in files:
            path = os.path.join(folder, name)
            expected[path.lstrip("/")] = open(path, "rb").read()
        for name in subfolders:
            expected[os.path.join(folder, name).lstrip("/") + "/"] = b""
    if entries != expected:
        sys.exit(f"zipfile: documents stored {sorted(entries)}, expected {sorted(expected)}")
PY
  fail "Python's zipfile refuses the archive's contents"

# The backup inside the archive restores, and the restored copy holds the sample rows.
restore=$(restore_with_gbak "$work/extracted.fbk" "$work/restored.fdb")
if grep -qi "not online\|error" <<<"$restore"; then fail "gbak -c failed: $restore"; fi
restored=$(isql_sysdba "$work/restored.fdb" <<'SQL'
SET LIST ON;
SELECT COUNT(*) AS PRODUCERS FROM PRODUCERS;
SELECT CAST(LIST(SUBJECT, '|') AS VARCHAR(200)) AS SUBJECTS
  FROM (SELECT SUBJECT FROM BUCKSLIPS ORDER BY PK_ID);
SQL
)
echo "$restored"
expect_line "$restored" '^PRODUCERS +6$'
expect_line "$restored" '^SUBJECTS +Welcome\|Quarterly report$'

# The notice row for the manager, in the live database.
notice=$(isql_sysdba "$work/data/app.fdb" <<'SQL'
SET LIST ON;
SELECT TOCOL, SUBJECT, URGENT, MSGREAD FROM BUCKSLIPS WHERE FROMCOL = 'Scheduled ORV Backup';
SQL
)
echo "$notice"
expect_line "$notice" '^TOCOL +ADMIN$'
expect_line "$notice" '^SUBJECT +Scheduled Backup SUCCESS\.$'
expect_line "$notice" '^URGENT +Y *$'
[ "$(grep -c '^TOCOL' <<<"$notice")" -eq 1 ] || fail "not exactly one notice row"
echo "The complete run under Wine passed."

# The restore program under Wine: the run's archive into a new database beside the live
# one, and its documents into a new folder, from the same program folder.
if [ -n "$restore_exe" ]; then
  cp "$restore_exe" "$program/"
  restore_name=$(basename "$restore_exe")
  restored_documents=$work/wine-documents
  status=0
  (cd "$current" && timeout 300 "$wine" "$program_windows\\$restore_name" restore \
    "$drive_letter:\\ORV3BAK1.ZIP" "$(drive_path "$work/wine-restored.fdb")" \
    --documents "$(drive_path "$restored_documents")" >"$work/restore.txt" 2>&1 </dev/null) ||
    status=$?
  echo "--- $restore_name restore"
  tr -d '\r' <"$work/restore.txt"
  [ "$status" -eq 0 ] || fail "the restore program exited with $status"
  rows=$(isql_sysdba "$work/wine-restored.fdb" <<'SQL'
SET LIST ON;
SELECT COUNT(*) AS PRODUCERS FROM PRODUCERS;
SQL
)
  expect_line "$rows" '^PRODUCERS +6$'
  diff -r "$documents" "$restored_documents" || fail "the restored documents differ"
  [ -z "$(ls -A "$program/backup" | grep -v '^ORVBackup.fbk$')" ] ||
    fail "the restore left $(ls -A "$program/backup") in the backup folder"
  echo "The restore under Wine passed."
fi
