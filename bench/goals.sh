#!/usr/bin/env bash
# Runs every benchmark briefly and prints one line per goal the benchmarks measure:
#
#   goal | measured | verdict
#
# The verdict is "met", "NOT MET" or "not measured" (a benchmark or a figure that is missing,
# e.g. one another change has renamed). Goals against a peer are ratios in the same run (the
# physics layer against raw Bullet stepped in the same process); where a steady figure is needed
# the ratio is of instructions counted by callgrind. Not part of CI's pass or fail: it always
# exits 0 once it has printed its lines. docs/goals.txt holds its last output.
#
#   bench/goals.sh [BUILD_DIR]      (default build; the draw benchmark needs a display or Xvfb)
#
# Without valgrind the callgrind lines read "not measured".
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
bench="$build/bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if [ ! -x "$bench/frame_bench" ]; then
  echo "goals: no benchmarks in $bench; build them first (cmake --build $build)" >&2
  exit 1
fi

# --- running -------------------------------------------------------------------------------

# run NAME [ARGS...]: NAME's JSON report into $out/NAME.json (empty when it cannot run).
run() {
  local name=$1
  shift
  local prefix=()
  if [ "$name" = draw_bench ]; then
    # As the goal is set: Mesa's software renderer on two cores.
    command -v taskset >/dev/null && prefix=(taskset -c 0,1)
    [ -z "${DISPLAY:-}" ] && prefix+=(./scripts/virtual_display.sh)
  fi
  if [ -x "$bench/$name" ]; then
    "${prefix[@]}" "$bench/$name" --benchmark_format=json "$@" >"$out/$name.json" 2>"$out/$name.err" ||
      true
  fi
  touch "$out/$name.json"
}

