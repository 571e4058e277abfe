#!/usr/bin/env bash
# Installs the Debian packages VELOR builds and tests with. Does nothing when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-tools-dev libgl1-mesa-dev
  libquazip1-qt6-dev libxlsxwriter-dev libsodium-dev zlib1g-dev
  libsqlite3-dev xvfb xauth poppler-utils fonts-noto-core qt6-translations-l10n sqlite3
  libzip-dev libreoffice-writer-nogui libfontconfig-dev
  postgresql libqt6sql6-psql libpq-dev
  clang-format python3
)

# `install-deps.sh package`: what building and checking the Debian package needs besides.
if [ "${1:-}" = package ]; then
  packages=(dpkg-dev lintian desktop-file-utils appstream)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
