#!/usr/bin/env bash
# Makes the local Firebird server ready for the programs, their tests and the demo.
# Safe to run again and again; quick when everything is already in place.
#
#   tools/firebird-up.sh
#       installs the packages when missing, starts the server on 127.0.0.1:3050 when it
#       is not running, sets the SYSDBA password the console program uses, and creates
#       the sample application database under the alias ORVAPP with its user ORVAPP.
#
#   tools/firebird-up.sh --create-db PATH [full|no-buckslips|empty-dialect1]
#       does all of the above, then creates a new disposable database at PATH (a path
#       on this machine whose folder the user "firebird" can write; an existing file is
#       never touched). "full" (the default) has the sample schema and rows,
#       "no-buckslips" the same without the table BUCKSLIPS, "empty-dialect1" is an empty
#       database of SQL dialect 1. The user ORVAPP gets the same grants as in the sample.
#
# The SYSDBA password is only changed while the server still has the password that the
# Debian package generated (recorded in /etc/firebird/3.0/SYSDBA.password); a server
# whose administrator chose another password is left alone and the script stops.
set -euo pipefail

readonly SYSDBA_PASSWORD='Kplor38T'
readonly APP_USER='ORVAPP'
readonly APP_PASSWORD='R&Tkqz41'
readonly ALIAS='ORVAPP'
readonly CONF_DIR=/etc/firebird/3.0
readonly DATA_FILE=/var/lib/firebird/3.0/data/orvapp.fdb
readonly HOST=127.0.0.1
readonly PORT=3050

die() {
  echo "firebird-up: $*" >&2
  exit 1
}

create_path=""
create_kind="full"
if [ $# -gt 0 ]; then
  [ "$1" = "--create-db" ] && [ $# -ge 2 ] && [ $# -le 3 ] ||
    die "usage: $0 [--create-db PATH [full|no-buckslips|empty-dialect1]]"
  create_path=$2
  create_kind=${3:-full}
  case "$create_kind" in full | no-buckslips | empty-dialect1) ;; *) die "unknown kind: $create_kind" ;; esac
  case "$create_path" in /*) ;; *) die "the database path must be absolute: $create_path" ;; esac
fi

[ "$(id -u)" -eq 0 ] || die "run as root (the server's configuration is changed)"

# --- Packages ------------------------------------------------------------------------
if ! command -v isql-fb >/dev/null || ! command -v fbsvcmgr >/dev/null ||
  [ ! -x /usr/sbin/fbguard ] || [ ! -f /usr/include/ibase.h ]; then
  "$(dirname "$0")/install-deps.sh"
fi

# --- Loopback only -------------------------------------------------------------------
conf=$CONF_DIR/firebird.conf
config_changed=false
if ! grep -qx "RemoteBindAddress = $HOST" "$conf"; then
  sed -i '/^[[:space:]]*RemoteBindAddress[[:space:]]*=/d' "$conf"
  echo "RemoteBindAddress = $HOST" >>"$conf"
  config_changed=true
fi

# --- Server --------------------------------------------------------------------------
accepts_connections() {
  (exec 3<>"/dev/tcp/$HOST/$PORT") 2>/dev/null
}

if accepts_connections; then
  server_state="running"
  if $config_changed; then
    echo "firebird-up: RemoteBindAddress set to $HOST; restart the server to apply it" >&2
  fi
else
  mkdir -p /run/firebird3.0
  chown firebird:firebird /run/firebird3.0
  su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever'
  for _ in $(seq 1 100); do
    accepts_connections && break
    sleep 0.1
  done
  accepts_connections || die "the server did not start listening on $HOST:$PORT"
  server_state="started"
fi

# --- SYSDBA password -----------------------------------------------------------------
sysdba_accepts() {
  fbsvcmgr "$HOST/$PORT:service_mgr" user SYSDBA password "$1" info_server_version \
    >/dev/null 2>&1
}

password_state="already set"
if ! sysdba_accepts "$SYSDBA_PASSWORD"; then
  generated=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$CONF_DIR/SYSDBA.password" \
    2>/dev/null || true)
  # The server may still be settling right after its start: give it a moment.
  accepted=false
  for _ in 1 2 3 4 5; do
    if [ -n "$generated" ] && sysdba_accepts "$generated"; then
      accepted=true
      break
    fi
    sysdba_accepts "$SYSDBA_PASSWORD" && break
    sleep 0.5
  done
  if $accepted; then
    fbsvcmgr "$HOST/$PORT:service_mgr" user SYSDBA password "$generated" \
      action_modify_user sec_username SYSDBA sec_password "$SYSDBA_PASSWORD" >/dev/null ||
      die "could not change the SYSDBA password"
    # Keep the recorded password in step, as the package asks of whoever changes it.
    sed -i "s/^ISC_PASSWORD=.*/ISC_PASSWORD=\"$SYSDBA_PASSWORD\"/" "$CONF_DIR/SYSDBA.password"
    password_state="changed from the generated one"
  elif ! sysdba_accepts "$SYSDBA_PASSWORD"; then
    die "the server accepts neither the program's SYSDBA password nor the one recorded in" \
      "$CONF_DIR/SYSDBA.password; its administrator has set another one, which this" \
      "script does not change. Set the SYSDBA password to the program's, or use another server."
  fi
fi

