# Shared by the Windows build scripts (sourced).

cache_dir=${GUIJIQI_CACHE_DIR:-$HOME/.cache/guijiqi}

# All cores, but no more than the given number: the build machines are
# shared (6 at most).
jobs_at_most() {
    local n
    n=$(nproc)
    [ "$n" -gt "$1" ] && n=$1
    echo "$n"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The cross compilers (posix thread model: Qt needs it), Wine to run the
# results, Xvfb for a display, what building Qt and SQLite from source takes,
# Qt's Chinese texts (qttranslations5-l10n), which the program embeds, and
# MinGW's zlib and poppler-data for the text extractor.
install_packages() {
    local packages=(cmake make g++ g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
        wine wine64 xvfb xauth dpkg-dev tcl zip python3 libxxhash-dev fonts-wqy-microhei fonts-wine
        qttranslations5-l10n libz-mingw-w64-dev poppler-data)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    # Qt for Windows is built from Debian's source package: that needs a
    # deb-src entry for the suites the binary packages come from.
    local need_src=0
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        need_src=1
        echo "Adding a deb-src entry beside /etc/apt/sources.list.d/debian.sources"
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    fi
    if [ ${#missing[@]} -gt 0 ] || [ "$need_src" = 1 ]; then
        export DEBIAN_FRONTEND=noninteractive
        as_root apt-get update -q
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}
