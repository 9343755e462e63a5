#!/usr/bin/env bash
# Cross-builds the Windows program folder with MinGW-w64 and Qt for Windows
# built from Debian's source, then zips it, and writes its source beside the
# zip. With --test, also runs the test suite under Wine.
#
#   build-windows/program/        the folder a Windows user runs
#   build-windows/guijiqi-win64.zip
#   build-windows/guijiqi-<version>-source.tar   the project and Debian's
#                                 source packages the folder is built from
#
# Qt, and the text extractor's libraries, are built once into
# ${GUIJIQI_CACHE_DIR:-~/.cache/guijiqi}, keyed by their versions and
# options; later runs reuse them.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/windows/common.sh

run_tests=0
for arg in "$@"; do
    case $arg in
        --test) run_tests=1 ;;
        *) echo "usage: $0 [--test]" >&2; exit 2 ;;
    esac
done

install_packages
qt_prefix=$(scripts/windows/build-qt.sh)
echo "Qt for Windows: $qt_prefix"
extract_roots=$(scripts/windows/build-extract-libs.sh)
echo "The extractor's libraries for Windows: $extract_roots"

build_dir=build-windows
cmake -S . -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DGUIJIQI_WIN_PREFIX="$qt_prefix" \
    -DGUIJIQI_EXTRACT_ROOTS="$extract_roots" \
    -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j"$(jobs_at_most 6)"
scripts/windows/make-program-folder.sh "$build_dir"

if [ "$run_tests" = 1 ]; then
    scripts/windows/run-tests.sh "$build_dir"
fi
