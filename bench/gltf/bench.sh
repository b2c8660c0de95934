#!/usr/bin/env bash
# glTF scene size and speed, measured side by side in one run:
#
#   1. Bytes per object of a 1tii-sized protein (5,700 atoms: ubiquitin,
#      1UBQ's protein atoms, tiled into copies 80 Angstrom apart and cut at
#      5,700 atoms) written as .glb in both layouts: one node per atom and
#      bond (target at most 150 bytes per atom-plus-bond object) and
#      --instancing (target at most 40).
#   2. A 1,000,000-atom PDB of the same tiling written as an instanced .glb
#      beside `gemmi convert` of the same file to mmCIF: the .glb at most
#      100 MB, zelto's peak memory under 1 GB, and zelto at least 1.5 times
#      faster than gemmi.
#
#   bench/gltf/bench.sh [RUNS]     (best of RUNS runs each, default 3)
#
# Objects are counted in the written file (nodes named Atom... and Bond...,
# or the instances of the instanced nodes). Installs gemmi, time and python3
# with apt-get when missing (as root).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-3}
protein="$root/tests/data/corpus/pdb/1ubq.pdb"

missing=()
for pkg in gemmi time python3; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "bench: missing Debian packages: ${missing[*]} (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$root/scripts/zelto-convert" --version >/dev/null
convert="$root/build/release/src/cli/zelto-convert"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelto-gltf-bench-XXXXXX")
trap '[[ -n "${ZELTO_BENCH_KEEP:-}" ]] || rm -rf "$work"' EXIT

# tile WANTED OUTPUT: 1UBQ's protein atoms on a grid of copies 80 A apart.
tile() {
  python3 "$root/bench/support/tile_protein.py" "$protein" "$2" "$1" 80
}

# Atom and bond objects of a .glb: nodes named Atom.../Bond... that carry a
# mesh, an instanced node counting its instances.
objects() {
  python3 - "$1" <<'PY'
import json, struct, sys

data = open(sys.argv[1], "rb").read()
length = struct.unpack_from("<I", data, 12)[0]
gltf = json.loads(data[20:20 + length])
count = 0
for node in gltf["nodes"]:
    if "mesh" not in node or not node["name"].startswith(("Atom", "Bond")):
        continue
    instancing = node.get("extensions", {}).get("EXT_mesh_gpu_instancing")
    if instancing:
        count += gltf["accessors"][instancing["attributes"]["TRANSLATION"]]["count"]
    else:
        count += 1
print(count)
PY
}

# Best wall time (s) of RUNS runs and the peak memory (KB) of that run.
measure() {
  local output=$1
  shift
  local best="" memory=""
  for ((run = 0; run < runs; ++run)); do
    rm -f "$output"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
      echo "bench: $* failed:" >&2
      cat "$work/err" >&2
      exit 1
    }
    read -r seconds kilobytes <"$work/time"
    if [[ -z $best ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      memory=$kilobytes
    fi
  done
  echo "$best $memory $(stat -c %s "$output")"
}

echo "Machine: $(nproc) cores"
tile 5700 "$work/protein-5700.pdb"
"$convert" -q "$work/protein-5700.pdb" -o "$work/nodes.glb"
"$convert" -q "$work/protein-5700.pdb" -o "$work/instanced.glb" --instancing
nodes_bytes=$(stat -c %s "$work/nodes.glb")
instanced_bytes=$(stat -c %s "$work/instanced.glb")
nodes_objects=$(objects "$work/nodes.glb")
instanced_objects=$(objects "$work/instanced.glb")
awk -v nb="$nodes_bytes" -v no="$nodes_objects" -v ib="$instanced_bytes" -v io="$instanced_objects" 'BEGIN {
  printf "5,700-atom protein, %d atom and bond objects:\n", no
  printf "  node per object: %9d bytes, %6.1f bytes per object (target at most 150)  %s\n", nb, nb / no, (nb / no <= 150 ? "met" : "MISSED")
  printf "  instanced:       %9d bytes, %6.1f bytes per object (target at most 40)   %s\n", ib, ib / io, (ib / io <= 40 ? "met" : "MISSED")
}'

tile 1000000 "$work/tiled-1m.pdb"
read -r zt zm zb <<<"$(measure "$work/big.glb" "$convert" -q "$work/tiled-1m.pdb" -o "$work/big.glb" --instancing)"
read -r gt gm gb <<<"$(measure "$work/big.cif" gemmi convert "$work/tiled-1m.pdb" "$work/big.cif")"
big_objects=$(objects "$work/big.glb")
awk -v zt="$zt" -v zm="$zm" -v zb="$zb" -v gt="$gt" -v gm="$gm" -v gb="$gb" -v o="$big_objects" 'BEGIN {
  printf "\n1,000,000 atoms (best of runs):\n"
  printf "  zelto-convert FILE -o out.glb --instancing  %7.2f s %6.0f MB peak %11d bytes (%d objects)\n", zt, zm / 1024, zb, o
  printf "  gemmi convert FILE out.cif                  %7.2f s %6.0f MB peak %11d bytes\n", gt, gm / 1024, gb
  zt = zt > 0.005 ? zt : 0.005
  printf "  gemmi time / zelto time: %5.2f (target at least 1.5)     %s\n", gt / zt, (gt / zt >= 1.5 ? "met" : "MISSED")
  printf "  .glb size:               %5.1f MB (target at most 100)    %s\n", zb / 1e6, (zb <= 100e6 ? "met" : "MISSED")
  printf "  zelto peak memory:       %5.0f MB (target under 1024)     %s\n", zm / 1024, (zm < 1048576 ? "met" : "MISSED")
}'
