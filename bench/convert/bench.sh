#!/usr/bin/env bash
# The converter's speed beside the physical limit and beside the tools people
# use today, every figure measured side by side in one run (the commands take
# turns, run after run, and the best run of each counts):
#
#   1. 100,000-atom PDB to the default ball-and-stick .3ds (the bundled
#      templates): at most 1.25 x the time `cat` takes to copy that output
#      into a new file, at least 7 x faster than `obabel FILE -as` (which only
#      reads the file and perceives the bonds), a peak memory under 100 MB.
#   2. The same file to .asc: at most 1 x `cat` of its output.
#   3. 1,000,000-atom PDB to an instanced .glb: at least 3 x faster than
#      `gemmi convert` of the same file to mmCIF, a peak memory under 1 GB.
#   4. 200 corpus-sized proteins to .glb: -j with every core at least
#      0.7 x min(cores, 8) times faster than -j 1.
#
# The inputs are generated here: ubiquitin (1UBQ, protein atoms only) tiled
# on a grid whose copies are 80 Angstrom apart, so no bonds form between
# copies, cut at exactly the number of atoms; the batch cycles through the
# corpus's PDB proteins. Every output goes into the page cache of the
# temporary folder, as `cat`'s copy does. Run by hand:
#
#   bench/convert/bench.sh [RUNS]                    (default 3 runs each)
#   taskset -c 0,1 bench/convert/bench.sh [RUNS]     (as on a 2-core machine)
#
# Installs openbabel, gemmi, time and python3 with apt-get when missing (as
# root).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-3}
corpus="$root/tests/data/corpus"
protein="$corpus/pdb/1ubq.pdb"

missing=()
for pkg in openbabel gemmi time python3; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "bench: missing Debian packages: ${missing[*]} (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
  echo "bench: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Release converter, built on first use.
"$root/scripts/zelto-convert" --version >/dev/null
convert="$root/build/release/src/cli/zelto-convert"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelto-bench-XXXXXX")
trap '[[ -n "${ZELTO_BENCH_KEEP:-}" ]] || rm -rf "$work"' EXIT
cores=$(nproc)

python3 "$root/bench/support/tile_protein.py" "$protein" "$work/tiled-100k.pdb" 100000 80
python3 "$root/bench/support/tile_protein.py" "$protein" "$work/tiled-1m.pdb" 1000000 80
mkdir "$work/batch"
mapfile -t proteins < <(ls "$corpus"/pdb/*.pdb)
for ((i = 0; i < 200; ++i)); do
  source=${proteins[i % ${#proteins[@]}]}
  cp "$source" "$work/batch/$(printf '%03d' "$i")-$(basename "$source")"
done

# The commands, each named; the output each writes (removed before each run,
# outside the time) follows the name.
names=() outputs=() commands=()
add() {
  names+=("$1")
  outputs+=("$2")
  shift 2
  commands+=("$(printf '%q ' "$@")")
}
add "zelto-convert 100k.pdb -o out.3ds" "$work/out.3ds" \
  "$convert" -q "$work/tiled-100k.pdb" -o "$work/out.3ds"
add "cat out.3ds > copy.3ds" "$work/copy.3ds" \
  sh -c 'cat "$1" >"$2"' cat "$work/out.3ds" "$work/copy.3ds"
add "obabel 100k.pdb -as -O out.xyz" "$work/out.xyz" \
  obabel "$work/tiled-100k.pdb" -as -O "$work/out.xyz"
add "zelto-convert 100k.pdb -o out.asc" "$work/out.asc" \
  "$convert" -q "$work/tiled-100k.pdb" -o "$work/out.asc"
add "cat out.asc > copy.asc" "$work/copy.asc" \
  sh -c 'cat "$1" >"$2"' cat "$work/out.asc" "$work/copy.asc"
add "zelto-convert 1m.pdb -o out.glb --instancing" "$work/big.glb" \
  "$convert" -q "$work/tiled-1m.pdb" -o "$work/big.glb" --instancing
add "gemmi convert 1m.pdb out.cif" "$work/big.cif" \
  gemmi convert "$work/tiled-1m.pdb" "$work/big.cif"
add "zelto-convert 200 proteins --to glb -j 1" "$work/glb-1" \
  "$convert" -q -j 1 --to glb -d "$work/glb-1" "$work"/batch/*.pdb
add "zelto-convert 200 proteins --to glb -j $cores" "$work/glb-n" \
  "$convert" -q -j "$cores" --to glb -d "$work/glb-n" "$work"/batch/*.pdb

# Each command once per run, in turn; the best wall time of each (s), the
# peak memory of that run (KB) and the bytes it wrote.
best=() memory=() bytes=()
for ((run = 0; run < runs; ++run)); do
  for i in "${!commands[@]}"; do
    rm -rf "${outputs[i]}"
    sync -f "$work" 2>/dev/null || true
    start=$EPOCHREALTIME
    if ! eval /usr/bin/time -f %M -o "$work/memory" "${commands[i]}" >/dev/null 2>"$work/err"; then
      echo "bench: ${names[i]} failed:" >&2
      cat "$work/err" >&2
      exit 1
    fi
    seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }')
    if [[ -z ${best[i]:-} ]] || awk -v a="$seconds" -v b="${best[i]}" 'BEGIN { exit !(a < b) }'; then
      best[i]=$seconds
      memory[i]=$(tail -n 1 "$work/memory")
    fi
    bytes[i]=$(du -sb "${outputs[i]}" | cut -f1)
  done
done

echo "Machine: $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (best of $runs runs each)"
for i in "${!commands[@]}"; do
  awk -v n="${names[i]}" -v t="${best[i]}" -v m="${memory[i]}" -v b="${bytes[i]}" \
    'BEGIN { printf "  %-46s %8.3f s %7.0f MB peak %12.0f bytes\n", n, t, m / 1024, b }'
done
echo
awk -v z3="${best[0]}" -v c3="${best[1]}" -v ob="${best[2]}" -v m3="${memory[0]}" \
  -v za="${best[3]}" -v ca="${best[4]}" -v zg="${best[5]}" -v gg="${best[6]}" -v mg="${memory[5]}" \
  -v j1="${best[7]}" -v jn="${best[8]}" -v cores="$cores" '
function line(text, value, target, ok) {
  printf "  %-44s %7.2f   (target %s)  %s\n", text, value, target, ok ? "met" : "MISSED"
}
BEGIN {
  line(".3ds time / cat time", z3 / c3, "at most 1.25", z3 / c3 <= 1.25)
  line("obabel time / .3ds time", ob / z3, "at least 7", ob / z3 >= 7)
  line(".3ds peak memory (MB)", m3 / 1024, "under 100", m3 < 100 * 1024)
  line(".asc time / cat time", za / ca, "at most 1", za / ca <= 1)
  line("gemmi time / instanced .glb time", gg / zg, "at least 3", gg / zg >= 3)
  line("instanced .glb peak memory (MB)", mg / 1024, "under 1024", mg < 1024 * 1024)
  wanted = 0.7 * (cores < 8 ? cores : 8)
  line("batch -j 1 time / -j " cores " time", j1 / jn, "at least " wanted, j1 / jn >= wanted)
}'
