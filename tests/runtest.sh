#!/bin/sh
# Runs one test program in a folder of its own, with its own TMPDIR and HOME,
# so that tests share no database, no single-instance guard and no desktop.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# Used only by the sanitizer build; harmless elsewhere.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
work=$(mktemp -d "${TMPDIR:-/tmp}/guijiqi-test.XXXXXX") || exit 1
mkdir -p "$work/tmp" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cd "$work" || exit 1
TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$@"
status=$?
cd / && rm -rf "$work"
exit $status
