// The status bar's words for each command's report.
#include "app/command_report.h"

#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/files.h"
#include "app/menu.h"
#include "app/texts.h"
#include "base/quoting.h"
#include "model/elements.h"
#include "model/model.h"
#include "model/scan.h"

namespace zelto {
namespace {

// "1 atom", "611 bonds".
std::string Counted(uint64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Why a file could not be read or written, from its errno; empty without one.
std::string ErrorText(int error) {
  if (error == kCompressedDataDamaged) return "the compressed data is damaged";
  if (error == kDecompressedPastLimit) return DecompressedPastLimitText(DefaultDecompressedLimit());
  if (error <= 0 || error >= 4096) return {};
  return std::strerror(error);
}

// The first line of a box's text.
std::string FirstLine(const std::string& text) {
  // Without a line break find returns npos, and substr then takes the whole text.
  return text.substr(0, text.find('\n'));
}

std::string LoadText(const CommandReport& report) {
  const std::string name = BareName(FileTitle(report.Path));
  if (!report.Ok()) {
    // The format could not be told: the box said why.
    if (report.Message != kLoadFailedText && !report.Message.empty())
      return FirstLine(report.Message);
    std::string text = name + " could not be read";
    if (!report.ReadAs.empty()) text += " as " + report.ReadAs;
    if (const std::string why = ErrorText(report.IoError); !why.empty()) text += ": " + why;
    return text;
  }
  std::string text = name + ": ";
  if (report.Atoms <= 0) {
    text += "no atoms were read";
  } else {
    text += Counted(uint64_t(report.Atoms), "atom", "atoms") + ", " +
            Counted(report.Bonds, "bond", "bonds");
    if (report.BondsPerceived) text += " (perceived)";
  }
  if (!report.ReadAs.empty()) text += ", read as " + report.ReadAs;
  for (const std::string& note : report.Notes) text += "; " + note;
  if (!report.Warnings.empty()) {
    text += "; " + report.Warnings.front();
    if (report.Warnings.size() > 1)
      text += " (and " + Counted(report.Warnings.size() - 1, "more warning", "more warnings") + ")";
  }
  return text;
}

std::string TemplateText(const CommandReport& report) {
  const bool sphere = report.Command == CmdLoadSphere;
  std::string text =
      std::string(sphere ? "Sphere" : "Cylinder") + " template " + BareName(FileTitle(report.Path));
  if (report.Ok())
    return text + " loaded (" + Counted(report.Vertices, "vertex", "vertices") + ", " +
           Counted(report.Faces, "face", "faces") + ")";
  text += " not loaded: ";
  // What the reader found wrong, else the stage it stopped at.
  if (!report.Message.empty()) return text + FirstLine(report.Message);
  if (report.Stage != 0)
    return text + "its mesh is not readable (stage " + std::to_string(report.Stage) + ")";
  const std::string why = ErrorText(report.IoError);
  return text + (why.empty() ? "the file cannot be opened" : why);
}

std::string MaterialText(const CommandReport& report) {
  const std::string name = BareName(FileTitle(report.Path));
  if (!report.Ok()) return "No material data could be read from " + name;
  if (report.Materials <= 0) return "No material data found in " + name;
  std::string copied;
  if (report.MaterialEntry) copied = "1 material";
  if (report.ViewportLayout) copied += std::string(copied.empty() ? "" : " and ") + "1 viewport";
  // The library took chunks the walk did not tell apart.
  if (copied.empty() || (report.MaterialEntry && report.ViewportLayout) != (report.Materials > 1))
    copied = Counted(uint64_t(report.Materials), "material or viewport chunk",
                     "material and viewport chunks");
  return "Material data: " + copied + " copied from " + name;
}

std::string ExportText(const CommandReport& report) {
  const std::string name = BareName(FileTitle(report.Path));
  if (report.Ok()) {
    // A printed solid says its size and triangles, then what printing
    // changed of the scene.
    std::string text = "Saved " + name;
    if (!report.Figures.empty()) text += ": " + report.Figures;
    text += " (" + SizeText(report.Bytes) + ")";
    for (const std::string& note : report.Notes) text += "; " + note;
    return text;
  }
  const std::string why = FirstLine(report.Message);
  return "Not saved: " + (why.empty() ? name : why);
}

}  // namespace

std::string AtomDescription(const Model& model, const TypeTable& types, const Atom& atom) {
  const int element = ElementOfAtom(types, atom);
  std::string symbol(ElementTable[size_t(element)].Symbol, 2);
  while (!symbol.empty() && (symbol.back() == ' ' || symbol.back() == '\0')) symbol.pop_back();
  std::string text = "Atom " + std::to_string(atom.Number) + ": " + symbol;
  if (!HasArchiveData(atom)) return text;
  // The file's texts, with anything that would break the line escaped.
  // Appended piece by piece: g++ 12 misreads " " + string as an
  // overlapping copy (-Wrestrict).
  text.append(" ").append(BareName(NameText(model, atom.AtomName)));
  const std::string_view residue = NameText(model, atom.ResidueName);
  if (!residue.empty()) {
    text.append(", ").append(BareName(residue)).append(" ");
    text.append(std::to_string(atom.ResidueNumber));
    if (atom.InsertionCode > ' ' && atom.InsertionCode < 127) text += atom.InsertionCode;
  }
  if (const std::string_view chain = NameText(model, atom.Chain); !chain.empty())
    text.append(" chain ").append(BareName(chain));
  char bfactor[32];
  std::snprintf(bfactor, sizeof bfactor, ", B-factor %.2f", double(atom.BFactor));
  return text + bfactor;
}

// Sizes below 1000 are printed exactly, larger ones in steps of 1000 with one decimal. 5,000,000
// bytes start as 5000.0 kB, are divided once more and come out as "5.0 MB". The loop stops at the
// last unit, so huge sizes stay in TB.
std::string SizeText(uint64_t bytes) {
  if (bytes < 1000) return Counted(bytes, "byte", "bytes");
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = double(bytes) / 1000.0;
  size_t unit = 0;
  // 999.96 kB would show as "1000.0 kB": it is 1.0 MB.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string StatusText(const CommandReport& report) {
  if (report.Status == CommandStatus::Cancelled) return {};
  if (report.Command == CmdOpenMolfile) return LoadText(report);
  if (report.Command == CmdLoadSphere || report.Command == CmdLoadCylinder)
    return TemplateText(report);
  if (report.Command == CmdLoadMaterialData) return MaterialText(report);
  if (ExportCommandOf(report.Command)) return ExportText(report);
  if (ColourSchemeOfCommand(report.Command) || report.Command == CmdSelectAtoms ||
      report.Command == CmdShowAllAtoms || report.Command == CmdHideWater) {
    // What the atoms now look like, then what the user should know of it.
    std::string text = report.Figures;
    for (const std::string& note : report.Notes) text += "; " + note;
    return text;
  }
  return {};
}

}  // namespace zelto
