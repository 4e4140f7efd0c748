#!/bin/sh
# make demo: a fresh sample BBS, one Torvane run in it (the sysop answers), then what the run
# changed. The sample's state before the run is kept beside it for the comparison.
# Usage: demo.sh BUILD_DIR [SAMPLE_DIR]   (default BUILD_DIR/demo-bbs)
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=${2:-$build/demo-bbs}
rm -rf "$top"
mkdir -p "$top"
top=$(cd "$top" && pwd)
# The main directory is RG, so the data path is C:\RG\DATA\ as on the sysop's own BBS.
"$here/make-demo-bbs.sh" "$top/RG" >/dev/null
cp -R "$top/RG" "$top/before"
status=0
(cd "$top/RG" && "$build/torvane") || status=$?
"$build/tools/demo_report" "$top/before" "$top/RG" "$status" "$build/torvane"
