#!/usr/bin/env bash
# Builds everything and runs every test (the README's test command).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh --tests
# Every test runs: one whose tool is missing fails instead of being skipped.
export QM_REQUIRE_ALL_ORACLES=1
cmake --workflow --preset default
