#!/usr/bin/env bash
# Converts a 100,000-atom protein file to a ball-and-stick .3ds scene with
# zelto-convert and sets it beside two tools people use today on the same
# file: Open Babel writing XYZ (obabel FILE -as -O out.xyz) and gemmi writing
# mmCIF (gemmi convert FILE out.cif). Prints, for each, the best wall time of
# a few runs, the peak memory and the bytes written, then the ratios and
# whether the targets hold:
#   - at least 5 times faster than obabel,
#   - no slower than gemmi while writing far more bytes,
#   - a peak memory under 1 GB.
#
# The input is generated here: ubiquitin (1UBQ, protein atoms only) tiled on
# a grid whose copies are at least 80 Angstrom apart, so no bonds form
# between copies, cut at exactly 100,000 atoms. Run by hand:
#
#   bench/convert/bench.sh [RUNS]     (default 3 runs each)
#
# Installs openbabel, gemmi and time with apt-get when missing (as root).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-3}
atoms=100000
gap=80  # Angstrom of empty space between neighbouring copies
protein="$root/../shared/corpus/pdb/1ubq.pdb"
sphere="$root/data/templates/sphere-42.asc"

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
input="$work/tiled-100k.pdb"

python3 "$root/bench/support/tile_protein.py" "$protein" "$input" "$atoms" "$gap"

# Best wall time (s) of `count` runs and the peak memory (KB) of that run;
# the output's size.
measure() {
  local name=$1 output=$2 count=$3
  shift 3
  local best="" memory=""
  for ((run = 0; run < count; ++run)); do
    rm -f "$output"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
      echo "bench: $name failed:" >&2
      cat "$work/err" >&2
      exit 1
    }
    read -r seconds kilobytes <"$work/time"
    if [[ -z $best ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      memory=$kilobytes
    fi
  done
  local bytes
  bytes=$(stat -c %s "$output")
  awk -v n="$name" -v t="$best" -v m="$memory" -v b="$bytes" \
    'BEGIN { printf "%-50s %8.2f s %7.0f MB %12d bytes\n", n, t, m / 1024, b }'
  results+=("$name|$best|$memory|$bytes")
}

results=()
echo "Converting $atoms atoms (best of $runs runs):"
measure "zelto-convert FILE -o out.3ds (42-vertex sphere)" "$work/out.3ds" "$runs" \
  "$convert" "$input" -o "$work/out.3ds" --sphere "$sphere"
measure "gemmi convert FILE out.cif" "$work/out.cif" "$runs" \
  gemmi convert "$input" "$work/out.cif"
measure "obabel FILE -as -O out.xyz" "$work/out.xyz" "$runs" \
  obabel "$input" -as -O "$work/out.xyz"

IFS='|' read -r _ zt zm zb <<<"${results[0]}"
IFS='|' read -r _ gt _ gb <<<"${results[1]}"
IFS='|' read -r _ ot _ _ <<<"${results[2]}"
awk -v zt="$zt" -v zm="$zm" -v zb="$zb" -v ot="$ot" -v gt="$gt" -v gb="$gb" 'BEGIN {
  zt = zt > 0.005 ? zt : 0.005
  printf "\nobabel time / zelto time: %6.1f   (target at least 5)      %s\n", ot / zt, (ot / zt >= 5 ? "met" : "MISSED")
  printf "gemmi time / zelto time:  %6.2f   (target at least 1)      %s\n", gt / zt, (gt / zt >= 1 ? "met" : "MISSED")
  printf "zelto bytes / gemmi bytes:%6.1f\n", zb / gb
  printf "zelto peak memory:        %6.0f MB (target under 1024 MB)  %s\n", zm / 1024, (zm < 1048576 ? "met" : "MISSED")
}'
