#!/usr/bin/env bash
# Builds everything and runs every test (the README's test command).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh --tests
# The 32-bit build first: the default build's tests start LX programs
# through its loader.
cmake --workflow --preset i386
cmake --workflow --preset default