# Google Benchmark's JSON holds one key a line inside each benchmark; this flattens it to
# "benchmark name<TAB>key<TAB>value" lines, which survives new counters and reordered fields.
flatten() {
  awk '
    /"benchmarks": \[/ { inside = 1; next }
    inside && /"name": "/ { match($0, /"name": "[^"]*"/); name = substr($0, RSTART + 9, RLENGTH - 10); next }
    inside && /"[A-Za-z_0-9]+": -?[0-9.e+-]+,?$/ {
      key = $1; gsub(/[":]/, "", key); value = $2; gsub(/,/, "", value)
      print name "\t" key "\t" value
    }
    inside && /"error_message": / { print name "\terror\t1" }
  ' "$1"
}

# value BENCH NAME_PATTERN KEY...: the first KEY found for the first benchmark whose name matches
# the extended regular expression; empty when none is found.
value() {
  local file=$out/$1.flat pattern=$2
  shift 2
  local key v
  for key in "$@"; do
    v=$(awk -F'\t' -v p="$pattern" -v k="$key" '$1 ~ p && $2 == k { print $3; exit }' "$file")
    if [ -n "$v" ]; then
      echo "$v"
      return
    fi
  done
}

# callgrind_layer_ratio FILTER: physics_bench's layer and raw Bullet, stepped by turns in one
# process under callgrind: instructions of the layer's steps (engine::PhysicsWorld::physics_step,
# with the Bullet step inside it) over those of raw Bullet's (the rest of
# btDiscreteDynamicsWorld::stepSimulation, whoever inlined the call). Empty when valgrind or a
# function is missing.
callgrind_layer_ratio() {
  local filter=$1
  command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null || return 0
  local file="$out/callgrind.physics.$RANDOM"
  valgrind --tool=callgrind --callgrind-out-file="$file" "$bench/physics_bench" \
    --benchmark_filter="$filter" >/dev/null 2>&1 || return 0
  [ -f "$file" ] || return 0
  callgrind_annotate --tree=caller --inclusive=yes --threshold=100 "$file" 2>/dev/null | awk '
    function cost(s) { gsub(/,/, "", s); return s + 0 }
    # Caller lines ("N (p%)  <  file:function") come before the function line ("N (p%)  *  ...").
    / < / { callers[++n] = $0; next }
    / \* / {
      if ($0 ~ /btDiscreteDynamicsWorld::stepSimulation\(/) {
        total_step = cost($1)
        for (i = 1; i <= n; ++i) if (callers[i] ~ /physics_step/) inside_layer += cost(callers[i])
      }
      if ($0 ~ /engine::PhysicsWorld::physics_step\(/) layer = cost($1)
      n = 0; next
    }
    { n = 0 }
    END {
      raw = total_step - inside_layer
      if (layer > 0 && raw > 0) printf "%.4g", layer / raw
    }'
}

# callgrind_cascade BARRELS: destruction_bench's cascade of BARRELS barrels under callgrind, with
# its busiest frame (profiled_cascade_frame) and raw Bullet's steps of as many pieces spread apart
# (raw_timed_step, kRawSteps = 30 of them) collected in one run: "FRAME STEP", the instructions
# of the frame and of one raw step. Empty when valgrind or a function is missing.
callgrind_cascade() {
  local barrels=$1
  command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null || return 0
  local file="$out/callgrind.cascade.$barrels"
  valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='*profiled_cascade_frame*' \
    --toggle-collect='*raw_timed_step*' "$bench/destruction_bench" \
    --benchmark_filter="BM_Cascade/barrels:$barrels/" >/dev/null 2>&1 || return 0
  [ -f "$file" ] || return 0
  callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null | awk '
    function cost(s) { gsub(/,/, "", s); return s + 0 }
    /profiled_cascade_frame\(/ && !frame { frame = cost($1) }
    /raw_timed_step\(/ && !step { step = cost($1) / 30 }
    END { if (frame > 0 && step > 0) printf "%d %d", frame, step }'
}

# --- judging -------------------------------------------------------------------------------

line() {
  printf '%s | %s | %s\n' "$1" "$2" "$3"
}

# check GOAL VALUE OP LIMIT UNIT [SCALE]: VALUE (times SCALE) against LIMIT with OP (<, <=, >=).
check() {
  local goal=$1 raw=$2 op=$3 limit=$4 unit=$5 scale=${6:-1}
  if [ -z "$raw" ]; then
    line "$goal" "-" "not measured"
    return
  fi
  local shown verdict
  # Ratios with two decimals, large counts whole, the rest to four figures (an exponent of
  # 1.002 against a bound of 1 must not read 1).
  shown=$(awk -v v="$raw" -v s="$scale" -v u="$unit" 'BEGIN {
    x = v * s
    if (u == "x") printf "%.2f", x; else if (x >= 1000 || x <= -1000) printf "%.0f", x
    else printf "%.4g", x }')
  verdict=$(awk -v v="$raw" -v s="$scale" -v l="$limit" -v op="$op" 'BEGIN {
    x = v * s; ok = (op == "<") ? x < l : (op == "<=") ? x <= l : x >= l
    print ok ? "met" : "NOT MET" }')
  line "$goal" "$shown$unit" "$verdict"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) exit; printf "%.4g", a / b }'
}

# exponent FROM TO [GROWTH]: how a cost went from FROM to TO as a power of what grew GROWTH
# times (8 unless told: 5 barrels to 40). Empty when a figure is missing.
exponent() {
  awk -v a="$1" -v b="$2" -v n="${3-8}" \
    'BEGIN { if (a > 0 && b > 0 && n > 1) printf "%.4g", log(b / a) / log(n) }'
}

# --- the benchmarks ------------------------------------------------------------------------

run frame_bench --benchmark_min_time=0.2
run physics_bench
run level_bench --benchmark_filter='BM_Level1Playthrough' --benchmark_min_time=0.5
run destruction_bench
run draw_bench
# The steady figures of the cascade, run side by side (each takes a few minutes under valgrind).
for b in 5 20 40; do callgrind_cascade "$b" >"$out/cascade.$b" & done
wait
for f in "$out"/*.json; do flatten "$f" >"${f%.json}.flat"; done

# The frame loop (engine runtime).
check "frame loop: a component's frame step under 20 ns (10,000 components on 10,000 objects)" \
  "$(value frame_bench 'BM_Frame_10000x1' component_frame)" "<" 20 " ns" 1e9
check "frame loop: a component's frame step under 20 ns (10,000 components on 1,000 objects)" \
  "$(value frame_bench 'BM_Frame_1000x10$' component_frame)" "<" 20 " ns" 1e9
check "frame loop: no heap allocation in a steady frame" \
  "$(value frame_bench 'BM_Frame_1000x10_Timers' allocs_per_frame)" "<=" 0 " per frame"

# The physics layer against raw Bullet with the same bodies, stepped by turns in the same run.
for scene in 'settled:0' 'settled:1'; do
  what=$([ "$scene" = settled:0 ] && echo "toppling" || echo "settled")
  check "physics: the layer within 1.25x raw Bullet, 1,000 $what boxes (time, same run)" \
    "$(value physics_bench "bodies:1000/$scene" ratio_to_raw)" "<=" 1.25 "x"
  check "physics: the layer within 1.25x raw Bullet, 1,000 $what boxes (callgrind instructions)" \
    "$(callgrind_layer_ratio "BM_LayerAgainstRawBullet/bodies:1000/$scene")" "<=" 1.25 "x"
done
check "physics: no heap allocation in a step (operator new, 1,000 settled bodies)" \
  "$(value physics_bench 'bodies:1000/settled:1' new_per_step)" "<=" 0 " per step"
check "physics: no heap allocation in a step (Bullet, 1,000 settled bodies)" \
  "$(value physics_bench 'bodies:1000/settled:1' bullet_allocs_per_step)" "<=" 0 " per step"

# Level play, headless.
check "level play: at least 10,000 simulated frames a second (level 1, headless)" \
  "$(value level_bench 'BM_Level1Playthrough' frames_per_second)" ">=" 10000 " frames/s"

# The destruction system: 1 to 40 barrels broken at once, and the loose heap against raw Bullet.
check "destruction: the busiest frame of 20 barrels breaking within 3x raw Bullet's step of their pieces spread and awake" \
  "$(value destruction_bench 'barrels:20/' busiest_to_raw_median)" "<=" 3 "x"
cascade_ratio=$(awk '{ if ($2 > 0) printf "%.4g", $1 / $2 }' "$out/cascade.20")
check "destruction: the busiest frame of 20 barrels breaking within 3x raw Bullet's step of their pieces spread and awake (callgrind instructions)" \
  "$cascade_ratio" "<=" 3 "x"
check "destruction: the busiest frame of 5 barrels breaking inside 16.7 ms" \
  "$(value destruction_bench 'barrels:5/' busiest_median_ms)" "<=" 16.7 " ms"
pieces5=$(value destruction_bench 'barrels:5/' pieces)
pieces40=$(value destruction_bench 'barrels:40/' pieces)
growth=$(exponent "$(value destruction_bench 'barrels:5/' busiest_median_ms)" \
  "$(value destruction_bench 'barrels:40/' busiest_median_ms)" "$(ratio "$pieces40" "$pieces5")")
# Beside it raw Bullet's own growth in time, its step of the same pieces in the same run: in time
# both grow with the memory the pieces take, which instructions do not count.
growth_raw_time=$(exponent "$(value destruction_bench 'barrels:5/' raw_spread_step_ms)" \
  "$(value destruction_bench 'barrels:40/' raw_spread_step_ms)")
check "destruction: from 5 to 40 barrels the busiest frame grows no faster than the pieces (exponent; raw Bullet's step: ${growth_raw_time:-?})" \
  "$growth" "<=" 1 ""
# The same in instructions, beside raw Bullet's own growth from 480 to 3,840 pieces spread apart.
read -r f5 s5 <"$out/cascade.5" || true
read -r f40 s40 <"$out/cascade.40" || true
growth_instr=$(exponent "${f5:-}" "${f40:-}")
growth_raw=$(exponent "${s5:-}" "${s40:-}")
check "destruction: from 5 to 40 barrels the busiest frame grows no faster than the pieces (callgrind instructions; raw Bullet's step: ${growth_raw:-?})" \
  "$growth_instr" "<=" 1 ""
check "destruction: at most 8 broadphase pairs a piece at rest (20 barrels)" \
  "$(value destruction_bench 'barrels:20/' pairs_per_piece_at_rest)" "<=" 8 ""
asleep=$(value destruction_bench 'barrels:20/' all_asleep_s)
if awk -v v="$asleep" 'BEGIN { exit !(v != "" && v < 0) }'; then
  line "destruction: every piece asleep within 3 s of the last break (20 barrels)" \
    "some piece still awake at the end" "NOT MET"
else
  check "destruction: every piece asleep within 3 s of the last break (20 barrels)" "$asleep" \
    "<=" 3 " s"
fi
check "destruction: the slept heap of 20 barrels steps in at most 1 ms" \
  "$(value destruction_bench 'barrels:20/' asleep_frame_ms)" "<=" 1 " ms"
check "destruction: no operator new from the first break to the last (20 barrels)" \
  "$(value destruction_bench 'barrels:20/' news_in_cascade news_first_to_last_break)" "<=" 0 " calls"
check "destruction: no Bullet allocation reaching malloc from the first break to the last (20 barrels)" \
  "$(value destruction_bench 'barrels:20/' bullet_mallocs_in_cascade bullet_allocs_first_to_last_break)" \
  "<=" 0 " calls"
check "destruction: the loose heap within 1.25x raw Bullet with the same bodies" \
  "$(value destruction_bench 'Loose' ratio_to_raw)" "<=" 1.25 "x"

# Drawing (a window on the display, or Xvfb with Mesa's software renderer).
check "drawing: level 1 at 1280x720 with shadows at 60 frames a second (software, 2 cores)" \
  "$(value draw_bench 'BM_Level1Frame/shadows:1' fps)" ">=" 60 " fps"

exit 0
