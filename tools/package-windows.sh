#!/usr/bin/env bash
# Writes the Windows installer, build-windows/orv3-backup-<version>-x64.msi (or into
# $BUILD_DIR), with Debian's wixl from packaging/windows/orv3-backup.wxs: the console
# and restore programs and, where the Windows build has it, the setup program with its Start menu
# shortcut. Builds the Windows programs first when the console program is missing.
# Installs what it needs from Debian's packages when missing; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh wixl msitools

build=${BUILD_DIR:-build-windows}
console="$build/ORV_RoveRurare_Console.exe"
if [ ! -f "$console" ]; then
  BUILD_DIR="$build" ORV_SKIP_TESTS=1 tools/build-windows.sh
fi
version=$(sed -n 's/^project(orv3_backup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No version in CMakeLists.txt" >&2; exit 1; }

# wixl takes the programs from the folder it runs in: a fresh one with them alone.
staging="$build/msi-staging"
rm -rf "$staging"
mkdir -p "$staging"
cp "$console" "$build/orv3-restore.exe" "$staging/"
with_setup=no
for setup in "$build/ORV_RezoravOvudedUzide.exe" "$build/setup/ORV_RezoravOvudedUzide.exe"; do
  if [ -f "$setup" ]; then
    cp "$setup" "$staging/"
    with_setup=yes
    break
  fi
done
if [ "$with_setup" = no ]; then
  echo "The Windows build has no setup program yet: the installer holds the console" \
    "program alone, without the Start menu shortcut."
fi

msi="orv3-backup-$version-x64.msi"
wxs="$PWD/packaging/windows/orv3-backup.wxs"
(cd "$staging" && wixl -a x64 -D Version="$version" -D WithSetup="$with_setup" -o "../$msi" "$wxs")
rm -rf "$staging"
echo "Wrote $build/$msi"
