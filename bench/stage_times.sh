#!/usr/bin/env bash
# Times each stage of one real unattended run on a large database, beside gzip -6 and
# zip -6 of the same backup file, measured in the same session.
#
#   bench/stage_times.sh [SIZE_MIB]      (default 1024; run as root)
#   ORV_BENCH_ROOT=/elsewhere bench/stage_times.sh   (default /var/tmp/orv3-bench)
#
# Makes (once) a database of about SIZE_MIB MiB in /var/tmp/orv3-bench/data, filled with
# invoice-like rows (numbers, names, hexadecimal references: text that compresses about
# as business data does), runs the console program once against it, and reads the stage
# times from the stamps of its log:
#   backup       "Running Firebird database backup." .. "Compressing backup file(s)."
#   compression  "Compressing backup file(s)." .. "Test restore of ..."
#   test restore "Test restore of ..." .. "Test restore succeeded: ..." (the server's
#                restore into a temporary database, the check and the drop)
#   copy         "Copying ..." .. "Verifying ..."
#   verification "Verifying ..." .. "Verified: ..." (the copy read back and inflated with
#                zlib; it must stay below half of the compression time)
# The compression stage includes the program's fixed pauses of 1.1 s; the line below it
# shows the time without them.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly SIZE_MIB=${1:-1024}
readonly ROOT=${ORV_BENCH_ROOT:-/var/tmp/orv3-bench}
readonly DATA=$ROOT/data
readonly DB=$DATA/bench.fdb
readonly PROGRAM=$ROOT/program
readonly DEST=$ROOT/backups
readonly WORK=$ROOT/work
readonly SYSDBA_PASSWORD='Kplor38T'

[ "$(id -u)" -eq 0 ] || { echo "stage_times: run as root" >&2; exit 1; }

tools/firebird-up.sh >/dev/null
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ORV_RoveRurare_Console -j2 >/dev/null

install -d -m 0755 "$ROOT" "$DEST" "$WORK"
install -d -m 0755 -o root -g root "$PROGRAM"
install -d -m 0770 -o firebird -g firebird "$DATA"
install -m 0700 "$build/console/ORV_RoveRurare_Console" "$PROGRAM/"
rm -f "$PROGRAM/ORVBackup.fbk"  # left by runs of the earlier layout

sql() {
  ISC_USER=SYSDBA ISC_PASSWORD=$SYSDBA_PASSWORD isql-fb -q -b "127.0.0.1/3050:$DB"
}

if [ ! -e "$DB" ]; then
  tools/firebird-up.sh --create-db "$DB" full >/dev/null
  sql <<'SQL'
CREATE TABLE INVOICES (
  ID       INTEGER NOT NULL PRIMARY KEY,
  CUSTOMER VARCHAR(60),
  AMOUNT   NUMERIC(15,2),
  ISSUED   TIMESTAMP,
  NOTE     VARCHAR(400)
);
COMMIT;
SQL
fi
target=$((SIZE_MIB * 1024 * 1024))
while [ "$(stat -c %s "$DB")" -lt "$target" ]; do
  sql <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER;
  DECLARE base INTEGER;
BEGIN
  SELECT COALESCE(MAX(ID), 0) FROM INVOICES INTO :base;
  i = 1;
  WHILE (i <= 200000) DO
  BEGIN
    INSERT INTO INVOICES VALUES (:base + :i,
      'Customer ' || MOD((:base + :i) * 7919, 25000) || ' of region ' || MOD(:i, 17),
      MOD((:base + :i) * 104729, 10000000) / 100.0,
      DATEADD(MOD(:base + :i, 3000) DAY TO TIMESTAMP '2016-01-01 08:00:00'),
      'Order ' || UUID_TO_CHAR(GEN_UUID()) || ' shipped to warehouse ' || MOD(:i, 40) ||
      ', reference ' || UUID_TO_CHAR(GEN_UUID()) || ' ' || UUID_TO_CHAR(GEN_UUID()) ||
      ', paid by transfer ' || UUID_TO_CHAR(GEN_UUID()));
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  printf 'database: %d MiB\r' "$(($(stat -c %s "$DB") / 1048576))"
done
echo

