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
GUIJIQI_TEST_FOLDER="$work" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$@"
status=$?

# A killed program leaves its System V segment and semaphore behind. Their
# keys come from the key files' inode numbers, and inodes are reused as soon
# as this folder is gone, so remove what belongs to this test's key files.
for f in "$work"/tmp/qipc_*; do
    [ -e "$f" ] || continue
    key=$(printf '0x%08x' $(( ($(stat -c %i "$f") & 0xffff) | (($(stat -c %d "$f") & 0xff) << 16) | (0x51 << 24) )))
    ipcs -m | awk -v k="$key" '$1 == k && $6 == 0 { print $2 }' | xargs -r -n1 ipcrm -m 2>/dev/null
    ipcs -s | awk -v k="$key" '$1 == k { print $2 }' | xargs -r -n1 ipcrm -s 2>/dev/null
done
cd / && rm -rf "$work"
exit $status
