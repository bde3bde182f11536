#!/usr/bin/env bash
# The launcher beside surf and chromium --app on the demo site, and its update
# download beside curl -o (see login_bench.py). Builds the launcher and the
# download driver first; runs on a virtual X server of its own when there is
# no display. The full form is the default (7 runs); --short is CI's 3 runs.
# Usage: tests/bench/login_bench.sh [--short] [--runs N] [--settle S] [--idle S] [--download-mb N]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -G Ninja -DKORVANE_BENCH=ON -DKORVANE_TESTS=ON >/dev/null
cmake --build build --target korvane download_bench korvane-version-newer >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  exec tools/with-display.sh python3 -u tests/bench/login_bench.py "$@"
fi
exec python3 -u tests/bench/login_bench.py "$@"
