#!/usr/bin/env python3
"""Writes the secondary-structure fixtures of this folder.

  alpha-helix.pdb   20-residue poly-alanine alpha helix (phi -57, psi -47)
  helix-310.pdb     14-residue 3-10 helix (phi -49, psi -26)
  pi-helix.pdb      16-residue pi helix (phi -57, psi -70)
  polyproline.pdb   10-residue polyproline II stretch (phi -75, psi 145)
  hairpin.pdb       the beta hairpin of ubiquitin: residues 1-17 of
                    tests/data/corpus/pdb/1ubq.pdb, backbone atoms only
  parallel.pdb      three parallel strands of human dihydrofolate reductase:
                    residues 45-55, 69-77 and 107-116 of tests/data/corpus/pdb/1DRF.pdb
  md-frame.pdb      1ubq.pdb as an MD program writes a frame: no header, blank
                    chain ids, segment id PROT in columns 73-76, no waters

The ideal chains are placed from bond lengths, angles and torsions (the NeRF
method, as examples/make_examples.py does); standard library only.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus", "pdb")


def sub(a, b): return [a[i] - b[i] for i in range(3)]
def add(a, b): return [a[i] + b[i] for i in range(3)]
def scale(a, s): return [x * s for x in a]
def dot(a, b): return sum(a[i] * b[i] for i in range(3))
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def unit(a): return scale(a, 1 / math.sqrt(dot(a, a)))


def place(a, b, c, length, angle, torsion):
    """The atom d with |cd| = length, angle bcd and torsion abcd in degrees."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    d2 = [-length * math.cos(angle), length * math.sin(angle) * math.cos(torsion),
          length * math.sin(angle) * math.sin(torsion)]
    return add(c, add(add(scale(bc, d2[0]), scale(m, d2[1])), scale(n, d2[2])))


def chain(residues, phi, psi, omega=180.0):
    """Backbone and beta carbon of a chain with the same phi and psi throughout."""
    n, ca = [0.0, 0.0, 0.0], [1.458, 0.0, 0.0]
    c = place([0.0, 1.0, 0.0], n, ca, 1.525, 111.2, -60.0)
    atoms = []
    for i in range(residues):
        b, cc = sub(ca, n), sub(c, ca)
        a = cross(b, cc)
        cb = add(ca, add(add(scale(a, -0.58273431), scale(b, 0.56802827)), scale(cc, -0.54067466)))
        next_n = place(n, ca, c, 1.329, 116.2, psi)
        o = place(n, ca, c, 1.231, 120.5, psi + 180.0)
        atoms += [(i + 1, " N  ", "N", n), (i + 1, " CA ", "C", ca), (i + 1, " C  ", "C", c),
                  (i + 1, " O  ", "O", o), (i + 1, " CB ", "C", cb)]
        next_ca = place(ca, c, next_n, 1.458, 121.7, omega)
        next_c = place(c, next_n, next_ca, 1.525, 111.2, phi)
        n, ca, c = next_n, next_ca, next_c
    return atoms


def write_ideal(name, title, atoms):
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("HEADER    DE NOVO PROTEIN                         01-JAN-27   ZLT2\n")
        f.write("TITLE     %s\n" % title)
        for serial, (residue, atom, element, (x, y, z)) in enumerate(atoms, start=1):
            f.write("ATOM  %5d %4s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n"
                    % (serial, atom, residue, x, y, z, element))
        f.write("END\n")


def corpus_lines(name):
    with open(os.path.join(CORPUS, name)) as f:
        return f.read().splitlines()


def excerpt(source, name, ranges, title):
    """The backbone atoms of the residues in `ranges` of chain A."""
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("HEADER    EXCERPT                                 01-JAN-27   ZLT3\n")
        f.write("TITLE     %s\n" % title)
        for line in corpus_lines(source):
            if not line.startswith("ATOM") or line[21] != "A":
                continue
            number = int(line[22:26])
            if line[12:16].strip() in ("N", "CA", "C", "O") and any(a <= number <= b for a, b in ranges):
                f.write(line + "\n")
        f.write("END\n")


def md_frame():
    with open(os.path.join(HERE, "md-frame.pdb"), "w", newline="\n") as f:
        f.write("REMARK    FRAME 1 OF A SIMULATION OF UBIQUITIN\n")
        for line in corpus_lines("1ubq.pdb"):
            if line.startswith("ATOM"):
                line = line.ljust(80)
                f.write((line[:21] + " " + line[22:72] + "PROT" + line[76:]).rstrip() + "\n")
        f.write("END\n")


if __name__ == "__main__":
    write_ideal("alpha-helix.pdb", "IDEAL ALPHA HELIX, 20 RESIDUES", chain(20, -57.0, -47.0))
    write_ideal("helix-310.pdb", "IDEAL 3-10 HELIX, 14 RESIDUES", chain(14, -49.0, -26.0))
    write_ideal("pi-helix.pdb", "IDEAL PI HELIX, 16 RESIDUES", chain(16, -57.0, -70.0))
    write_ideal("polyproline.pdb", "IDEAL POLYPROLINE II STRETCH, 10 RESIDUES", chain(10, -75.0, 145.0))
    excerpt("1ubq.pdb", "hairpin.pdb", [(1, 17)], "BETA HAIRPIN OF UBIQUITIN, RESIDUES 1-17 OF 1UBQ")
    excerpt("1DRF.pdb", "parallel.pdb", [(45, 55), (69, 77), (107, 116)],
            "THREE PARALLEL STRANDS OF 1DRF: RESIDUES 45-55, 69-77, 107-116")
    md_frame()
