#!/usr/bin/env python3
"""Tiles the protein atoms of a PDB file on a grid of copies for the benchmarks.

tile_protein.py SOURCE TARGET ATOMS GAP: the ATOM records of the first model of
SOURCE, copied on a cubic grid whose neighbouring copies are at least GAP
Angstrom apart (so no bond forms between copies), cut at exactly ATOMS atoms.
"""
import math, sys

source, target, wanted, gap = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
records = []
for line in open(source):
    if line.startswith("ENDMDL"):
        break
    if line.startswith("ATOM  "):
        records.append(line.rstrip("\n").ljust(80))
xyz = [(float(r[30:38]), float(r[38:46]), float(r[46:54])) for r in records]
low = [min(p[i] for p in xyz) for i in range(3)]
high = [max(p[i] for p in xyz) for i in range(3)]
# Each copy's box plus the gap: atoms of two copies are at least `gap` apart.
step = [high[i] - low[i] + gap for i in range(3)]
copies = math.ceil(wanted / len(records))
side = math.ceil(copies ** (1 / 3))
chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
written = 0
with open(target, "w") as out:
    out.write("HEADER    TILED UBIQUITIN, %d ATOMS\n" % wanted)
    for copy in range(copies):
        i, j, k = copy % side, copy // side % side, copy // (side * side)
        shift = (i * step[0], j * step[1], k * step[2])
        for r, p in zip(records, xyz):
            if written == wanted:
                break
            serial = written % 99999 + 1
            x, y, z = (p[n] - low[n] + shift[n] for n in range(3))
            # Columns: record 1-6, serial 7-11, name to residue 12-21, chain 22,
            # residue number 23-30, coordinates 31-54, the rest as it was.
            out.write("%s%5d%s%s%s%8.3f%8.3f%8.3f%s\n" % (
                r[:6], serial, r[11:21], chains[copy % len(chains)], r[22:30], x, y, z,
                r[54:80].rstrip()))
            written += 1
    out.write("END\n")
print("bench: %d atoms in %d copies of %s, %.0f A apart" % (written, copies, source, gap), file=sys.stderr)
