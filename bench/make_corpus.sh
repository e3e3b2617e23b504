#!/usr/bin/env bash
# Makes the compression benchmark's corpus: inputs of different kinds, each about
# SIZE_MIB MiB, that together show how the encoder does on what administrators' backups
# hold, not only on the one backup it was first measured on.
#
#   bench/make_corpus.sh FOLDER [SIZE_MIB]      (default 120; run as root)
#
# Made once into FOLDER (an input already there is kept) and reused:
#   numbers.fbk       gbak backup of a ledger: integers, amounts, dates, short codes
#   invoices.fbk      gbak backup of invoice rows with names and hexadecimal references
#   documents.fbk     gbak backup of long text notes (blobs of the system's documentation
#                     text cut and joined at random) with titles and dates
#   photos.fbk        gbak backup of picture blobs (a picture file's header, then random
#                     bytes that barely compress) with captions, and text notes beside them
#   source_text.tar   plain text: the system's C headers
#   compressed.dat    an already compressed file: gzip -9 of the system's documentation
# The databases are made through the local server (tools/firebird-up.sh), backed up with
# gbak through its service manager, and dropped again; only the backups stay.
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -ge 1 ] && [ $# -le 2 ] || {
  echo "usage: $0 FOLDER [SIZE_MIB]" >&2
  exit 2
}
[ "$(id -u)" -eq 0 ] || {
  echo "make_corpus: run as root" >&2
  exit 1
}
mkdir -p "$1"
readonly OUT=$(cd "$1" && pwd)
readonly SIZE_MIB=${2:-120}
readonly TARGET=$((SIZE_MIB * 1024 * 1024))
readonly SYSDBA_PASSWORD='Kplor38T'
readonly WORK=$OUT/.work

tools/firebird-up.sh >/dev/null
install -d -m 0770 -o root -g firebird "$WORK"

sql() {  # runs SQL from standard input against database $1
  ISC_USER=SYSDBA ISC_PASSWORD=$SYSDBA_PASSWORD isql-fb -q -b -ch NONE "127.0.0.1/3050:$1"
}

# Fills database $1 with the EXECUTE BLOCK of file $2 until the file reaches TARGET.
fill() {
  while [ "$(stat -c %s "$1")" -lt "$TARGET" ]; do
    sql "$1" <"$2"
    printf '%s: %d MiB\r' "$(basename "$1")" "$(($(stat -c %s "$1") / 1048576))"
  done
  echo
}

# Backs database $1 up into $OUT/$2 and drops it.
backup_and_drop() {
  local fbk=$WORK/$2
  rm -f "$fbk"
  gbak -b -se 127.0.0.1/3050:service_mgr -user SYSDBA -password "$SYSDBA_PASSWORD" "$1" "$fbk"
  mv "$fbk" "$OUT/$2"
  echo "DROP DATABASE;" | sql "$1"
  echo "$2: $(($(stat -c %s "$OUT/$2") / 1048576)) MiB"
}

# Makes the new empty database $1 (a leftover of an earlier attempt is dropped first).
new_database() {
  if [ -e "$1" ]; then echo "DROP DATABASE;" | sql "$1"; fi
  echo "CREATE DATABASE '127.0.0.1/3050:$1' USER 'SYSDBA' PASSWORD '$SYSDBA_PASSWORD' PAGE_SIZE 8192;" |
    ISC_USER=SYSDBA ISC_PASSWORD=$SYSDBA_PASSWORD isql-fb -q -b
  gfix -write async -user SYSDBA -password "$SYSDBA_PASSWORD" "127.0.0.1/3050:$1"
}

# Pieces of the system's documentation text (change logs and copyright files), about
# 6 MiB in pieces of 500 to 4000 bytes, as INSERTs into TEXT_POOL.
text_pool_sql() {
  {
    find /usr/share/doc -name 'changelog*.gz' -print0 | sort -z | xargs -0 zcat -f 2>/dev/null || true
    find /usr/share/doc -name copyright -print0 | sort -z | xargs -0 cat 2>/dev/null || true
  } | head -c $((6 * 1024 * 1024)) | python3 -c '
import random, sys
text = sys.stdin.buffer.read().decode("latin-1")
text = "".join(c for c in text if c == "\n" or " " <= c <= "~")
rng = random.Random(26)
print("SET AUTODDL OFF;")
at, n = 0, 0
while at < len(text):
    size = rng.randint(500, 4000)
    piece = text[at:at + size]
    at += size
    n += 1
    print("INSERT INTO TEXT_POOL VALUES (%d, %s);" % (n, chr(39) + piece.replace(chr(39), 2 * chr(39)) + chr(39)))
print("COMMIT;")
'
}

block=$WORK/block.sql

db=$WORK/numbers.fdb
if [ ! -e "$OUT/numbers.fbk" ]; then
  new_database "$db"
  sql "$db" <<'SQL'
CREATE TABLE LEDGER (
  ID INTEGER NOT NULL PRIMARY KEY, ACCOUNT INTEGER, POSTED DATE, AMOUNT NUMERIC(15,2),
  TAX NUMERIC(15,2), RATE DOUBLE PRECISION, QTY INTEGER, CURRENCY CHAR(3), STATUS CHAR(1),
  SKU VARCHAR(12), MEMO VARCHAR(40));
