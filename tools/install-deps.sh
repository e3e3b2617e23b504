#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, only those missing:
# among them what the package orv3-backup depends on (the package test installs it with
# dpkg, which installs no dependencies), dpkg-dev, which CPack uses to find them, and
# lintian and man-db, with which the package test checks the package and its manual pages.
# Safe to run again and again. With package names as arguments, installs those instead
# (the Windows build names its own).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev
  firebird-dev firebird3.0-server firebird3.0-utils
  zlib1g-dev libgcrypt20-dev
  unzip zip p7zip-full python3 gzip pigz libdeflate-tools
  xvfb xauth netpbm fonts-dejavu-core fonts-dejavu-extra
  cron dpkg-dev lintian man-db
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