# --- Sample database -----------------------------------------------------------------
# Runs SQL from standard input as SYSDBA, attached to database $1 when given (a script
# that begins with CREATE DATABASE runs unattached).
sysdba_sql() {
  ISC_USER=SYSDBA ISC_PASSWORD=$SYSDBA_PASSWORD isql-fb -q -b ${1:+"$HOST/$PORT:$1"}
}

app_user_works() {  # $1 = database
  local out
  out=$(ISC_USER=$APP_USER ISC_PASSWORD=$APP_PASSWORD isql-fb -q -b "$HOST/$PORT:$1" 2>&1 <<'SQL'
SELECT 'ok=' || COUNT(*) FROM PRODUCERS;
SELECT 'gen=' || GEN_ID(GEN_BUCKSLIPS_ID, 0) FROM RDB$DATABASE;
SQL
  ) || return 1
  grep -q 'ok=' <<<"$out" && grep -q 'gen=' <<<"$out"
}

# Writes the SQL that creates a database of the given kind at the given path.
schema_sql() {  # $1 = path, $2 = kind
  if [ "$2" = "empty-dialect1" ]; then
    cat <<SQL
SET SQL DIALECT 1;
CREATE DATABASE '$HOST/$PORT:$1' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;
COMMIT;
SQL
    return
  fi
  cat <<SQL
SET SQL DIALECT 3;
CREATE DATABASE '$HOST/$PORT:$1' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;

CREATE TABLE PRODUCERS (
  PK_PRODUCERS  VARCHAR(30) NOT NULL PRIMARY KEY,
  FULL_NAME     VARCHAR(60),
  REMOTE_WORKER CHAR(1)
);
INSERT INTO PRODUCERS VALUES ('ADMIN', 'Office Administrator', 'N');
INSERT INTO PRODUCERS VALUES ('JSMITH', 'Jane Smith', 'N');
INSERT INTO PRODUCERS VALUES ('RWALKER', 'Robert Walker', 'Y');
INSERT INTO PRODUCERS VALUES ('MBROWN', 'Maria Brown', NULL);
INSERT INTO PRODUCERS VALUES ('TLEE', 'Tom Lee', 'N');
INSERT INTO PRODUCERS VALUES ('KDAVIS', 'Karen Davis', 'Y');
GRANT SELECT ON PRODUCERS TO USER $APP_USER;
SQL
  if [ "$2" = "full" ]; then
    cat <<SQL
CREATE TABLE BUCKSLIPS (
  PK_ID    INTEGER NOT NULL PRIMARY KEY,
  TOCOL    VARCHAR(30),
  FROMCOL  VARCHAR(40),
  SUBJECT  VARCHAR(60),
  URGENT   CHAR(1),
  MSGREAD  CHAR(1),
  MSGDATE  TIMESTAMP,
  REMARKS  BLOB SUB_TYPE TEXT
);
CREATE SEQUENCE GEN_BUCKSLIPS_ID;
INSERT INTO BUCKSLIPS VALUES (NEXT VALUE FOR GEN_BUCKSLIPS_ID, 'ADMIN', 'JSMITH',
  'Welcome', 'N', 'Y', TIMESTAMP '2024-01-02 09:15:00', 'Sample message.');
INSERT INTO BUCKSLIPS VALUES (NEXT VALUE FOR GEN_BUCKSLIPS_ID, 'JSMITH', 'ADMIN',
  'Quarterly report', 'Y', 'N', TIMESTAMP '2024-03-28 16:40:00', NULL);
GRANT SELECT, INSERT ON BUCKSLIPS TO USER $APP_USER;
GRANT USAGE ON SEQUENCE GEN_BUCKSLIPS_ID TO USER $APP_USER;
SQL
  fi
  echo "COMMIT;"
}

databases_conf=$CONF_DIR/databases.conf
alias_state="present"
if ! grep -Eq "^[[:space:]]*$ALIAS[[:space:]]*=" "$databases_conf"; then
  printf '%s = %s\n' "$ALIAS" "$DATA_FILE" >>"$databases_conf"
  alias_state="added"
fi

database_state="present"
if [ ! -e "$DATA_FILE" ]; then
  schema_sql "$DATA_FILE" full | sysdba_sql >/dev/null ||
    die "could not create $DATA_FILE"
  database_state="created"
fi
if ! app_user_works "$ALIAS"; then
  echo "CREATE OR ALTER USER $APP_USER PASSWORD '$APP_PASSWORD'; COMMIT;" | sysdba_sql "$ALIAS" ||
    die "could not create the user $APP_USER"
  app_user_works "$ALIAS" ||
    die "the user $APP_USER cannot read the sample database $DATA_FILE; remove the file" \
      "to have it created again"
  [ "$database_state" = "created" ] || database_state="present, user $APP_USER set"
fi

if [ -n "$create_path" ]; then
  [ ! -e "$create_path" ] || die "refusing to overwrite $create_path"
  schema_sql "$create_path" "$create_kind" | sysdba_sql >/dev/null ||
    die "could not create $create_path (the folder must be writable by the user firebird)"
  echo "$create_path"
  exit 0
fi

echo "Firebird server $server_state on $HOST:$PORT; SYSDBA password $password_state;" \
  "alias $ALIAS ($alias_state) -> $DATA_FILE ($database_state); user $APP_USER ready."
