#!/usr/bin/env bash
# Runs a Windows executable of the cross build under Wine: the emulator of the
# Windows build, for build-time tools and tests.
#   wine-run.sh QT_PREFIX PROGRAM.exe [ARGS...]
# Inside a test (GUIJIQI_TEST_FOLDER, set by tests/runtest.sh) the program
# runs in a Wine prefix and wineserver of that test's own, ended afterwards;
# otherwise in the build tools' prefix in the cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/wineprefix.sh"

qt_prefix=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# Qt's DLLs, MinGW's C++ runtime and winpthread.
gcc_dlls=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -1)
export WINEPATH="$qt_prefix/bin;$gcc_dlls;/usr/x86_64-w64-mingw32/lib"
# Qt's own plug-ins (the offscreen and Windows platforms) for test programs;
# Z: is the root of the Unix file system in every Wine prefix.
export QT_PLUGIN_PATH="Z:${qt_prefix//\//\\}\\plugins"

if [ -n "${GUIJIQI_TEST_FOLDER:-}" ]; then
    export WINEPREFIX="$GUIJIQI_TEST_FOLDER/wineprefix"
    [ -d "$WINEPREFIX" ] || copy_prefix "$WINEPREFIX"
    status=0
    wine "$@" || status=$?
    # End whatever the test left running in its prefix, and the server.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    exit $status
fi

if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$cache_dir/wine-tools-$(wine_version)"
    if [ ! -f "$WINEPREFIX/.complete" ]; then
        rm -rf "$WINEPREFIX"
        copy_prefix "$WINEPREFIX"
        touch "$WINEPREFIX/.complete"
    fi
fi
exec wine "$@"
