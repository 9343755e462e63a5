#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program from its folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
exec build/program/guijiqi "$@"
