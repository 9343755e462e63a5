#!/usr/bin/env bash
# The benchmarks: installs the sqlite3 shell, the tesseract and pdftotext
# commands, the Noto CJK fonts and Xapian's Python bindings (the content
# search's yardstick) when missing, builds in Release
# into build-bench/, generates the data, runs every scenario, prints the table
# and writes docs/benchmarks.md. BENCH_RUNS sets the measured runs (default 7).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/lib.sh

install_missing_packages sqlite3 tesseract-ocr poppler-utils fonts-noto-cjk python3-xapian

BUILD_TYPE=Release scripts/setup.sh build-bench

build-bench/bench/guijiqi-bench run \
    --build build-bench \
    --work build-bench/bench-work \
    --report docs/benchmarks.md \
    --notes bench/benchmarks-notes.md \
    --runs "${BENCH_RUNS:-7}"

# What the attachment checksums add to an import, and the start-up check.
build-bench/bench/guijiqi-bench-integrity docs/benchmarks-integrity.md build-bench/bench-work/integrity

# The search in the attachments' contents, the extraction in the window's
# background and the import beside it. The store (BENCH_CONTENT_DOCUMENTS,
# default 100,000 documents of about 10 KB of text) is generated on the first
# run and kept in build-bench/bench-work/content/.
build-bench/bench/guijiqi-bench-content run --build build-bench --work build-bench/bench-work \
    --report docs/benchmarks-content.md --runs "${BENCH_RUNS:-7}"

# Opt-in, as each size generates a store and Xapian's index of it (300,000
# documents: 7 GB each, about 40 minutes): the content search at the
# sizes of BENCH_CONTENT_SIZES (say "10000 300000"), each into
# docs/benchmarks-content-<size>.md, then the table and the plot over every
# size beside the one above (docs/benchmarks-content-sizes.md and .svg).
if [ -n "${BENCH_CONTENT_SIZES:-}" ]; then
    reports=(docs/benchmarks-content.md)
    for size in $BENCH_CONTENT_SIZES; do
        BENCH_CONTENT_DOCUMENTS=$size build-bench/bench/guijiqi-bench-content run --build build-bench \
            --work build-bench/bench-work --report "docs/benchmarks-content-$size.md" --runs "${BENCH_RUNS:-7}"
        reports+=("docs/benchmarks-content-$size.md")
    done
    python3 bench/contentsizes.py docs/benchmarks-content-sizes.md docs/benchmarks-content-sizes.svg "${reports[@]}"
fi

# OCR against the tesseract command, the background extraction of a backlog
# of 200 text PDFs against pdftotext under xargs -P 6, and the accuracy of OCR
# on pages made from known text, clean and degraded.
build-bench/bench/guijiqi-bench-ocr run --build build-bench --work build-bench/bench-work \
    --report docs/benchmarks-ocr.md --notes bench/benchmarks-ocr-notes.md --runs "${BENCH_OCR_RUNS:-3}"

# Opt-in, as it writes a store of 2 GB: a start with the store evicted from
# the page cache, the bytes read and the time to the idle window.
if [ "${BENCH_COLDSTART:-0}" = 1 ]; then
    build-bench/bench/guijiqi-bench-coldstart docs/benchmarks-coldstart.md build-bench/bench-work/coldstart \
        this=build-bench
fi
