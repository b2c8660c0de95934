// What a command that reads or writes a file tells the platform when it
// ends: whether it was done, cancelled or failed, the file, the counts it
// read, the parse stage and I/O error of a failure, the diagnostics shown
// while it ran, the warnings of input it went on with and notes. The window may
// show it (a status bar); the converter builds every error and warning line
// from it; StatusText says it in one line of words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto {

enum class CommandStatus { Done, Cancelled, Failed };

struct CommandReport {
  int Command = 0;  // the command number (menu.h)
  CommandStatus Status = CommandStatus::Done;
  std::string Path;                      // the file read or written; empty when cancelled
  int Stage = 0;                         // a template's failing parse stage, 0 otherwise
  int IoError = 0;                       // errno of the failed open, read or write, 0 otherwise
  int32_t Atoms = 0;                     // a molecule load: the atoms and bonds in the model;
  uint32_t Bonds = 0;                    // a scene saved: those the scene shows
  std::vector<std::string> Files;        // a save: every file written, the named one first
  bool BondsPerceived = false;           // the file listed too few bonds; they were perceived
  std::string ReadAs;                    // a load of no chosen type: the format read ("PDB")
  uint16_t Vertices = 0;                 // a loaded template's vertices and faces
  uint16_t Faces = 0;                    //
  uint64_t Bytes = 0;                    // a written file's size
  int32_t Materials = 0;                 // a material load: the count the library reported
  bool MaterialEntry = false;            // of them, a material entry and a viewport layout
  bool ViewportLayout = false;           //
  std::vector<std::string> Diagnostics;  // the "Debugger" texts shown while it ran
  std::vector<std::string> Warnings;     // doubtful input it went on with, notes
  // An export: what the written file amounts to, for the status line (a
  // printed solid's "29.9 x 28.7 x 33 mm, 807,408 triangles").
  std::string Figures;
  // What the user should know of a command that went well and is no
  // warning: a molecule load of a file with several models or records says
  // which one is shown ("model 1 of 20 is shown"); a print says what it
  // changed of the scene (thickened bonds, left-out atoms), a sentence each.
  std::vector<std::string> Notes;
  std::string Message;  // why it failed, as the box said it

  bool Ok() const { return Status == CommandStatus::Done; }
};

// What the command did, in one line for the window's status bar:
// "1ubq.pdb: 660 atoms, 611 bonds (perceived)", "Saved 1ubq.3ds (5.0 MB)",
// "Saved 1ubq.stl: 29.9 x 28.7 x 33 mm, 807,408 triangles (40.4 MB); ...".
// Empty for a cancelled command, which did nothing.
std::string StatusText(const CommandReport& report);

// An atom as the status line says it: "Atom 12: C CA, ALA 76 chain A,
// B-factor 12.34" for an archive atom, "Atom 3: O" for others.
struct Atom;
struct Model;
struct TypeTable;
std::string AtomDescription(const Model& model, const TypeTable& types, const Atom& atom);

// A file size in bytes, kilobytes, megabytes or gigabytes (of 1000):
// "512 bytes", "5.0 MB".
std::string SizeText(uint64_t bytes);

}  // namespace zelto
