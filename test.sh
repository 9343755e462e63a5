#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build (build/) and under AddressSanitizer with UndefinedBehaviorSanitizer
# (build-asan/). Set SKIP_SANITIZERS=1 to run only the normal build.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

scripts/setup.sh build
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900)

if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
    scripts/setup.sh build-asan -DGUIJIQI_SANITIZE=ON
    (cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 1800)
fi
