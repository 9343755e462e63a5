#!/usr/bin/env bash
# The documentation pictures of the Windows build, taken under Wine on the
# real Windows platform (not offscreen) at 100, 150 and 200 % display scale:
#   scripts/windows/screenshots.sh [BUILD_DIR [OUTPUT_DIR]]
# At 96 dpi the same pictures as tools/screenshots makes on Linux; at 144 and
# 192 dpi the search tab as mainwindow-search-144dpi.png and -192dpi.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/common.sh
build_dir=$(realpath "${1:-build-windows}")
out=$(realpath -m "${2:-docs/windows}")
qt_prefix=$(sed -n 's/^GUIJIQI_WIN_PREFIX:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
tool="$build_dir/tools/screenshots.exe"
mkdir -p "$out"

shoot() {   # DPI OUTPUT_FOLDER
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/guijiqi-shots.XXXXXX")
    GUIJIQI_TEST_FOLDER="$work" GUIJIQI_WINE_DPI=$1 QT_QPA_PLATFORM=windows \
        xvfb-run -a -s "-screen 0 3840x2160x24 -nolisten tcp" \
        scripts/windows/wine-run.sh "$qt_prefix" "$tool" "Z:${2//\//\\}"
    rm -rf "$work"
}

shoot 96 "$out"
for dpi in 144 192; do
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/guijiqi-shots.XXXXXX")
    shoot "$dpi" "$tmp"
    cp "$tmp/mainwindow-search.png" "$out/mainwindow-search-${dpi}dpi.png"
    rm -rf "$tmp"
done
ls -l "$out"
