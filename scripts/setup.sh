#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when missing,
# then configures and builds into the given folder (default: build/).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

install_missing_packages cmake g++ make qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libsqlite3-dev libxxhash-dev \
    fonts-wqy-microhei qttranslations5-l10n pkgconf libpoppler-private-dev poppler-data libminizip-dev \
    python3 python3-markdown \
    libtesseract-dev libleptonica-dev tesseract-ocr-chi-sim tesseract-ocr-eng qt5-image-formats-plugins \
    libtiff-dev libwebp-dev

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build_dir" -j"$(nproc)"
