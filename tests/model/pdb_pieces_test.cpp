// The PDB reader on several threads: a large input read whole, split into
// pieces at line ends and scanned side by side gives the model, warnings,
// messages and failures that reading it line by line on one thread gives.
// Small pieces make small fixtures split often, so that every kind of line
// lands on a piece boundary.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "load_test_support.h"
#include "support/programs.h"

namespace zelto {
namespace {

using test_files::CorpusPath;
using test_files::ReadFile;
using test_files::TempDir;
using test_files::TempFile;
using test_files::WriteFile;

// Every field of the model the reader fills, one atom or bond a line.
std::string Described(const Model& model, const TypeTable& types) {
  std::ostringstream out;
  out << std::hexfloat;
  const Box& box = model.ModelBox;
  out << "atoms " << model.AtomCount << " bonds " << model.BondCount << " hydrogen "
      << model.HasHydrogen << " models " << model.Parts.Models << " box " << model.BoxValid << ' '
      << box.MinX << ' ' << box.MinY << ' ' << box.MinZ << ' ' << box.MaxX << ' ' << box.MaxY << ' '
      << box.MaxZ << '\n';
  if (model.CurrentMolecule) {
    std::unordered_map<const Atom*, size_t> position;
    for (const Atom& a : model.CurrentMolecule->AtomList) {
      position.emplace(&a, position.size());
      out << a.Number << ' ' << a.X << ' ' << a.Y << ' ' << a.Z << " type "
          << std::string(types.Names[a.TypeIndex].data(), 4) << ' ' << int(a.TypeIndex) << " flags "
          << int(a.Flags) << " name " << a.AtomName << ':' << NameText(model, a.AtomName) << ' '
          << a.ResidueName << ':' << NameText(model, a.ResidueName) << ' ' << a.Chain << ':'
          << NameText(model, a.Chain) << ' ' << a.ResidueNumber << " '" << a.InsertionCode << "' "
          << a.Occupancy << ' ' << a.BFactor << '\n';
    }
    for (const Bond& b : model.CurrentMolecule->BondList)
      out << "bond " << position.at(b.First) << ' ' << position.at(b.Second) << ' ' << int(b.Flags)
          << '\n';
  }
  out << "types";
  for (int i = 0; i < types.TypeCount; ++i) out << " '" << std::string(types.Names[i].data(), 4);
  out << "'\n";
  return out.str();
}

// What one read of a file gives, as text.
struct Outcome {
  std::string Text;
  size_t Pieces = 0;
};

// Reads `path` as a load does (reader, then the check of a compressed
// rest) with `how`, choosing model `model`.
Outcome Read(const std::string& path, PdbReading how, int model = 1) {
  Model m;
  m.Choice.Model = model;
  TypeTable types;
  InputScanner in;
  CollectingMessages messages;
  LoadReport report;
  Outcome outcome;
  how.PiecesUsed = &outcome.Pieces;
  std::ostringstream out;
  if (!OpenInput(in, path)) return {"cannot open " + std::to_string(in.LastIoError), 0};
  const bool read = ReadPdb(in, m, types, messages, report, how) && VerifyRest(in);
  out << "read " << read << " io " << (read ? 0 : in.LastIoError) << " damaged " << in.DamagedAfter
      << '\n';
  for (const std::string& w : report.Warnings) out << "warning " << w << '\n';
  for (const std::string& t : messages.Texts) out << "message " << t << '\n';
  out << Described(m, types);
  outcome.Text = out.str();
  return outcome;
}

Outcome ReadLineByLine(const std::string& path, int model = 1) {
  return Read(path, PdbReading{1, size_t{1} << 20}, model);
}

// The file read in pieces of `pieceBytes` on `threads` threads is the file
// read line by line, and it was indeed split into that many pieces.
void ExpectSameInPieces(const std::string& path, const std::string& what, int model = 1) {
  const Outcome serial = ReadLineByLine(path, model);
  ASSERT_EQ(serial.Pieces, 0u);
  const size_t size = std::filesystem::file_size(path);
  for (const size_t threads : {2, 3, 7}) {
    for (const size_t pieceBytes : {size_t{1}, size_t{37}, size_t{81}, size_t{300}, size / 7}) {
      if (pieceBytes == 0 || size / pieceBytes < 2) continue;
      const Outcome pieces = Read(path, PdbReading{threads, pieceBytes}, model);
      EXPECT_EQ(pieces.Text, serial.Text)
          << what << ": " << threads << " threads, pieces of " << pieceBytes << " bytes";
      EXPECT_EQ(pieces.Pieces, size / pieceBytes + 1) << what;
    }
  }
}

// A coordinate record in the standard columns.
std::string AtomLine(int serial, const std::string& name, double x, double y, double z,
                     char alternate = ' ', const std::string& residue = "ALA",
                     int residueNumber = 1, const std::string& element = "",
                     const std::string& record = "ATOM") {
  char line[128];
  std::snprintf(line, sizeof line,
                "%-6s%5d %-4.4s%c%-3.3s A%4d    %8.3f%8.3f%8.3f  1.00 %5.2f          %2s",
                record.c_str(), serial, name.c_str(), alternate, residue.c_str(), residueNumber, x,
                y, z, serial * 0.25, element.c_str());
  return line;
}

// A small protein-like run of atoms with the lines joined by `end`.
std::string Atoms(int first, int count, const std::string& end, char alternate = ' ') {
  static const char* const names[] = {" N  ", " CA ", " C  ", " O  ",
                                      " CB ", " HA ", "HG21", "FE  "};
  static const char* const elements[] = {" N", " C", " C", " O", " C", " H", " H", "FE"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int serial = first + i;
    text += AtomLine(serial, names[serial % 8], 1.5 * serial, -0.75 * serial, 0.125 * (serial % 13),
                     alternate, serial % 3 ? "ALA" : "HOH", 1 + serial / 8, elements[serial % 8],
                     serial % 5 ? "ATOM" : "HETATM") +
            end;
  }
  return text;
}

TEST(PdbPieces, CraftedFilesReadAsLineByLine) {
  const std::string lf = "\n";
  struct Case {
    std::string what, text;
    int model = 1;
  } cases[] = {
      {"LF", "HEADER    TEST\n" + Atoms(1, 30, lf) + "CONECT    1    2    3\nEND\n"},
      {"CR LF", "HEADER    TEST\r\n" + Atoms(1, 30, "\r\n") + "CONECT    1    2\r\nEND\r\n"},
      {"lone CR", "HEADER    TEST\r" + Atoms(1, 30, "\r") + "CONECT    1    2\r"},
      {"mixed ends, no final end",
       Atoms(1, 10, "\r\n") + Atoms(11, 10, "\r") + Atoms(21, 10, lf) + Atoms(31, 1, "")},
      {"blank lines", Atoms(1, 10, "\n\n\r\n\r") + "\n\n"},
      {"long lines", Atoms(1, 10, std::string(150, 'x') + "\n") + Atoms(11, 10, lf)},
      // A NUL in the occupancy field ends the kept text there.
      {"NUL", Atoms(1, 10, lf) + AtomLine(11, " CA ", 1, 2, 3).substr(0, 56) + '\0' +
                  "9.99 12.00\n" + Atoms(12, 10, lf)},
      {"end-of-file mark mid-file",
       Atoms(1, 12, lf) + "ATOM     13  CA " + '\x1A' + Atoms(14, 12, lf)},
      {"end-of-file mark at a line start", Atoms(1, 12, lf) + '\x1A' + Atoms(14, 12, lf)},
      {"cut-short records", Atoms(1, 10, lf) + AtomLine(11, " CA ", 1, 2, 3).substr(0, 50) + lf +
                                Atoms(12, 10, lf) + AtomLine(22, " CB ", 1, 2, 3).substr(0, 40) +
                                lf + AtomLine(23, " CB ", 1, 2, 3.5).substr(0, 53) + lf +
                                Atoms(24, 5, lf)},
      {"pseudo-atoms and missing coordinates", Atoms(1, 8, lf) + AtomLine(9, " QA ", 1, 2, 3) + lf +
                                                   AtomLine(10, " CA ", 9999, 9999, 9999) + lf +
                                                   Atoms(11, 8, lf)},
      {"alternate locations",
       Atoms(1, 12, lf, 'A') + Atoms(13, 4, lf) + Atoms(1, 12, lf, 'B') + Atoms(1, 3, lf, 'A')},
      {"END before the end", Atoms(1, 12, lf) + "END\n" + Atoms(13, 20, lf)},
      {"names from column 13 without element symbols",
       Atoms(1, 6, lf) + AtomLine(7, "CA  ", 1, 2, 3) + lf + AtomLine(8, "HB1 ", 2, 2, 3) + lf +
           Atoms(9, 12, lf) + AtomLine(21, "NE  ", 1, 2, 3) + lf + Atoms(22, 5, lf)},
      {"coordinates out of their columns",
       Atoms(1, 6, lf) + AtomLine(7, " CA ", 1, 2, 3).insert(27, " ") + lf + Atoms(8, 12, lf) +
           AtomLine(20, " CB ", 1, 2, 3).erase(27, 2) + lf + Atoms(21, 5, lf)},
      {"coordinates that cannot be read",
       Atoms(1, 12, lf) + AtomLine(13, " CA ", 1, 2, 3).insert(35, "x") + lf + Atoms(14, 12, lf)},
      {"ENDMDL only", Atoms(1, 12, lf) + "ENDMDL\n" + Atoms(13, 20, lf) + "CONECT   13   14\n"},
      {"no atoms", "HEADER    NOTHING\nREMARK   1\nEND\n" + std::string(200, ' ') + "\n"},
      {"CONECT bond orders and partners",
       Atoms(1, 20, lf) + "CONECT    1    2    3    4    5\nCONECT    1    2\nCONECT    2    1\n" +
           "CONECT    2    3\nCONECT    2    3\nCONECT    2    3\nCONECT    4    5    6\n" +
           "CONECT    7   99\nCONECT    8    9   10   11   12   13\nCONECT   14\n" +
           Atoms(21, 10, lf) + "CONECT   21   22\nCONECT   25   21\n"},
  };
  for (const Case& c : cases) {
    TempFile file(c.text);
    ExpectSameInPieces(file.Path(), c.what, c.model);
  }
}

// More new atom types than the table holds: the atoms beyond it are left
// out with one message, the same ones either way.
TEST(PdbPieces, AFullTypeTableRefusesTheSameAtoms) {
  std::string text;
  for (int i = 0; i < 220; ++i) {
    const std::string name{'Z', char('A' + i / 26), char('A' + i % 26), 'X'};
    text += AtomLine(i + 1, name, i, 0, 0) + "\n" + AtomLine(1000 + i, " CA ", i, 1, 0) + "\n";
  }
  TempFile file(text);
  EXPECT_NE(ReadLineByLine(file.Path()).Text.find("message Too many new atom types"),
            std::string::npos);
  ExpectSameInPieces(file.Path(), "full type table");
}

// The models are counted in every piece; the chosen one, read whole, may
// span pieces; one the file lacks fails alike.
TEST(PdbPieces, ChosenModelSpanningPieces) {
  std::string text;
  for (int model = 1; model <= 3; ++model) {
    text += "MODEL     " + std::to_string(model) + "\n";
    text += Atoms(1, 15, "\n");
    text += "CONECT    1    2\nENDMDL\n";
  }
  text += "CONECT    3    4\nEND\n";
  TempFile file(text);
  for (const int model : {1, 2, 3, 4}) ExpectSameInPieces(file.Path(), "model", model);
}

TEST(PdbPieces, CorpusFilesReadAsLineByLine) {
  for (const std::string folder : {"pdb", "malformed"}) {
    for (const auto& entry : std::filesystem::directory_iterator(CorpusPath(folder))) {
      if (entry.path().extension() != ".pdb") continue;
      const std::string path = entry.path().string();
      const Outcome serial = ReadLineByLine(path);
      EXPECT_NE(serial.Text.find("read 1"), std::string::npos) << path;
      const size_t size = entry.file_size();
      for (const size_t threads : {2, 5}) {
        const size_t pieceBytes = std::max<size_t>(size / 9, 1);
        const Outcome pieces = Read(path, PdbReading{threads, pieceBytes});
        EXPECT_EQ(pieces.Pieces, size / pieceBytes + 1) << path;
        EXPECT_TRUE(pieces.Text == serial.Text) << path << " on " << threads << " threads";
      }
    }
  }
}

// A compressed file is decompressed whole and then split; damage in it
// fails the read where reading line by line fails, with the atoms before.
TEST(PdbPieces, CompressedFilesWholeAndDamaged) {
  TempDir dir;
  std::string text = ReadFile(CorpusPath("pdb/1DRF.pdb"));
  WriteFile(dir / "1drf.pdb", text);
  ASSERT_EQ(
      test_files::RunCommand("gzip -c '" + dir / "1drf.pdb" + "' > '" + dir / "whole.gz" + "'")
          .Status,
      0);
  const std::string packed = ReadFile(dir / "whole.gz");
  ASSERT_GT(packed.size(), 1000u);
  // Cut off in the middle of the data, and one byte of the data changed.
  WriteFile(dir / "cut.gz", packed.substr(0, packed.size() / 2));
  std::string changed = packed;
  changed[packed.size() / 3] = char(changed[packed.size() / 3] ^ 0x55);
  WriteFile(dir / "changed.gz", changed);
  for (const std::string name : {"whole.gz", "cut.gz", "changed.gz"}) {
    const std::string path = dir / name;
    const Outcome serial = ReadLineByLine(path);
    if (name != "whole.gz") {
      EXPECT_NE(serial.Text.find("read 0 io 74"), std::string::npos) << name;
    }
    for (const size_t threads : {2, 6}) {
      const Outcome pieces = Read(path, PdbReading{threads, 4096});
      EXPECT_GT(pieces.Pieces, 1u) << name;
      EXPECT_TRUE(pieces.Text == serial.Text) << name << " on " << threads << " threads";
    }
  }
}

// ReadLine and the memory line cutter end every line alike.
TEST(PdbPieces, MemoryLinesAreTheLinesReadLineReads) {
  const std::string texts[] = {
      "a\nb\r\nc\rd",
      "\r\n\r\r\n\n\r",
      "x\r",
      std::string(250, 'y') + "\r\n" + std::string(99, 'z') + "\n" + std::string(101, 'w'),
      std::string("ab\0cd\nef", 8),
      "one\x1Atwo\nthree",
      "\x1A",
      "trailing\n",
      std::string(300, 'q') + "\r" + std::string(130, '\n'),
  };
  for (const std::string& text : texts) {
    TempFile file(text);
    InputScanner in;
    ASSERT_TRUE(OpenInput(in, file.Path()));
    size_t pos = 0;
    while (!AtEnd(in)) {
      ASSERT_TRUE(ReadLine(in));
      ASSERT_LT(pos, text.size());
      ASSERT_NE(text[pos], kEndOfFileMark);
      const MemoryLine line = CutLine(text, pos);
      EXPECT_EQ(line.Kept, CurrentLine(in)) << "at " << pos;
      pos = line.Next;
      if (line.AtMark) break;
    }
    EXPECT_TRUE(pos == text.size() || text[pos] == kEndOfFileMark);
    EXPECT_TRUE(AtEnd(in));
  }
}

}  // namespace
}  // namespace zelto
