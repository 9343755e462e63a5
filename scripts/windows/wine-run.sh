#!/usr/bin/env bash
# Runs a Windows executable of the cross build under Wine: the emulator of the
# Windows build, for build-time tools and tests.
#   wine-run.sh QT_PREFIX PROGRAM.exe [ARGS...]
# Inside a test (GUIJIQI_TEST_FOLDER, set by tests/runtest.sh) the program
# runs in a Wine prefix and wineserver of that folder's own, ended afterwards;
# otherwise in the build tools' prefix in the cache. GUIJIQI_WINE_DPI sets a
# test prefix's screen resolution.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/wineprefix.sh"

qt_prefix=$1
shift
# The Wine prefixes are kept beside Qt, whatever HOME a test has.
cache_dir=$(dirname "$qt_prefix")
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# Qt's DLLs, MinGW's C++ runtime and winpthread.
gcc_dlls=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -1)
export WINEPATH="$qt_prefix/bin;$gcc_dlls;/usr/x86_64-w64-mingw32/lib"
# Z: is the root of the Unix file system in every Wine prefix.
unix_to_wine_path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

# Qt's own plug-ins (the offscreen and Windows platforms) for test programs.
export QT_PLUGIN_PATH="$(unix_to_wine_path "$qt_prefix/plugins")"
# Wine keeps the Unix side's QT_* variables from Windows programs (they are
# meant for the Unix Qt); it passes WINEQT_* on as QT_*.
for name in $(compgen -e | grep '^QT_' || true); do
    export "WINE$name=${!name}"
done

if [ -n "${GUIJIQI_TEST_FOLDER:-}" ]; then
    export WINEPREFIX="$GUIJIQI_TEST_FOLDER/wineprefix"
    if [ ! -d "$WINEPREFIX" ]; then
        copy_prefix "$WINEPREFIX"
        # A test of another display scale (tests/CMakeLists.txt).
        [ -n "${GUIJIQI_WINE_DPI:-}" ] && set_prefix_dpi "$GUIJIQI_WINE_DPI"
    fi
    # Qt's offscreen platform on Windows reads fonts from one folder, not
    # from Windows: give it Tahoma (Wine's) and the Chinese font of Linux.
    if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
        fonts="$GUIJIQI_TEST_FOLDER/fonts"
        mkdir -p "$fonts"
        ln -sf /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
            /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
        export WINEQT_QPA_FONTDIR
        WINEQT_QPA_FONTDIR=$(unix_to_wine_path "$fonts")
    fi
    # Windows has no file-size limit for a process: a test that fills the
    # disk (GUIJIQI_SMALL_DISK_KB, tests/CMakeLists.txt) gets a tmpfs of that size,
    # checked to be one before it is named, and unmounted afterwards. Without
    # the right to mount, the test skips.
    if [ -n "${GUIJIQI_SMALL_DISK_KB:-}" ]; then
        disk="$GUIJIQI_TEST_FOLDER/smalldisk"
        mkdir -p "$disk"
        if mount -t tmpfs -o "size=${GUIJIQI_SMALL_DISK_KB}k,mode=0777" guijiqi-smalldisk "$disk" 2>/dev/null; then
            trap 'umount "$disk" 2>/dev/null || true' EXIT
            if [ "$(findmnt -n -b -o FSTYPE,SIZE --mountpoint "$disk" | tr -s ' ')" \
                 = "tmpfs $((GUIJIQI_SMALL_DISK_KB * 1024))" ]; then
                export GUIJIQI_SMALL_DISK
                GUIJIQI_SMALL_DISK=$(unix_to_wine_path "$disk")
            fi
        fi
    fi
    # Qt Test's output through Wine's console pipe is incomplete; a file is
    # reliable. Wine's note that Z: has no volume label is dropped.
    result="$GUIJIQI_TEST_FOLDER/result.txt"
    output=()
    case $(basename "$1") in tst_*) output=(-o "$(unix_to_wine_path "$result"),txt") ;; esac
    status=0
    wine "$@" "${output[@]}" 2> >(grep -v 'FS volume label and serial are not available' >&2) || status=$?
    [ -f "$result" ] && cat "$result"
    # End whatever the test left running in its prefix, and the server.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    exit $status
fi

if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$cache_dir/wine-tools-$(wine_version)"
    if [ ! -f "$WINEPREFIX/.complete" ]; then
        (
            flock 9
            if [ ! -f "$WINEPREFIX/.complete" ]; then
                rm -rf "$WINEPREFIX"
                copy_prefix "$WINEPREFIX"
                touch "$WINEPREFIX/.complete"
            fi
        ) 9>"$cache_dir/.lock-wine-tools"
    fi
fi
exec wine "$@"