COMMIT;
SQL
  cat >"$block" <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER;
  DECLARE base INTEGER;
BEGIN
  SELECT COALESCE(MAX(ID), 0) FROM LEDGER INTO :base;
  i = 1;
  WHILE (i <= 200000) DO
  BEGIN
    INSERT INTO LEDGER VALUES (:base + :i, 1000 + CAST(RAND() * 4000 AS INTEGER),
      DATEADD(CAST(RAND() * 3650 AS INTEGER) DAY TO DATE '2015-01-01'),
      CAST(RAND() * 100000 AS NUMERIC(15,2)), CAST(RAND() * 19000 AS NUMERIC(15,2)),
      RAND() * 1.5, CAST(RAND() * 500 AS INTEGER),
      DECODE(MOD(:i, 4), 0, 'EUR', 1, 'USD', 2, 'CHF', 'GBP'),
      DECODE(MOD(:i, 7), 0, 'O', 1, 'C', 'P'),
      'SKU-' || LPAD(CAST(RAND() * 99999 AS INTEGER), 5, '0'),
      DECODE(MOD(:i, 5), 0, 'monthly fee', 1, 'credit note ' || :i, 2, '', 3,
        'transfer', 'stock ' || CAST(RAND() * 900 AS INTEGER)));
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  fill "$db" "$block"
  backup_and_drop "$db" numbers.fbk
fi

db=$WORK/invoices.fdb
if [ ! -e "$OUT/invoices.fbk" ]; then
  new_database "$db"
  sql "$db" <<'SQL'
CREATE TABLE INVOICES (
  ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER VARCHAR(60), AMOUNT NUMERIC(15,2),
  ISSUED TIMESTAMP, NOTE VARCHAR(400));
COMMIT;
SQL
  cat >"$block" <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER;
  DECLARE base INTEGER;
BEGIN
  SELECT COALESCE(MAX(ID), 0) FROM INVOICES INTO :base;
  i = 1;
  WHILE (i <= 100000) DO
  BEGIN
    INSERT INTO INVOICES VALUES (:base + :i,
      'Customer ' || MOD((:base + :i) * 7919, 25000) || ' of region ' || MOD(:i, 17),
      MOD((:base + :i) * 104729, 10000000) / 100.0,
      DATEADD(MOD(:base + :i, 3000) DAY TO TIMESTAMP '2016-01-01 08:00:00'),
      'Order ' || UUID_TO_CHAR(GEN_UUID()) || ' shipped to warehouse ' || MOD(:i, 40) ||
      ', reference ' || UUID_TO_CHAR(GEN_UUID()) || ', paid by transfer');
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  fill "$db" "$block"
  backup_and_drop "$db" invoices.fbk
fi

db=$WORK/documents.fdb
if [ ! -e "$OUT/documents.fbk" ]; then
  new_database "$db"
  sql "$db" <<'SQL'
CREATE TABLE TEXT_POOL (ID INTEGER NOT NULL PRIMARY KEY, PIECE VARCHAR(4000));
CREATE TABLE DOCUMENTS (
  ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(120), AUTHOR VARCHAR(40),
  CREATED TIMESTAMP, PAGES INTEGER, BODY BLOB SUB_TYPE TEXT);
COMMIT;
SQL
  text_pool_sql | sql "$db"
  cat >"$block" <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER;
  DECLARE k INTEGER;
  DECLARE n INTEGER;
  DECLARE base INTEGER;
  DECLARE pieces INTEGER;
  DECLARE pick INTEGER;
  DECLARE piece VARCHAR(4000);
  DECLARE body VARCHAR(32000);
BEGIN
  SELECT COALESCE(MAX(ID), 0) FROM DOCUMENTS INTO :base;
  SELECT COUNT(*) FROM TEXT_POOL INTO :pieces;
  i = 1;
  WHILE (i <= 5000) DO
  BEGIN
    body = '';
    n = 1 + CAST(RAND() * 5 AS INTEGER);
    k = 0;
    WHILE (k < n) DO
    BEGIN
      pick = 1 + CAST(RAND() * (:pieces - 1) AS INTEGER);
      SELECT PIECE FROM TEXT_POOL WHERE ID = :pick INTO :piece;
      body = body || piece || ASCII_CHAR(10);
      k = k + 1;
    END
    INSERT INTO DOCUMENTS VALUES (:base + :i, 'Note ' || (:base + :i) || ': ' ||
      TRIM(SUBSTRING(:body FROM 1 FOR 60)),
      DECODE(MOD(:i, 6), 0, 'A. Keller', 1, 'M. Rossi', 2, 'J. Smith', 3, 'P. Novak',
        4, 'L. Dubois', 'K. Tanaka'),
      DATEADD(CAST(RAND() * 2000000 AS INTEGER) MINUTE TO TIMESTAMP '2019-01-01 00:00:00'),
      1 + CAST(CHAR_LENGTH(:body) / 3000 AS INTEGER), :body);
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  fill "$db" "$block"
  backup_and_drop "$db" documents.fbk
