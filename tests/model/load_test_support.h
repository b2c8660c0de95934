// Helpers for the loading tests: temporary files, reading a text through one
// reader, and the paths of the shared corpus.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/load.h"
#include "model/readers.h"

namespace zelto::testing {

inline std::string CorpusPath(std::string_view relative) {
  return std::string(ZELTO_SOURCE_ROOT "/../shared/corpus/") + std::string(relative);
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file in a fresh temporary directory, removed with the object.
class TempFile {
 public:
  explicit TempFile(std::string_view content, std::string_view name = "input.txt") {
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("zelto-load-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
    std::ofstream out(path_, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  std::string Dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// Everything one load needs, fresh.
struct LoadRun {
  Model model;
  TypeTable types;
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  bool ok = false;

  bool LoadFile(const std::string& path, int code) {
    PrepareLoad(model, view);
    ok = LoadMolecule(model, types, view, input, messages, code, path);
    return ok;
  }
  bool LoadText(std::string_view text, int code) {
    TempFile file(text);
    return LoadFile(file.Path(), code);
  }
  // Only the reader, without perception and centring.
  bool ReadText(std::string_view text, int code) {
    TempFile file(text);
    ResetModel(model);
    EXPECT_TRUE(OpenInput(input, file.Path()));
    ok = RunReader(code, input, model, types, messages);
    CloseInput(input);
    return ok;
  }

  std::vector<const Atom*> Atoms() const {
    std::vector<const Atom*> out;
    if (model.CurrentMolecule) {
      for (const Atom& a : model.CurrentMolecule->AtomList) out.push_back(&a);
    }
    return out;
  }
  const Atom& AtomAt(size_t i) const { return model.CurrentMolecule->AtomList.at(i); }
  std::string TypeOf(size_t i) const {
    const TypeName& n = types.Names[AtomAt(i).TypeIndex];
    return std::string(n.data(), 4);
  }
  int ElementOf(size_t i) const { return ElementOfAtom(types, AtomAt(i)); }
  size_t IndexOf(const Atom* a) const {
    const auto& atoms = model.CurrentMolecule->AtomList;
    for (size_t i = 0; i < atoms.size(); ++i) {
      if (&atoms[i] == a) return i;
    }
    return SIZE_MAX;
  }
};

}  // namespace zelto::testing
