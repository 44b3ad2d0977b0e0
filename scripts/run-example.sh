#!/usr/bin/env bash
# Sets up a fresh Debian machine (packages, build) and runs Stavik on the bundled example scene:
# a mountainside of 1600 x 1100 cells (2 x 2 tiles) with about 400 source cells in three release
# zones, Holmgren spreading with a reach angle of 22 degrees. Prints where the results are.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target stavik

scene=examples/generated
if [ ! -f "$scene/dem.asc" ] || [ ! -f "$scene/sources.asc" ]; then
  python3 scripts/make-example.py "$scene"
fi

run="example-$(date +%Y-%m-%d_%H%M%S)"
build/src/app/stavik \
  --run-name "$run" \
  --dem "$scene/dem.asc" \
  --sources "$scene/sources.asc" --sources-val gt0 \
  --spreading-algo holmgren --holmgren-x 4 --holmgren-dh 2 \
  --persistence-algo weights --weights default \
  --friction-algo reach-angle --reach-angle 22 --max-velocity 40 \
  --output 1,2,3,4,5,6,7 \
  --output-path "$(pwd)/results" \
  --threads-nb "$jobs"
