// Helpers for the readers that keep what the archive says about each atom
// (PDB and mmCIF): the recent-name cache;
// the message for a model or record the file does not hold, and the warning
// of a file that ends before its announced count.
#include <new>
#include <string>

#include "model/readers.h"

namespace zelto {

uint32_t CachedNameId(Model& model, RecentName& recent, std::string_view text) {
  if (recent.Id != 0 && text == recent.Text) return recent.Id;
  try {
    recent.Id = NameId(model, text);
    recent.Text.assign(text);
  } catch (const std::bad_alloc&) {
    // Only a name is lost; the atom itself is still read. The next record
    // that needs memory reports the shortage.
    recent.Id = 0;
  }
  return recent.Id;
}

bool ChosenPartExists(MessageSink& messages, std::string_view kind, int chosen, int found) {
  if (chosen >= 1 && chosen <= found) return true;
  std::string text = "there is no " + std::string(kind) + " " + std::to_string(chosen) +
                     ": the file holds " + std::to_string(found) + " " + std::string(kind);
  if (found != 1) text += "s";
  messages.DebugMessage(text);
  return false;
}

void CutRecords::Tell(LoadReport& report) const {
  if (Count == 0) return;
  std::string warning = "line " + std::to_string(FirstLine) + " is cut short; its atom is left out";
  if (Count > 1) warning += " (and " + std::to_string(Count - 1) + " more)";
  report.Warnings.push_back(std::move(warning));
}

void UnplacedAtoms::Tell(LoadReport& report) const {
  if (Count == 0) return;
  std::string warning = First +
                        " has a coordinate that is not a number within 1,000,000 Angstrom of the "
                        "origin; its atom is left out";
  if (Count > 1) warning += " (and " + std::to_string(Count - 1) + " more)";
  report.Warnings.push_back(std::move(warning));
}

void NoteEndedEarly(LoadReport& report, int32_t read, int32_t announced, std::string_view what) {
  if (read >= announced) return;
  report.Warnings.push_back("ended after " + std::to_string(read) + " of " +
                            std::to_string(announced) + " " + std::string(what));
}

}  // namespace zelto
