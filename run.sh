#!/usr/bin/env bash
# Installs what is missing, builds the Release programs and starts the editor.
# Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
exec build/bin/quorvel "$@"
