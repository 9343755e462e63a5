# Shared by the Windows build scripts (sourced).
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

cache_dir=${GUIJIQI_CACHE_DIR:-$HOME/.cache/guijiqi}

# All cores, but no more than the given number: the build machines are
# shared (6 at most).
jobs_at_most() {
    local n
    n=$(nproc)
    [ "$n" -gt "$1" ] && n=$1
    echo "$n"
}

# The cross compilers (posix thread model: Qt needs it), Wine to run the
# results, Xvfb for a display, what building Qt and SQLite from source takes,
# Qt's Chinese texts (qttranslations5-l10n), which the program embeds, and
# MinGW's zlib and poppler-data for the text extractor, nasm for
# libjpeg-turbo's SIMD code, tesseract's Chinese and English models, which
# the program folder ships, and Python's markdown for the user's guide.
install_packages() {
    local packages=(cmake make g++ g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
        wine wine64 xvfb xauth dpkg-dev tcl zip python3 python3-markdown libxxhash-dev fonts-wqy-microhei fonts-wine
        qttranslations5-l10n libz-mingw-w64-dev poppler-data nasm
        tesseract-ocr-chi-sim tesseract-ocr-eng)
    # Qt for Windows is built from Debian's source package: that needs a
    # deb-src entry for the suites the binary packages come from.
    local update=()
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        update=(--update)
        echo "Adding a deb-src entry beside /etc/apt/sources.list.d/debian.sources"
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    fi
    install_missing_packages "${update[@]}" "${packages[@]}"
}

# Debian's source packages, as Debian ships them (a .dsc and the files it
# lists), of what the Windows folder is built from: kept beside the built
# prefixes for the source archive (make-source-archive.sh).
sources_dir=$cache_dir/sources

# The .dsc's name of PACKAGE=VERSION (file names carry no epoch).
dsc_name() {
    local package=${1%%=*} version=${1#*=}
    echo "${package}_${version#*:}.dsc"
}

# The files a .dsc lists, "SHA256 SIZE NAME" a line, from standard input.
dsc_files() {
    awk '/^Checksums-Sha256:/ { f = 1; next } /^[^ ]/ { f = 0 } f && NF == 3'
}

# Whether the .dsc and every file it lists, at its size, are beside it.
sources_complete() {
    [ -f "$1" ] || return 1
    local size name
    while read -r _ size name; do
        [ "$(stat -c %s "$(dirname "$1")/$name" 2>/dev/null)" = "$size" ] || return 1
    done < <(dsc_files < "$1")
}

# fetch_sources PACKAGE=VERSION...
# Downloads into sources_dir the source packages not complete there, and
# prints their .dsc names.
fetch_sources() {
    local spec missing=()
    mkdir -p "$sources_dir"
    for spec in "$@"; do
        sources_complete "$sources_dir/$(dsc_name "$spec")" || missing+=("$spec")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Fetching the source packages ${missing[*]} into $sources_dir" >&2
        (cd "$sources_dir" && flock .lock apt-get source -q --download-only "${missing[@]}") >&2
    fi
    for spec in "$@"; do
        if ! sources_complete "$sources_dir/$(dsc_name "$spec")"; then
            echo "apt-get source left $spec incomplete in $sources_dir" >&2
            return 1
        fi
        dsc_name "$spec"
    done
}

# record_sources PREFIX PACKAGE=VERSION...
# Fetches the source packages a built prefix came from and records their
# .dsc names in sources_dir/<prefix's name>.list.
record_sources() {
    local list new
    list="$sources_dir/$(basename "$1").list"
    shift
    mkdir -p "$sources_dir"
    new=$(mktemp "$list.XXXXXX")
    fetch_sources "$@" > "$new"
    chmod 644 "$new"
    mv "$new" "$list"
}

# "NAME: PATH (BYTES bytes, MB)" of a file.
size_line() {
    local bytes
    bytes=$(stat -c %s "$2")
    echo "$1: $2 ($bytes bytes, $(awk -v b="$bytes" 'BEGIN { printf "%.1f MB, %.1f MiB", b / 1e6, b / 1048576 }'))"
}
