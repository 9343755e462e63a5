#!/usr/bin/env bash
# Checks the Windows program folder of a cross build and zips it.
#   make-program-folder.sh BUILD_DIR
# The zip holds one folder, guijiqi/, that a Windows user unpacks and runs.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
program="$build_dir/program"

expected="guijiqi.exe
guijiqi-extract.exe
LICENSES/freetype.txt
LICENSES/GPL-2.0.txt
LICENSES/minizip.txt
LICENSES/poppler-data.txt
LICENSES/poppler.txt
libgcc_s_seh-1.dll
libstdc++-6.dll
libwinpthread-1.dll
platforms/qwindows.dll
plugins4qt/imageformats/qjpeg.dll
plugins4qt/sqldrivers/qsqlite.dll
Qt5Core.dll
Qt5Gui.dll
Qt5Sql.dll
Qt5Widgets.dll
shuju.db3
styles/qwindowsvistastyle.dll"
actual=$(cd "$program" && find . -type f -not -path './poppler-data/*' | sed 's|^\./||' | LC_ALL=C sort -f)
if [ "$actual" != "$(echo "$expected" | LC_ALL=C sort -f)" ]; then
    echo "The program folder $program does not hold exactly what it should:" >&2
    diff <(echo "$expected" | LC_ALL=C sort -f) <(echo "$actual") >&2 || true
    exit 1
fi

# The text extractor's CMaps and CID tables: Debian's poppler-data as installed.
for part in cMap cidToUnicode; do
    if ! diff -rq /usr/share/poppler/$part "$program/poppler-data/$part" >&2; then
        echo "The program folder's poppler-data/$part differs from /usr/share/poppler/$part" >&2
        exit 1
    fi
done
if [ "$(LC_ALL=C ls "$program/poppler-data")" != "$(printf 'cMap\ncidToUnicode')" ]; then
    echo "The program folder's poppler-data/ holds more than cMap/ and cidToUnicode/" >&2
    exit 1
fi

zip_file="$build_dir/guijiqi-win64.zip"
stage=$(mktemp -d "$build_dir/zip.XXXXXX")
cp -a "$program" "$stage/guijiqi"
rm -f "$zip_file"
(cd "$stage" && zip -q -r -X "$zip_file" guijiqi)
rm -rf "$stage"
echo "Program folder: $program"
echo "Zip: $zip_file ($(du -h "$zip_file" | cut -f1))"
