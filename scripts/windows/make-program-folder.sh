#!/usr/bin/env bash
# Checks the Windows program folder of a cross build, zips it, and writes
# the source archive beside the zip (make-source-archive.sh).
#   make-program-folder.sh BUILD_DIR
# The zip holds one folder, guijiqi/, that a Windows user unpacks and runs.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_dir=$(cd "$1" && pwd)
program="$build_dir/program"

expected="guijiqi.exe
LICENSES/Apache-2.0.txt
LICENSES/GPL-2.0.txt
LICENSES/GPL-3.0.txt
LICENSES/LGPL-3.0.txt
LICENSES/MinGW-w64-GCC-runtime-copyright.txt
LICENSES/MinGW-w64-winpthreads-copyright.txt
LICENSES/Qt-copyright.txt
LICENSES/README.txt
LICENSES/SQLite-copyright.txt
LICENSES/freetype.txt
LICENSES/guijiqi-GPL-3.0-or-later.txt
LICENSES/leptonica.txt
LICENSES/libjpeg-turbo.txt
LICENSES/libtiff.txt
LICENSES/libwebp.txt
LICENSES/minizip.txt
LICENSES/openjpeg.txt
LICENSES/poppler-data.txt
LICENSES/poppler.txt
LICENSES/tessdata.txt
LICENSES/tesseract.txt
LICENSES/xxHash-copyright.txt
guijiqi-extract.exe
guijiqi-ocr.dll
libgcc_s_seh-1.dll
libstdc++-6.dll
libwinpthread-1.dll
platforms/qwindows.dll
plugins4qt/imageformats/qgif.dll
plugins4qt/imageformats/qjpeg.dll
plugins4qt/sqldrivers/qsqlite.dll
Qt5Concurrent.dll
Qt5Core.dll
Qt5Gui.dll
Qt5Sql.dll
Qt5Widgets.dll
shuju.db3
sqlite3.dll
styles/qwindowsvistastyle.dll
tessdata/chi_sim.traineddata
tessdata/eng.traineddata
使用指南.html"
actual=$(cd "$program" && find . -type f -not -path './poppler-data/*' | sed 's|^\./||' | LC_ALL=C sort -f)
if [ "$actual" != "$(echo "$expected" | LC_ALL=C sort -f)" ]; then
    echo "The program folder $program does not hold exactly what it should:" >&2
    diff <(echo "$expected" | LC_ALL=C sort -f) <(echo "$actual") >&2 || true
    exit 1
fi

# The COFF header's PointerToSymbolTable and NumberOfSymbols, as "pointer
# count": the header follows the "PE\0\0" signature, whose offset is at 0x3c.
symbol_table() {
    local pe
    pe=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
    if [ "$(od -An -tx1 -j "$pe" -N 4 "$1" | tr -d ' ')" != 50450000 ]; then
        echo "no PE header"
        return
    fi
    od -An -tu4 -j $((pe + 12)) -N 8 "$1" | awk '{print $1, $2}'
}

# Shipped stripped: no binary may carry debugging sections or a symbol table
# (the build keeps the unstripped ones in unstripped/).
while IFS= read -r binary; do
    if x86_64-w64-mingw32-objdump -h "$binary" | grep ' \.debug_' >/dev/null; then
        echo "$binary carries debugging sections" >&2
        exit 1
    fi
    symbols=$(symbol_table "$binary")
    if [ "$symbols" != "0 0" ]; then
        echo "$binary carries a symbol table (pointer and count: $symbols)" >&2
        exit 1
    fi
done < <(find "$program" -name '*.exe' -o -name '*.dll')

# One SQLite in the process: the program and Qt's driver both use sqlite3.dll.
for binary in guijiqi.exe plugins4qt/sqldrivers/qsqlite.dll; do
    # grep reads to the end: with -q, objdump's broken pipe fails the pipeline.
    if ! x86_64-w64-mingw32-objdump -p "$program/$binary" | grep 'DLL Name: sqlite3.dll' >/dev/null; then
        echo "$binary does not use sqlite3.dll" >&2
        exit 1
    fi
done

# The executables' resources: icon and its group (types 3 and 14), version
# information (16), manifest (24). (A binary without any must reach the
# message: grep's failure would end the script silently.)
for binary in guijiqi.exe guijiqi-extract.exe; do
    types=$(x86_64-w64-mingw32-objdump -p "$program/$binary" \
        | sed -n '/The .rsrc Resource Directory section/,$p' | { grep -E '^0[0-9a-f]{2}   Entry: ID' || true; } \
        | awk '{print $4}' | tr -d , | tr '\n' ' ')
    if [ "$types" != "0x000003 0x00000e 0x000010 0x000018 " ]; then
        echo "$binary lacks its icon, version information or manifest (resource types: $types)" >&2
        exit 1
    fi
done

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

# The OCR models: Debian's tesseract-ocr-chi-sim and tesseract-ocr-eng as
# installed (the list above allows no other file in tessdata/).
for model in chi_sim eng; do
    if ! cmp -s /usr/share/tesseract-ocr/5/tessdata/$model.traineddata "$program/tessdata/$model.traineddata"; then
        echo "The program folder's tessdata/$model.traineddata differs from /usr/share/tesseract-ocr/5/tessdata/" >&2
        exit 1
    fi
done

# The licences' README names the source archive published beside the zip.
source_archive=$(cat "$build_dir/source-archive-name")
if ! grep -F "$source_archive" "$program/LICENSES/README.txt" >/dev/null \
    || grep -F @ "$program/LICENSES/README.txt" >/dev/null; then
    echo "The program folder's LICENSES/README.txt does not name $source_archive, or holds a placeholder" >&2
    exit 1
fi

zip_file="$build_dir/guijiqi-win64.zip"
rm -f "$zip_file"
# Python's zipfile marks names beyond ASCII (使用指南.html) as UTF-8, which
# Windows reads as such; Info-ZIP's zip leaves them unmarked, and Windows
# reads them in the local code page.
python3 - "$program" "$zip_file" <<'EOF'
import os, sys, zipfile
program, zip_file = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(zip_file, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for folder, dirs, files in os.walk(program):
        dirs.sort()
        for name in [""] + sorted(files):
            path = os.path.join(folder, name) if name else folder
            archive.write(path, os.path.join("guijiqi", os.path.relpath(path, program)))
EOF
echo "Program folder: $program"
size_line Zip "$zip_file"
"$(dirname "$0")/make-source-archive.sh" "$build_dir"
