#!/usr/bin/env bash
# Runs the test suite of a Windows build under Wine, in parallel, on an Xvfb
# display of its own (Qt's Windows event dispatcher needs a display even for
# offscreen tests), as large as a screen used at 200 %. Each test gets its own Wine prefix (tests/runtest.sh and
# wine-run.sh).
#   run-tests.sh BUILD_DIR [ctest options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/wineprefix.sh"
build_dir=$1
shift
template_prefix >/dev/null   # made once, before the tests copy it in parallel
xvfb-run -a -s "-screen 0 3840x2160x24 -nolisten tcp" \
    ctest --test-dir "$build_dir" --output-on-failure -j"$(jobs_at_most 6)" --timeout 1800 "$@"
