#!/usr/bin/env bash
# Builds Qt for Windows (qtbase) from Debian's source package with MinGW-w64,
# once, into the cache; prints the install prefix. The prefix also receives
# SQLite as a DLL (bin/sqlite3.dll, its import library and header under
# 3rdparty/), which Qt's driver and the program both link, so that the
# process has one SQLite; and xxHash's header for the program.
#
# The prefix is named after the Qt version and a hash of everything that
# shapes it (configure options, source versions, the recipe); the marker
# file is written only after a complete install, so a half-built prefix is
# never taken as done. The source packages stay in the cache (common.sh:
# record_sources), fetched again for a prefix built before they were kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/common.sh
exec 3>&1 1>&2   # the prefix goes to stdout, everything else to stderr

configure_options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -release -opensource -confirm-license -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype
    -qt-harfbuzz -qt-pcre -sql-sqlite -system-sqlite -no-sql-odbc -no-sql-psql
    -no-sql-mysql
    # Never the build machine's sqlite3.pc: the driver links the DLL below.
    -no-pkg-config
    # The source package lacks wintab.h.
    -no-feature-tabletevent
)

newest_source_version() {
    apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}
qt_version=$(newest_source_version qtbase-opensource-src)
sqlite_version=$(newest_source_version sqlite3)
if [ -z "$qt_version" ] || [ -z "$sqlite_version" ]; then
    echo "apt-cache knows no qtbase-opensource-src or sqlite3 source: run apt-get update" >&2
    exit 1
fi
upstream=${qt_version%%+*}
upstream=${upstream#*:}
# Raise when the recipe below changes in a way that changes the result.
recipe=2
# What Debian's libsqlite3 enables that the program or a query may rely on,
# so that both platforms run the same SQLite (JSON is built in since 3.38).
sqlite_cflags=(-O2 -DSQLITE_THREADSAFE=1
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS4
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_DBSTAT_VTAB
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_MATH_FUNCTIONS
    -DSQLITE_SECURE_DELETE -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
    -DSQLITE_MAX_VARIABLE_NUMBER=250000)
key=$(printf '%s\n' "${configure_options[@]}" "$qt_version" "$sqlite_version" \
        "${sqlite_cflags[@]}" "$recipe" | sha256sum | cut -c1-10)
prefix="$cache_dir/qt5-win64-$upstream-$key"
marker="$prefix/.complete"
sources=("qtbase-opensource-src=$qt_version" "sqlite3=$sqlite_version")

# A complete prefix: its source packages recorded, its path printed.
done_with_prefix() {
    record_sources "$prefix" "${sources[@]}"
    echo "$prefix" >&3
    exit 0
}
[ -f "$marker" ] && done_with_prefix

mkdir -p "$cache_dir"
# One build at a time per cache: a second run waits for the first.
exec 9>"$cache_dir/.lock-$key"
flock 9
[ -f "$marker" ] && done_with_prefix

started=$SECONDS
work="$cache_dir/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"
echo "Building Qt $qt_version for Windows into $prefix (once; about 10 minutes on 6 cores, 20 on 2)"
fetch_sources "${sources[@]}" >/dev/null
dpkg-source -x "$sources_dir/$(dsc_name "${sources[0]}")" qtbase
dpkg-source -x "$sources_dir/$(dsc_name "${sources[1]}")" sqlite

# The source package ships no SQLite amalgamation: make one, and from it
# the one SQLite of the process: sqlite3.dll beside Qt's DLLs, exporting
# only SQLite's API, with its import library for the driver and the program.
(cd sqlite && ./configure -q >/dev/null && make -s sqlite3.c)
mkdir -p "$prefix/bin" "$prefix/3rdparty/include" "$prefix/3rdparty/lib"
cp sqlite/sqlite3.h "$prefix/3rdparty/include/"
x86_64-w64-mingw32-gcc-posix "${sqlite_cflags[@]}" '-DSQLITE_API=__declspec(dllexport)' -shared \
    sqlite/sqlite3.c -o "$prefix/bin/sqlite3.dll" -Wl,--out-implib,"$prefix/3rdparty/lib/libsqlite3.dll.a"

mkdir qt-build
(cd qt-build && MAKEFLAGS=-j"$(jobs_at_most 6)" ../qtbase/configure "${configure_options[@]}" \
    SQLITE_INCDIR="$prefix/3rdparty/include" SQLITE_LIBDIR="$prefix/3rdparty/lib" \
    -prefix "C:/Qt/$upstream" -extprefix "$prefix")
make -C qt-build -j"$(jobs_at_most 6)" -s
make -C qt-build -s install
if ! x86_64-w64-mingw32-objdump -p "$prefix/plugins/sqldrivers/qsqlite.dll" | grep 'DLL Name: sqlite3.dll' >/dev/null; then
    echo "Qt's SQLite driver does not use sqlite3.dll" >&2
    exit 1
fi

# xxHash for the program's own use (header-only, so the Windows build needs
# no library of it).
cp /usr/include/xxhash.h "$prefix/3rdparty/include/"

cd /
rm -rf "$work"
echo "Qt $qt_version, SQLite $sqlite_version, built in $((SECONDS - started)) s" > "$marker"
echo "Qt built in $((SECONDS - started)) s"
done_with_prefix
