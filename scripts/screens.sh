#!/usr/bin/env bash
# Takes the pictures in docs/screens: the scripted runs of content/scripts/screens on a virtual
# display (the same runs the screenshot tests check). scripts/screens.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
root=$PWD
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# scene, script, window size; a run at another size than the usual names its pictures after it
runs=(
  "0 level1.txt 1280x720"
  "7 level7_failed.txt 1280x720"
  "6 level6_camera.txt 1280x720"
  "0 hud.txt 640x700"
  "0 hud.txt 2400x1080"
  "example_room example_room.txt 1280x720"
  "example_structures example_structures.txt 1280x720"
)
for run in "${runs[@]}"; do
  read -r scene script size <<<"$run"
  dir="$out/$scene-${script%.txt}-$size"
  mkdir -p "$dir"
  (cd "$dir" && LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 2400x1080x24" \
     "$build/ratgame" --scene "$scene" --size "$size" --step 0.0333333 --data-dir "$dir/data" \
     --script "$root/content/scripts/screens/$script" >/dev/null)
  for picture in "$dir"/*.png; do
    name=$(basename "$picture" .png)
    [ "$size" = 1280x720 ] || name="${name}_$size"
    cp "$picture" "$out/$name.png"
  done
done
mkdir -p docs/screens
cp "$out"/*.png docs/screens/
ls docs/screens
