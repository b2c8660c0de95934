#!/usr/bin/env python3
"""Writes the bundled example molecules from ideal geometry.

  alanine-helix.pdb  a 12-residue poly-alanine alpha helix (PDB)
  ethanol.mol2       ethanol with its hydrogens and bonds (Sybyl MOL2)
  benzene.xyz        benzene (XMol XYZ)

Atoms are placed from bond lengths, angles and torsions (the NeRF method),
so the molecules are as regular as a textbook drawing. Standard library only.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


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


def helix(residues=12, phi=-57.0, psi=-47.0, omega=180.0):
    n, ca = [0.0, 0.0, 0.0], [1.458, 0.0, 0.0]
    c = place([0.0, 1.0, 0.0], n, ca, 1.525, 111.2, -60.0)
    atoms = []
    for i in range(residues):
        # The beta carbon of an L residue, from the backbone frame.
        b, cc = sub(ca, n), sub(c, ca)
        a = cross(b, cc)
        cb = add(ca, add(add(scale(a, -0.58273431), scale(b, 0.56802827)), scale(cc, -0.54067466)))
        next_n = place(n, ca, c, 1.329, 116.2, psi)
        o = place(n, ca, c, 1.231, 120.5, psi + 180.0)
        atoms += [(" N  ", "N", n), (" CA ", "C", ca), (" C  ", "C", c), (" O  ", "O", o),
                  (" CB ", "C", cb)]
        next_ca = place(ca, c, next_n, 1.458, 121.7, omega)
        next_c = place(c, next_n, next_ca, 1.525, 111.2, phi)
        n, ca, c = next_n, next_ca, next_c
    return atoms


def write_pdb(path, atoms):
    with open(path, "w", newline="\n") as f:
        f.write("HEADER    DE NOVO PROTEIN                         22-DEC-26   ZLT1\n")
        f.write("TITLE     IDEAL POLY-ALANINE ALPHA HELIX, 12 RESIDUES\n")
        for serial, (name, element, (x, y, z)) in enumerate(atoms, start=1):
            residue = (serial - 1) // 5 + 1
            f.write("ATOM  %5d %4s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n"
                    % (serial, name, residue, x, y, z, element))
        f.write("TER   %5d      ALA A%4d\nEND\n" % (len(atoms) + 1, len(atoms) // 5))


def ethanol():
    c1, c2 = [0.0, 0.0, 0.0], [1.523, 0.0, 0.0]
    o = place([0.0, 1.0, 0.0], c1, c2, 1.428, 109.5, 180.0)
    ho = place(c1, c2, o, 0.960, 108.5, 180.0)
    h_c2 = [place(o, c1, c2, 1.095, 109.5, t) for t in (120.0, -120.0)]
    h_c1 = [place(o, c2, c1, 1.094, 109.5, t) for t in (180.0, 60.0, -60.0)]
    atoms = [("C1", "C.3", c1), ("C2", "C.3", c2), ("O", "O.3", o), ("H1", "H", h_c1[0]),
             ("H2", "H", h_c1[1]), ("H3", "H", h_c1[2]), ("H4", "H", h_c2[0]),
             ("H5", "H", h_c2[1]), ("H6", "H", ho)]
    bonds = [(1, 2), (2, 3), (1, 4), (1, 5), (1, 6), (2, 7), (2, 8), (3, 9)]
    return atoms, bonds


def write_mol2(path, atoms, bonds):
    with open(path, "w", newline="\n") as f:
        f.write("@<TRIPOS>MOLECULE\nethanol\n%d %d 1 0 0\nSMALL\nNO_CHARGES\n\n" % (len(atoms), len(bonds)))
        f.write("@<TRIPOS>ATOM\n")
        for i, (name, kind, (x, y, z)) in enumerate(atoms, start=1):
            f.write("%7d %-4s %10.4f %10.4f %10.4f %-5s 1 ETH 0.0000\n" % (i, name, x, y, z, kind))
        f.write("@<TRIPOS>BOND\n")
        for i, (a, b) in enumerate(bonds, start=1):
            f.write("%6d %5d %5d 1\n" % (i, a, b))


def write_benzene(path):
    with open(path, "w", newline="\n") as f:
        f.write("12\nbenzene, ideal geometry\n")
        for k in range(6):
            t = math.radians(60 * k)
            f.write("C %10.5f %10.5f %10.5f\n" % (1.397 * math.cos(t), 1.397 * math.sin(t), 0.0))
        for k in range(6):
            t = math.radians(60 * k)
            f.write("H %10.5f %10.5f %10.5f\n" % (2.481 * math.cos(t), 2.481 * math.sin(t), 0.0))


if __name__ == "__main__":
    write_pdb(os.path.join(HERE, "alanine-helix.pdb"), helix())
    atoms, bonds = ethanol()
    write_mol2(os.path.join(HERE, "ethanol.mol2"), atoms, bonds)
    write_benzene(os.path.join(HERE, "benzene.xyz"))