printf '%s\r\n' '[Console Backup]' 'Host=127.0.0.1' 'Port=3050' 'ClientLibrary=libfbclient.so.2' \
  "Data Path=$DB" "Backup Drive=$DEST" 'Backup Naming Mode=Numbered' 'Backup Limit=1' \
  'Backup DocMan=0' 'Backup Manager=ADMIN' 'Backup Notify Errors Only=1' 'Backup Test Restore=1' \
  >"$PROGRAM/ORV_ConsoleBackup.ini"
chmod 0600 "$PROGRAM/ORV_ConsoleBackup.ini"
(cd "$WORK" && LC_ALL=C "$PROGRAM/ORV_RoveRurare_Console" </dev/null >/dev/null)
if ! tail -n 1 "$WORK/ORV_Backup.log" | grep -q 'Normal Program Termination'; then
  echo "stage_times: the run failed; see $WORK/ORV_Backup.log" >&2
  exit 1
fi

fbk=$PROGRAM/backup/ORVBackup.fbk
seconds() {  # runs a command and prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
gzip_time=$(seconds sh -c "gzip -6 -c '$fbk' >'$WORK/bench.fbk.gz'")
rm -f "$WORK/bench.zip"
zip_time=$(seconds sh -c "cd '$PROGRAM/backup' && zip -q -6 '$WORK/bench.zip' ORVBackup.fbk")

python3 - "$WORK/ORV_Backup.log" "$DB" "$fbk" "$WORK/ORV3BAK.ZIP" "$WORK/bench.fbk.gz" \
  "$WORK/bench.zip" "$gzip_time" "$zip_time" <<'PY'
import os, re, sys
log, db, fbk, ours, gz, zp, gzip_time, zip_time = sys.argv[1:]
stamp = re.compile(r"\[(\d+):(\d\d):(\d\d)\.(\d\d\d) ([ap]m)\]: (.*)")
times = []
for line in open(log, encoding="latin-1").read().splitlines():
    m = stamp.match(line)
    if not m:
        continue
    h, n, s, z, half, text = m.groups()
    h = int(h) % 12 + (12 if half == "pm" else 0)
    times.append((h * 3600 + int(n) * 60 + int(s) + int(z) / 1000.0, text))

def at(prefix):
    for t, text in times:
        if text.startswith(prefix):
            return t
    raise SystemExit("no log line starting with " + prefix)

def span(a, b):
    d = at(b) - at(a)
    return d + 86400 if d < 0 else d

mib = lambda p: os.path.getsize(p) / 1048576.0
# (stage, seconds, what it read, what it wrote)
rows = [
    ("backup (server)",
     span("Running Firebird database backup.", "Compressing backup file(s)."), db, fbk),
    ("compression (ours)", span("Compressing backup file(s).", "Test restore of "), fbk, ours),
    ("  less its pauses",
     span("Compressing backup file(s).", "Test restore of ") - 1.1, fbk, ours),
    ("test restore", span("Test restore of ", "Test restore succeeded: "), fbk, fbk),
    ("copy", span("Copying ", "Verifying "), ours, ours),
    ("verification", span("Verifying ", "Verified: "), ours, fbk),
    ("gzip -6", float(gzip_time), fbk, gz),
    ("zip -6", float(zip_time), fbk, zp),
]
print(f"database {mib(db):.0f} MiB, backup file {mib(fbk):.0f} MiB")
print(f"{'stage':<20}{'seconds':>9}{'in MiB':>9}{'out MiB':>9}{'MiB/s':>8}")
for name, secs, source, out in rows:
    print(f"{name:<20}{secs:>9.1f}{mib(source):>9.1f}{mib(out):>9.1f}"
          f"{mib(source) / secs:>8.1f}")
ratio = span("Verifying ", "Verified: ") / (span("Compressing backup file(s).", "Test restore of ") - 1.1)
print(f"verification / compression (less its pauses) = {ratio:.2f} (must stay below 0.50)")
PY
