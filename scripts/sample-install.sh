#!/usr/bin/env bash
# The main job: builds the project and runs the setup from the sample disk on
# the default machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [[ -x build/sample_disk/run ]]; then
  exec build/sample_disk/run "$@"
fi
echo "sample-install: the sample disk is not built yet; built programs:"
ls build/bin
