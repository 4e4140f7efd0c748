#!/usr/bin/env bash
# Packs the staged folder into the Windows zip so that every build of one commit gives the same
# bytes: each entry's time is SOURCE_DATE_EPOCH (unless set, the last commit's time, as the .deb
# takes it; outside git, the date of debian/changelog's latest entry, as dpkg-buildpackage does),
# written in UTC; fixed permissions; no extra fields (zip -X, so no owner and no second time
# stamp); the entries in byte order of their names.
# Usage: pack-zip.sh SOURCE_DIR STAGE_PARENT FOLDER ZIP
set -eu
src=$1
parent=$2
folder=$3
zip=$4
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p;T;q' "$src/debian/changelog")" +%s)
fi
cd "$parent"
find "$folder" -type d -exec chmod 0755 {} +
find "$folder" -type f -name '*.exe' -exec chmod 0755 {} +
find "$folder" -type f ! -name '*.exe' -exec chmod 0644 {} +
find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip"
find "$folder" | LC_ALL=C sort | TZ=UTC zip -X -q "$zip" -@
