# Shell functions shared by the scripts that run Windows programs under Wine through the
# bridge against the local Firebird server (made ready by tools/firebird-up.sh).

# The server and the SYSDBA password that tools/firebird-up.sh sets.
FB_SERVER=127.0.0.1/3050
SYSDBA_PASSWORD='Kplor38T'

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Sets Wine up for the prefix $1 with the bridge found in the folder $2. Wine's own
# services are started first, away from the pipes of what starts the programs.
use_wine_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDLLPATH=$2
  [ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix at $WINEPREFIX (tools/build-windows.sh makes it)"
  [ -f "$2/fbclient.dll.so" ] || fail "no bridge $2/fbclient.dll.so"
  timeout 120 /usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 </dev/null ||
    fail "Wine does not start in $WINEPREFIX"
}

# Makes a new folder that the server (user firebird) can write, and prints its path.
make_server_folder() {
  local folder
  folder=$(mktemp -d /tmp/orv-wine-fbclient.XXXXXX)
  chmod 0755 "$folder"
  chown firebird:firebird "$folder"
  echo "$folder"
}

# The entry points that the client library binding (file $1) resolves by name.
bound_entry_points() {
  sed -n 's/^[[:space:]]*ORV_BIND(\([a-z0-9_]*\));.*/\1/p' "$1"
  sed -n 's/.*LibrarySymbol(module, "\([a-z0-9_]*\)").*/\1/p' "$1"
}

# The Windows path of Linux path $1 through drive Z:, which Wine maps to "/".
drive_path() {
  printf 'Z:%s' "${1//\//\\}"
}

# Runs SQL from standard input as SYSDBA on database $1, in UTF-8.
isql_sysdba() {
  ISC_USER=SYSDBA ISC_PASSWORD=$SYSDBA_PASSWORD timeout 60 isql-fb -q -b -ch UTF8 "$FB_SERVER:$1"
}

# Restores backup $1 into a new database $2 with gbak -c and prints what gbak said.
restore_with_gbak() {
  timeout 300 gbak -c -user SYSDBA -password "$SYSDBA_PASSWORD" "$1" "$FB_SERVER:$2" 2>&1 || true
}

# Drops database $1 when it exists, so that the server lets go of it.
drop_database() {
  [ -e "$1" ] || return 0
  echo "DROP DATABASE;" | isql_sysdba "$1" >/dev/null 2>&1 || true
}

# Fails unless text $1 has a line matching the extended regular expression $2.
expect_line() {
  grep -Eq -- "$2" <<<"$1" || fail "no line matching '$2' in: $1"
}
