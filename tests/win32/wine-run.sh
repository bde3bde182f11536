#!/usr/bin/env bash
# Runs a Windows test program under Wine, only inside the sandbox that
# tools/wine-tests.sh prepares (a fresh prefix and data home), so that a bare
# ctest never touches the user's own Wine prefix or trash.
set -euo pipefail
if [ -z "${KV_WINE_SANDBOX:-}" ]; then
  echo "run the Windows tests through tools/wine-tests.sh" >&2
  exit 1
fi
exec wine64 "$@"
