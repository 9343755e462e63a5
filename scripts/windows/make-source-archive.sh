#!/usr/bin/env bash
# Writes the corresponding source of the Windows program folder beside its
# zip, and checks it (check-source-archive.sh):
#   make-source-archive.sh BUILD_DIR
#   BUILD_DIR/guijiqi-<version>-source.tar (its name from app/windows-deploy.cmake)
#     guijiqi-<version>-source/README.txt          what it holds, how to rebuild
#     guijiqi-<version>-source/guijiqi-<version>/  the project as built
#     guijiqi-<version>-source/debian-sources/     Debian's source packages
# The project is HEAD (git archive) when the working tree matches it; else
# the working tree's files, which are what was built, with a loud warning;
# outside a git checkout (a tree unpacked from such an archive) the tree's
# files. A plain tar: the source packages are compressed already.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
cd "$(dirname "$0")/../.."
source scripts/windows/common.sh
started=$(date +%s%N)

name=$(cat "$build_dir/source-archive-name")
top=${name%.tar}
project=${top%-source}

# The source packages the prefixes this build folder was configured with
# were built from (recorded by build-qt.sh and build-extract-libs.sh)...
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
IFS=';' read -ra prefixes <<< "$(cache_value GUIJIQI_WIN_PREFIX);$(cache_value GUIJIQI_EXTRACT_ROOTS)"
dscs=()
for prefix in "${prefixes[@]}"; do
    list="$sources_dir/$(basename "$prefix").list"
    if [ ! -s "$list" ]; then
        echo "No record of the source packages $prefix was built from ($list)" >&2
        exit 1
    fi
    mapfile -t -O ${#dscs[@]} dscs < "$list"
done
# ...and those of the installed packages whose files the binaries link or
# embed, or the folder ships.
installed=()
for package in libz-mingw-w64-dev libxxhash-dev qttranslations5-l10n poppler-data; do
    installed+=("$(dpkg-query -W -f='${source:Package}=${source:Version}' "$package")")
done
fetched=$(fetch_sources "${installed[@]}")
mapfile -t -O ${#dscs[@]} dscs <<< "$fetched"

what_it_is() {
    case ${1%%_*} in
        qtbase-opensource-src) echo "Qt (the Qt5*.dll and plug-ins), with the libraries it bundles" ;;
        sqlite3) echo "SQLite (sqlite3.dll, from the amalgamation made of it)" ;;
        freetype) echo "FreeType, linked into guijiqi-extract.exe" ;;
        poppler) echo "poppler's core, linked into guijiqi-extract.exe (with the patch above)" ;;
        minizip) echo "minizip, linked into guijiqi-extract.exe" ;;
        libjpeg-turbo) echo "libjpeg-turbo, linked into guijiqi-extract.exe (poppler's JPEG decoder)" ;;
        openjpeg2) echo "OpenJPEG, linked into guijiqi-extract.exe (poppler's JPEG 2000 decoder)" ;;
        leptonlib) echo "leptonica, linked into guijiqi-ocr.dll (tesseract's pictures)" ;;
        tesseract) echo "tesseract, linked into guijiqi-ocr.dll (OCR)" ;;
        tiff) echo "LibTIFF, linked into guijiqi-extract.exe (TIFF pictures)" ;;
        libwebp) echo "libwebp, linked into guijiqi-extract.exe (WebP pictures)" ;;
        libz-mingw-w64) echo "zlib (libz-mingw-w64-dev), linked into guijiqi-extract.exe" ;;
        xxhash) echo "xxHash (xxhash.h of libxxhash-dev), compiled into guijiqi.exe" ;;
        qttranslations-opensource-src) echo "Qt's Chinese texts (qttranslations5-l10n), embedded in guijiqi.exe" ;;
        poppler-data) echo "poppler-data/, the CMaps and CID tables" ;;
        *) echo "make-source-archive.sh does not know what $1 is" >&2; return 1 ;;
    esac
}

