#!/usr/bin/env bash
# The main job: builds the project and runs the setup from the sample disk on
# the default machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target sample_disk
exec build/sample_disk/run "$@"
