#!/usr/bin/env bash
# Builds everything and runs every test (the README's test command).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh --tests
cmake --workflow --preset default
