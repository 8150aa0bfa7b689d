#!/usr/bin/env bash
# Takes the pictures in docs/screens: the scripted runs of content/scripts/screens on a virtual
# display (the same runs the screenshot tests check). scripts/screens.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
root=$PWD
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
runs=(
  "1 level1.txt"
  "7 level7_failed.txt"
  "example_room example_room.txt"
  "example_structures example_structures.txt"
)
for run in "${runs[@]}"; do
  read -r scene script <<<"$run"
  (cd "$out" && LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" \
     "$build/ratgame" --scene "$scene" --step 0.0333333 --data-dir "$out/data" \
     --script "$root/content/scripts/screens/$script" >/dev/null)
done
mkdir -p docs/screens
cp "$out"/*.png docs/screens/
ls docs/screens
