#!/usr/bin/env bash
# Checks a source archive of make-source-archive.sh:
#   check-source-archive.sh ARCHIVE DSC...
# It must hold its README; the project of the version in its name, with the
# Windows build's recipes and patch; and each named .dsc with every file the
# .dsc lists, of the SHA-256 it lists.
set -euo pipefail
archive=$1
shift
source "$(dirname "$0")/common.sh"
top=$(basename "$archive" .tar)
project=${top%-source}
fail() {
    echo "The source archive $archive $*" >&2
    exit 1
}
[ $# -gt 0 ] || fail "was to be checked for no source package"

members=$(tar -tf "$archive")
for file in README.txt "$project/CMakeLists.txt" "$project/build-windows.sh" \
    "$project/scripts/windows/build-qt.sh" "$project/scripts/windows/build-extract-libs.sh" \
    "$project/scripts/windows/poppler-relative-paths.patch"; do
    grep -xF "$top/$file" <<< "$members" >/dev/null || fail "lacks $top/$file"
done
tar -xOf "$archive" "$top/$project/CMakeLists.txt" \
    | grep -F "project(guijiqi VERSION ${project#guijiqi-} " >/dev/null \
    || fail "holds a project whose version is not ${project#guijiqi-}"

# One pass over the source packages: "SHA256 NAME" of each file.
sums=$(tar -xf "$archive" "$top/debian-sources" \
    --to-command='printf "%s %s\n" "$(sha256sum | cut -d" " -f1)" "${TAR_FILENAME##*/}"')
for dsc in "$@"; do
    awk -v dsc="$dsc" '$2 == dsc { found = 1 } END { exit !found }' <<< "$sums" || fail "lacks $dsc"
    listed=$(tar -xOf "$archive" "$top/debian-sources/$dsc" | dsc_files)
    [ -n "$listed" ] || fail "holds a $dsc that lists no files"
    while read -r sum _ file; do
        grep -xF "$sum $file" <<< "$sums" >/dev/null || fail "lacks $file of $dsc, or holds it with another SHA-256"
    done <<< "$listed"
done