fi

db=$WORK/photos.fdb
if [ ! -e "$OUT/photos.fbk" ]; then
  new_database "$db"
  sql "$db" <<'SQL'
CREATE TABLE TEXT_POOL (ID INTEGER NOT NULL PRIMARY KEY, PIECE VARCHAR(4000));
CREATE TABLE RANDOM_POOL (ID INTEGER NOT NULL PRIMARY KEY,
  PIECE VARCHAR(8192) CHARACTER SET OCTETS);
CREATE TABLE PHOTOS (
  ID INTEGER NOT NULL PRIMARY KEY, FILE_NAME VARCHAR(60), CAPTION VARCHAR(400),
  TAKEN TIMESTAMP, WIDTH INTEGER, HEIGHT INTEGER, DATA BLOB SUB_TYPE BINARY);
CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, PHOTO INTEGER, NOTE VARCHAR(4000));
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER;
  DECLARE k INTEGER;
  DECLARE r VARCHAR(8192) CHARACTER SET OCTETS;
BEGIN
  i = 1;
  WHILE (i <= 512) DO
  BEGIN
    r = '';
    k = 0;
    WHILE (k < 64) DO
    BEGIN
      r = r || GEN_UUID() || GEN_UUID() || GEN_UUID() || GEN_UUID() || GEN_UUID() ||
        GEN_UUID() || GEN_UUID() || GEN_UUID();
      k = k + 1;
    END
    INSERT INTO RANDOM_POOL VALUES (:i, :r);
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  text_pool_sql | sql "$db"
  cat >"$block" <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER;
  DECLARE k INTEGER;
  DECLARE n INTEGER;
  DECLARE base INTEGER;
  DECLARE pieces INTEGER;
  DECLARE pick INTEGER;
  DECLARE piece VARCHAR(8192) CHARACTER SET OCTETS;
  DECLARE note VARCHAR(4000);
  DECLARE picture VARCHAR(32000) CHARACTER SET OCTETS;
BEGIN
  SELECT COALESCE(MAX(ID), 0) FROM PHOTOS INTO :base;
  SELECT COUNT(*) FROM TEXT_POOL INTO :pieces;
  i = 1;
  WHILE (i <= 1000) DO
  BEGIN
    -- A picture file's start (markers, a quantization table, the frame), then data.
    picture = x'FFD8FFE000104A46494600010101004800480000FFDB004300080606070605080707070909080A0C140D0C0B0B0C1912130F141D1A1F1E1D1A1C1C20242E2720222C231C1C2837292C30313434341F27393D38323C2E333432FFC0001108' ||
      x'01E0028003012200021101031101';
    n = 1 + CAST(RAND() * 6 AS INTEGER);
    k = 0;
    WHILE (k < n) DO
    BEGIN
      pick = 1 + CAST(RAND() * 511 AS INTEGER);
      SELECT PIECE FROM RANDOM_POOL WHERE ID = :pick INTO :piece;
      picture = picture || SUBSTRING(:piece FROM 1 + CAST(RAND() * 4096 AS INTEGER) FOR 4096);
      k = k + 1;
    END
    picture = picture || x'FFD9';
    pick = 1 + CAST(RAND() * (:pieces - 1) AS INTEGER);
    SELECT PIECE FROM TEXT_POOL WHERE ID = :pick INTO :note;
    INSERT INTO PHOTOS VALUES (:base + :i, 'IMG_' || LPAD(:base + :i, 6, '0') || '.JPG',
      TRIM(SUBSTRING(:note FROM 1 FOR 200 + CAST(RAND() * 200 AS INTEGER))),
      DATEADD(CAST(RAND() * 2000000 AS INTEGER) MINUTE TO TIMESTAMP '2019-01-01 00:00:00'),
      640 + 16 * CAST(RAND() * 80 AS INTEGER), 480 + 16 * CAST(RAND() * 60 AS INTEGER), :picture);
    IF (MOD(:i, 2) = 0) THEN
      INSERT INTO NOTES VALUES (:base + :i, :base + :i, :note);
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  fill "$db" "$block"
  backup_and_drop "$db" photos.fbk
fi

if [ ! -e "$OUT/source_text.tar" ]; then
  tar -C /usr -cf - include 2>/dev/null | head -c "$TARGET" >"$WORK/source_text.tar" || true
  mv "$WORK/source_text.tar" "$OUT/source_text.tar"
  echo "source_text.tar: $(($(stat -c %s "$OUT/source_text.tar") / 1048576)) MiB"
fi

if [ ! -e "$OUT/compressed.dat" ]; then
  {
    find /usr/share/doc /usr/share/man -type f -print0 | sort -z | xargs -0 zcat -f 2>/dev/null || true
    tar -C /usr -cf - include lib/python3* 2>/dev/null || true
  } | head -c $((3 * TARGET)) | gzip -9 >"$WORK/compressed.dat"
  mv "$WORK/compressed.dat" "$OUT/compressed.dat"
  echo "compressed.dat: $(($(stat -c %s "$OUT/compressed.dat") / 1048576)) MiB"
fi

rm -rf "$WORK"
ls -l "$OUT"
