// Writes the export harness's seeds: each molecule file named on the
// command line, read as the converter would read it (its extension, else
// its content), after the byte that picks that format's row. Files whose
// format cannot be told are left out.
//
//   make_export_seeds OUTPUT_DIRECTORY FILE...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "export_seed.h"
#include "model/formats.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: make_export_seeds OUTPUT_DIRECTORY FILE...\n", stderr);
    return 2;
  }
  const std::filesystem::path output = argv[1];
  const auto& formats = zelto::InputFormats();
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::string why;
    const zelto::InputFormat* format = zelto::InputFormatOfFile(argv[i], why);
    if (!format) continue;
    std::ifstream in(argv[i], std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    if (!in && !in.eof()) continue;
    const std::filesystem::path source = argv[i];
    const std::string name = std::string(format->Name) + "-" +
                             source.parent_path().filename().string() + "-" +
                             source.filename().string();
    std::ofstream out(output / name, std::ios::binary);
    out.put(char(zelto::fuzz::ExportByteOfRow(size_t(format - formats.data()))));
    out << content;
    if (!out) {
      std::fprintf(stderr, "make_export_seeds: cannot write %s\n", (output / name).c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds\n", written);
  return 0;
}
