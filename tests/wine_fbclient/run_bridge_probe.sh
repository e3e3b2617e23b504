#!/usr/bin/env bash
# Runs bridge_probe.exe under Wine against a new disposable database on the local server,
# through the bridge, and checks on the Linux side what it did: the database dropped
# (attached by its Windows path), the probe's own restore dropped again, the backup it
# made restored by gbak -c, and the row it inserted present in the restored copy with
# every value as written. The probe also resolves every entry point that the programs
# bind (read from fbaccess/client_library.cpp).
#
#   run_bridge_probe.sh PROBE_EXE BRIDGE_DLL_DIR WINE WINEPREFIX
#
# Wine programs are started from here, never the other way round.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 PROBE_EXE BRIDGE_DLL_DIR WINE WINEPREFIX" >&2; exit 2; }
probe=$1
dll_dir=$2
wine=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/wine_fbclient_env.sh"
use_wine_prefix "$4" "$dll_dir"

work=$(make_server_folder)
cleanup() {
  drop_database "$work/restored.fdb"
  rm -rf "$work"
}
trap cleanup EXIT

timeout 120 "$root/tools/firebird-up.sh" --create-db "$work/probe.fdb" full >/dev/null

mapfile -t entries < <(bound_entry_points "$root/fbaccess/client_library.cpp")
echo "The programs bind ${#entries[@]} entry points: ${entries[*]}"
[ "${#entries[@]}" -ge 30 ] || fail "found only ${#entries[@]} entry points in client_library.cpp"

start=$(date +%s%N)
status=0
timeout 180 "$wine" "$probe" "$FB_SERVER" "$work/probe.fdb" "$(drive_path "$work/probe.fdb")" \
  "$(drive_path "$work/probe.fbk")" SYSDBA "$SYSDBA_PASSWORD" "${entries[@]}" >"$work/probe.log" 2>&1 </dev/null || status=$?
cat "$work/probe.log"
echo "The probe ran for $((($(date +%s%N) - start) / 1000000)) ms under Wine."
[ "$status" -eq 0 ] || fail "the probe exited with $status"
grep -q '^all entry points answered' "$work/probe.log" || fail "the probe did not finish"

# isc_drop_database removed the file on the server's side.
[ ! -e "$work/probe.fdb" ] || fail "the database is still there after isc_drop_database"
[ ! -e "$work/restored_by_probe.fdb" ] || fail "the probe's restored database is still there"

# The backup that the service manager made is restored by gbak, and holds the row.
[ -s "$work/probe.fbk" ] || fail "no backup file $work/probe.fbk"
restore=$(restore_with_gbak "$work/probe.fbk" "$work/restored.fdb")
if grep -qi "not online\|error" <<<"$restore"; then fail "gbak -c failed: $restore"; fi
rows=$(isql_sysdba "$work/restored.fdb" <<'SQL'
SET LIST ON;
SELECT TOCOL, SUBJECT, MSGDATE, REMARKS FROM BUCKSLIPS WHERE TOCOL = 'WINE-BRIDGE';
SELECT COUNT(*) AS ALL_ROWS FROM BUCKSLIPS;
SQL
)
echo "$rows"
expect_line "$rows" '^TOCOL +WINE-BRIDGE$'
expect_line "$rows" '^SUBJECT +Grüße aus Wine$'
expect_line "$rows" '^MSGDATE +2024-02-29 23:58:07.0000$'
expect_line "$rows" '^First segment, second segment été.$'
expect_line "$rows" '^ALL_ROWS +3$'
echo "The restored backup holds the probe's row."