stage=$(mktemp -d "$build_dir/source.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# Owners and order of the machine that made it left out.
tar_options=(--owner=0 --group=0 --numeric-owner --sort=name)

# The project.
changes=
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    commit=$(git rev-parse HEAD)
    changes=$(git status --porcelain)
    if [ -z "$changes" ]; then
        origin="from commit $commit."
        git archive --prefix="$top/$project/" -o "$stage/project.tar" HEAD
    else
        origin="from commit $commit
    with the changes not committed listed at the end."
        git ls-files -z --cached --others --exclude-standard \
            | while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done \
            | tar -cf "$stage/project.tar" "${tar_options[@]}" --transform "s|^|$top/$project/|S" --null -T -
    fi
else
    origin="from a tree outside git (its build folders left out)."
    find . \( -type d -path './build*' -o -name '*.user' \) -prune -o \( -type f -o -type l \) -printf '%P\0' \
        | tar -cf "$stage/project.tar" "${tar_options[@]}" --transform "s|^|$top/$project/|S" --null -T -
fi

{
    cat <<EOF
澄岚电子文档归集器 (guijiqi) ${project#guijiqi-}: the source of the Windows program folder
================================================================================

本归档是与之同处发布的 guijiqi-win64.zip 的对应源代码：$project/ 是构建所用的
本程序源代码，debian-sources/ 是构建所用的 Debian 12 源代码包原样。在 Debian 12
(amd64) 上于 $project/ 中运行 ./build-windows.sh 即可重新构建。

This archive is the corresponding source of guijiqi-win64.zip, published
beside it.

$project/
    The program as built, $origin
    Its Windows build: build-windows.sh, cmake/mingw-w64.cmake,
    app/windows-deploy.cmake, and in scripts/windows/ the recipes that build
    Qt and the text extractor's libraries from the source packages below
    (build-qt.sh, build-extract-libs.sh) with the one patch they apply
    (poppler-relative-paths.patch, to poppler).

debian-sources/
    Debian 12's source packages, as Debian ships them: each .dsc with the
    files it lists ("dpkg-source -x NAME.dsc" unpacks one with Debian's
    changes).
EOF
    for dsc in "${dscs[@]}"; do
        role=$(what_it_is "$dsc")
        printf '    %s\n        %s\n' "$dsc" "$role"
    done
    cat <<EOF
    MinGW-w64's runtime DLLs (libgcc_s_seh-1.dll, libstdc++-6.dll,
    libwinpthread-1.dll) come with the compiler, from Debian's source
    packages gcc-mingw-w64 and mingw-w64, and are not in this archive.
    tesseract's models in tessdata/ are the files Debian's packages
    tesseract-ocr-chi-sim and tesseract-ocr-eng install, under the Apache
    License 2.0; their source package, tesseract-lang, which holds the
    models of every language (352 MB), is not in this archive.

To rebuild, on Debian 12 (amd64):
    cd $project && ./build-windows.sh
It installs what the build needs (with sudo), builds Qt and the libraries
from the source packages into ~/.cache/guijiqi once, then the program, and
writes build-windows/guijiqi-win64.zip and this archive. It takes each
source package in the newest version apt-cache showsrc knows, from
~/.cache/guijiqi/sources/ when there, else downloading it there: copy
debian-sources/* into that folder to build from these files.
EOF
    if [ -n "$changes" ]; then
        printf '\nChanges not committed to %s, as built\n(git status --short):\n' "$commit"
        sed 's/^/    /' <<< "$changes"
    fi
} > "$stage/README.txt"

out="$stage/$name"
tar -cf "$out" "${tar_options[@]}" -C "$stage" --transform "s|^|$top/|" README.txt
tar -Af "$out" "$stage/project.tar"
mapfile -t files < <(for dsc in "${dscs[@]}"; do
    echo "$dsc"
    dsc_files < "$sources_dir/$dsc" | awk '{ print $3 }'
done | sort -u)
tar -rf "$out" "${tar_options[@]}" -C "$sources_dir" --transform "s|^|$top/debian-sources/|" "${files[@]}"

scripts/windows/check-source-archive.sh "$out" "${dscs[@]}"
# Only the one archive of this build.
rm -f "$build_dir"/guijiqi-*-source.tar
mv "$out" "$build_dir/$name"
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
size_line "Source archive" "$build_dir/$name"
echo "  made and checked in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s"
if [ -n "$changes" ]; then
    cat >&2 <<EOF
WARNING: the working tree differs from commit $commit.
The source archive holds the working tree's files, which are what this build
compiled, and its README lists the changes. Commit them before publishing.
EOF
fi
