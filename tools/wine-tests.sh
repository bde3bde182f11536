#!/usr/bin/env bash
# Cross-builds the Windows launcher and its tests with mingw-w64 and runs them
# under Wine in a fresh prefix (no display needed). Prints the stage's time.
# Usage: tools/wine-tests.sh [build folder]   (default: build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-win}"
jobs=$(nproc)
started=$(date +%s)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
  -DKORVANE_WERROR=ON -DKORVANE_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

# A prefix of its own for every run, and a Unix-side data home of its own, where
# Wine keeps the recycle bin (its XDG trash).
scratch=$(mktemp -d /tmp/korvane-wine.XXXXXX)
wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  WINEPREFIX="$scratch/prefix" "$wineserver_bin" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME"
unset DISPLAY WAYLAND_DISPLAY
wine64 wineboot --init >/dev/null 2>&1
wineserver -w
export KV_WINE_SANDBOX=1
export KV_TRASH_FILES="Z:${XDG_DATA_HOME//\//\\}\\Trash\\files"

ctest --test-dir "$build" --output-on-failure
echo "== Wine stage: $(($(date +%s) - started)) s"
