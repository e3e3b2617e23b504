#!/usr/bin/env bash
# Times one real unattended run on a large database against the server's backup alone,
# and its test restore, copy and verification, beside gzip -6 and zip -6 of the same
# backup file, measured in the same session.
#
#   bench/stage_times.sh [SIZE_MIB]      (default 1024; run as root)
#
# Works in $ORV_BENCH_ROOT (default /var/tmp/orv3-bench). Makes (once) a database of
# about SIZE_MIB MiB in its folder data, filled with invoice-like rows (numbers, names,
# hexadecimal references: text that compresses about as business data does), backs it up through the server's service manager alone
# (verbose, as the program asks, the output read and dropped) before and after one run
# of the console program, and reads the run's times from the stamps of its log and the
# working archive's modification time, and the processor time of the program and of the
# server during the run:
#   backup + compression  "Running Firebird database backup." .. the archive written
#   of which the server   "Running Firebird database backup." .. the server's last line
#   compression starts    "Running Firebird database backup." .. "Compressing backup file(s)."
#   test restore          "Test restore of ..." .. "Test restore succeeded: ..." (the
#                         server's restore into a temporary database, the check, the drop)
#   copy                  "Copying ..." .. "Verifying ..."
#   verification          "Verifying ..." .. "Verified: ..." (the copy read back and
#                         inflated with zlib; it must stay below half of the compression's
#                         time, "Compressing backup file(s)." .. the archive written)
# The target: backup + compression at most 1.3 times the server's backup alone, plus
# the run's fixed pause of 0.1 s between the two (the compression's closing pause of
# 1 s comes after the archive is written).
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
install -d -m 0770 -o root -g firebird "$PROGRAM/backup"
fbk=$PROGRAM/backup/ORVBackup.fbk
alone=$PROGRAM/backup/alone.fbk
seconds() {  # runs a command and prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
backup_alone() {  # the server's backup through its service manager, as the program asks
  rm -f "$alone"
  seconds sh -c "gbak -b -v -se 127.0.0.1/3050:service_mgr -user SYSDBA \
    -password '$SYSDBA_PASSWORD' '$DB' '$alone' >/dev/null 2>&1"
  rm -f "$alone"
}

alone_before=$(backup_alone)
# The run's processor time, and the server's over the same span (which also counts any
# other client of the server), tell what a busy machine's wall times cannot.
server_ticks() { awk '{print $14 + $15}' "/proc/$(pgrep -x firebird | head -n 1)/stat"; }
server_before=$(server_ticks)
(cd "$WORK" && LC_ALL=C /usr/bin/time -o "$WORK/run.cpu" -f '%U %S' \
  "$PROGRAM/ORV_RoveRurare_Console" </dev/null >/dev/null)
server_cpu=$(echo "($(server_ticks) - $server_before) / $(getconf CLK_TCK)" | bc -l)
run_cpu=$(awk '{print $1 + $2}' "$WORK/run.cpu")
if ! tail -n 1 "$WORK/ORV_Backup.log" | grep -q 'Normal Program Termination'; then
  echo "stage_times: the run failed; see $WORK/ORV_Backup.log" >&2
  exit 1
fi
alone_after=$(backup_alone)

gzip_time=$(seconds sh -c "gzip -6 -c '$fbk' >'$WORK/bench.fbk.gz'")
rm -f "$WORK/bench.zip"
zip_time=$(seconds sh -c "cd '$PROGRAM/backup' && zip -q -6 '$WORK/bench.zip' ORVBackup.fbk")

python3 - "$WORK/ORV_Backup.log" "$DB" "$fbk" "$WORK/ORV3BAK.ZIP" "$WORK/bench.fbk.gz" \
  "$WORK/bench.zip" "$gzip_time" "$zip_time" "$alone_before" "$alone_after" "$run_cpu" \
  "$server_cpu" <<'PY'
import datetime, os, re, sys
(log, db, fbk, ours, gz, zp, gzip_time, zip_time, alone_before, alone_after, run_cpu,
 server_cpu) = sys.argv[1:]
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

def last_at(prefix):
    found = [t for t, text in times if text.startswith(prefix)]
    if not found:
        raise SystemExit("no log line starting with " + prefix)
    return found[-1]

def since(start, end):
    d = end - start
    return d + 86400 if d < 0 else d

written = datetime.datetime.fromtimestamp(os.path.getmtime(ours))
written = (written - written.replace(hour=0, minute=0, second=0, microsecond=0)).total_seconds()
begin = at("Running Firebird database backup.")
alone = (float(alone_before) + float(alone_after)) / 2
run = since(begin, written)
pauses = 0.1

mib = lambda p: os.path.getsize(p) / 1048576.0
# (what, seconds, what it read, what it wrote)
rows = [
    ("server's backup alone", alone, db, fbk),
    ("backup + compression", run, db, ours),
    ("  of which the server", since(begin, last_at("  gbak:")), db, fbk),
    ("  compression starts", since(begin, at("Compressing backup file(s).")), None, None),
    ("test restore", since(at("Test restore of "), at("Test restore succeeded: ")), fbk, fbk),
    ("copy", since(at("Copying "), at("Verifying ")), ours, ours),
    ("verification", since(at("Verifying "), at("Verified: ")), ours, fbk),
    ("gzip -6", float(gzip_time), fbk, gz),
    ("zip -6", float(zip_time), fbk, zp),
]
print(f"database {mib(db):.0f} MiB, backup file {mib(fbk):.0f} MiB, archive {mib(ours):.0f} MiB")
print(f"server's backup alone: {float(alone_before):.1f} s before the run, "
      f"{float(alone_after):.1f} s after it")
print(f"{'':<24}{'seconds':>9}{'in MiB':>9}{'out MiB':>9}{'MiB/s':>8}")
for name, secs, source, out in rows:
    if source is None:
        print(f"{name:<24}{secs:>9.1f}")
        continue
    print(f"{name:<24}{secs:>9.1f}{mib(source):>9.1f}{mib(out):>9.1f}"
          f"{mib(source) / secs:>8.1f}")
print(f"processor time during the run: the program {float(run_cpu):.1f} s, "
      f"the server {float(server_cpu):.1f} s")
compression = since(at("Compressing backup file(s)."), written)
verification = since(at("Verifying "), at("Verified: "))
print(f"verification / compression = {verification / compression:.2f} (must stay below 0.50)")
limit = 1.3 * alone + pauses
print(f"backup + compression / server's backup alone: {run / alone:.2f} "
      f"(target: at most {limit:.1f} s = 1.3 x {alone:.1f} s + {pauses:.1f} s; "
      f"{'met' if run <= limit else 'missed'})")
PY
