#!/usr/bin/env bash
# Builds the Debian package of the three programs: build/orv3-backup_<version>_amd64.deb.
#
#   tools/package.sh            (BUILD_DIR names the build folder, default build)
#
# Install it with "apt-get install ./build/orv3-backup_*.deb", which pulls in what the
# programs need at run time.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ORV_RoveRurare_Console ORV_RezoravOvudedUzide orv3-restore -j2 >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/orv3-backup_*_amd64.deb
