#!/usr/bin/env bash
# Prints the Depends list of what the programs load at run time without linking it: the libraries
# loaded on first use (libzip, libxlsxwriter, libsodium, libpq), Qt's SQLite and PostgreSQL drivers
# and Persian translations, and the Noto fonts the reports fall back on. Each
# package is found from the file the program loads (dpkg -S), with the version installed here as the
# lowest accepted one, so nothing is a hand-written guess.
set -euo pipefail
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
files=(
  "/usr/lib/$arch/libzip.so.4"
  "/usr/lib/$arch/libxlsxwriter.so.4"
  "/usr/lib/$arch/libsodium.so.23"
  "/usr/lib/$arch/libpq.so.5"
  "/usr/lib/$arch/qt6/plugins/sqldrivers/libqsqlite.so"
  "/usr/lib/$arch/qt6/plugins/sqldrivers/libqsqlpsql.so"
  "/usr/share/qt6/translations/qtbase_fa.qm"
  "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"
  "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"
)
declare -A seen=()
depends=()
for f in "${files[@]}"; do
  real=$(readlink -f "$f")
  owner=$(dpkg -S "$real" 2>/dev/null | head -n1 | cut -d: -f1) || true
  [ -n "$owner" ] || owner=$(dpkg -S "$f" 2>/dev/null | head -n1 | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "no package holds $f" >&2
    exit 1
  fi
  [ -n "${seen[$owner]:-}" ] && continue
  seen[$owner]=1
  version=$(dpkg-query -W -f='${Version}' "$owner")
  depends+=("$owner (>= $version)")
done
(IFS=','; echo "${depends[*]}" | sed 's/,/, /g')
