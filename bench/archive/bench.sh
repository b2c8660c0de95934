#!/usr/bin/env bash
# Reading archive files: a 1,000,000-atom protein as PDB, as mmCIF written by
# gemmi, and both gzip-compressed, read by the loader's readers side by side
# in one run (bench/archive/read_timing.cpp: the reader alone, best of RUNS),
# with zcat's decompression of the same files as the physical limit of a
# compressed read. Prints the times, then the ratios and whether the
# targets hold:
#   - reading the mmCIF file takes at most 1.5 times reading the PDB file,
#     both on one thread (ZELTO_THREADS=1; the PDB read on every core is
#     shown beside),
#   - a compressed file costs at most its decompression on top of the plain
#     read: (gzip read - plain read) <= zcat > /dev/null,
#   - the .pdb.gz read on every core (decompression on one thread while the
#     others scan the pieces already unpacked) takes at most 1.2 times
#     zcat > /dev/null of the same file, measured in the same run.
#
# The input is ubiquitin (1UBQ, protein atoms) tiled on a grid whose copies
# are 80 Angstrom apart, cut at exactly 1,000,000 atoms, then converted to
# mmCIF with gemmi. Run by hand:
#
#   bench/archive/bench.sh [RUNS]     (default 3)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-3}
atoms=1000000
gap=80
protein="$root/tests/data/corpus/pdb/1ubq.pdb"
build=${ZELTO_BENCH_BUILD_DIR:-"$root/build/release"}

for tool in gemmi gzip zcat python3; do
  command -v "$tool" >/dev/null || {
    echo "bench: $tool is missing (scripts/install-deps test installs it)" >&2
    exit 1
  }
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELTO_SANITIZE=OFF -DZELTO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target read_timing --parallel "${ZELTO_BENCH_JOBS:-4}" >/dev/null
timing="$build/bench/archive/read_timing"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelto-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/support/tile_protein.py" "$protein" "$work/tiled.pdb" "$atoms" "$gap"
gemmi convert "$work/tiled.pdb" "$work/tiled.cif"
gzip -k -6 "$work/tiled.pdb" "$work/tiled.cif"

# Best wall time (s) of zcat > /dev/null.
zcat_time() {
  local best=""
  for ((run = 0; run < runs; ++run)); do
    local start end t
    start=$(date +%s.%N)
    zcat "$1" >/dev/null
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

echo "Reading $atoms atoms (best of $runs runs; $(nproc) cores, one used):"
declare -A seconds
while read -r path t n; do
  seconds[$(basename "$path")]=$t
  printf "  %-14s %9.3f s %9d atoms %6d MB\n" "$(basename "$path")" "$t" "$n" \
    $(($(stat -c %s "$path") / 1000000))
done < <(ZELTO_THREADS=1 "$timing" "$runs" "pdb:$work/tiled.pdb" "cif:$work/tiled.cif" \
  "pdb:$work/tiled.pdb.gz" "cif:$work/tiled.cif.gz")
# The PDB reader also scans a large file on every core; the mmCIF reader
# runs on one. Shown beside, outside the targets (which compare one core).
read -r _ all_cores _ < <("$timing" "$runs" "pdb:$work/tiled.pdb")
printf "  %-14s %9.3f s (PDB on all %d cores)\n" "tiled.pdb" "$all_cores" "$(nproc)"
read -r _ gz_all_cores _ < <("$timing" "$runs" "pdb:$work/tiled.pdb.gz")
printf "  %-14s %9.3f s (PDB on all %d cores)\n" "tiled.pdb.gz" "$gz_all_cores" "$(nproc)"
zpdb=$(zcat_time "$work/tiled.pdb.gz")
zcif=$(zcat_time "$work/tiled.cif.gz")
printf "  %-14s %9.3f s\n" "zcat pdb.gz" "$zpdb" "zcat cif.gz" "$zcif"

awk -v pdb="${seconds[tiled.pdb]}" -v cif="${seconds[tiled.cif]}" \
  -v gpdb="${seconds[tiled.pdb.gz]}" -v gcif="${seconds[tiled.cif.gz]}" \
  -v zpdb="$zpdb" -v zcif="$zcif" -v gzall="$gz_all_cores" 'BEGIN {
  ok = 1
  r = cif / pdb
  printf "mmCIF / PDB read:                    %5.2f   (target <= 1.50) %s\n", r, r <= 1.5 ? "ok" : "MISSED"
  if (r > 1.5) ok = 0
  split("pdb cif", names, " ")
  extra["pdb"] = gpdb - pdb; limit["pdb"] = zpdb
  extra["cif"] = gcif - cif; limit["cif"] = zcif
  for (i = 1; i <= 2; ++i) {
    n = names[i]
    q = extra[n] / limit[n]
    printf "%s.gz: (gzip read - plain read) / zcat: %5.2f   (target <= 1.00) %s\n", n, q, q <= 1.0 ? "ok" : "MISSED"
    if (q > 1.0) ok = 0
  }
  q = gzall / zpdb
  printf "pdb.gz on all cores / zcat:          %5.2f   (target <= 1.20) %s\n", q, q <= 1.2 ? "ok" : "MISSED"
  if (q > 1.2) ok = 0
  exit !ok
}'
