// Running out of memory anywhere in a conversion: each allocation of a whole
// conversion (templates, material file, molecule, perception, export,
// preview) is made to fail in turn. Every such failure must be told in
// words ("Memory allocation failed", "Not enough memory"), never crash or
// throw, never leave a temporary file or a changed old file behind, and
// never go unnoticed with a scene that differs from the one written with
// enough memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/scripted_platform.h"
#include "app/trivex_binding.h"
#include "cli/convert.h"
#include "cli/options.h"
#include "model/formats.h"
#include "model/readers.h"
#include "support/failing_allocation.h"
#include "support/test_files.h"

namespace zelto {
namespace {

using test_files::kExamples;
using test_files::kTemplates;
using test_files::ReadFile;
using test_files::TempDir;
using test_files::WriteFile;

const TrivexCalls& RealTrivex() {
  static const TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  return binding.Calls;
}

struct ConversionRun {
  bool Threw = false;
  cli::ConvertOutcome Outcome;
};

ConversionRun Convert(const std::vector<std::string>& arguments,
                      const cli::ConvertResources& resources, int64_t failAt) {
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(arguments);
  EXPECT_EQ(parsed.What, cli::ParsedCommandLine::Action::Convert) << parsed.Error;
  const cli::JobPlan plan = cli::PlanJobs(parsed.Options);
  EXPECT_EQ(plan.Jobs.size(), 1u);
  ConversionRun run;
  test_allocation::StartCounting(failAt);
  try {
    run.Outcome = cli::ConvertOne(plan.Jobs.at(0), parsed.Options, resources, RealTrivex());
  } catch (...) {
    run.Threw = true;
  }
  test_allocation::StopCounting();
  return run;
}

// A minimal .3DS material library: one material entry.
std::string MaterialLibrary() {
  auto chunk = [](uint16_t id, const std::string& body) {
    const uint32_t length = uint32_t(body.size() + 6);
    std::string bytes{char(id & 0xFF), char(id >> 8)};
    for (int i = 0; i < 4; ++i) bytes.push_back(char((length >> (8 * i)) & 0xFF));
    return bytes + body;
  };
  return chunk(0x4D4D, chunk(0x3D3D, chunk(0xAFFF, chunk(0xA000, std::string("Gold", 5)))));
}

bool SaysOutOfMemory(const cli::ConvertOutcome& outcome) {
  for (const cli::Diagnostic& line : outcome.Lines)
    if (line.Text.find("Memory allocation failed") != std::string::npos ||
        line.Text.find("Not enough memory") != std::string::npos)
      return true;
  return false;
}

// The 3DS library's material reader tells no reason when it fails, so its
// running out of memory can only show as the material file being refused.
bool MaterialFileRefused(const cli::ConvertOutcome& outcome, const std::string& file) {
  for (const cli::Diagnostic& line : outcome.Lines)
    if (line.Error && line.File == file &&
        line.Text.starts_with("no material or view data could be read from it"))
      return true;
  return false;
}

std::string Describe(const cli::ConvertOutcome& outcome) {
  std::string text = outcome.Ok ? "converted" : "failed";
  for (const cli::Diagnostic& line : outcome.Lines)
    text += "\n  " + line.File + ": " + (line.Error ? "" : "warning: ") + line.Text;
  return text;
}

TEST(MemoryFailure, EveryFailedAllocationOfAConversionIsToldAndHarmless) {
  struct Case {
    const char* Name;
    std::string Input;
    const char* Output;
    std::vector<std::string> Options;
    bool Materials, Preview;
  };
  const std::vector<Case> cases = {
      {"MOL2 with its bonds to 3DS", kExamples + "/ethanol.mol2", "scene.3ds", {}, false, false},
      {"XYZ with perceived bonds to ASC",
       kExamples + "/benzene.xyz",
       "scene.asc",
       {},
       false,
       false},
      {"PDB to 3DS with a material file and a preview",
       kExamples + "/alanine-helix.pdb",
       "scene.3ds",
       {"--mode", "cpk"},
       true,
       true},
      {"MDL Mol from the corpus to ASC, sticks",
       test_files::CorpusPath("mdl/alanine.mol"),
       "scene.asc",
       {"--mode", "sticks", "--format", "mdl"},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string output = dir / c.Output, preview = dir / "preview.png";
    const cli::ConvertResources resources{
        kTemplates + "/sphere-42.asc", kTemplates + "/cylinder-8.asc",
        c.Materials ? dir / "library.3ds" : "", c.Preview ? preview : ""};
    if (c.Materials) WriteFile(dir / "library.3ds", MaterialLibrary());
    std::vector<std::string> arguments{c.Input, "-o", output};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    if (c.Preview) arguments.insert(arguments.end(), {"--preview", preview});

    // With enough memory: the scene every other run is held to. Old files
    // are in the way, as in every run after it.
    WriteFile(output, "the old scene");
    if (c.Preview) WriteFile(preview, "the old preview");
    // Once before counting, for what the process makes only the first time.
    Convert(arguments, resources, test_allocation::kNeverFail);
    WriteFile(output, "the old scene");
    if (c.Preview) WriteFile(preview, "the old preview");
    test_allocation::StartCounting();
    const ConversionRun good = Convert(arguments, resources, test_allocation::kNeverFail);
    const int64_t allocations = test_allocation::StopCounting();
    ASSERT_TRUE(good.Outcome.Ok) << Describe(good.Outcome);
    ASSERT_GT(allocations, 0) << "the allocation hook is not linked";
    const std::string goodScene = ReadFile(output);
    const std::string goodPreview = c.Preview ? ReadFile(preview) : "";
    const std::vector<std::string> files = dir.Entries();

    for (int64_t failAt = 0; failAt < allocations; ++failAt) {
      SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(allocations));
      WriteFile(output, "the old scene");
      if (c.Preview) WriteFile(preview, "the old preview");
      const ConversionRun run = Convert(arguments, resources, failAt);
      ASSERT_FALSE(run.Threw) << "an exception left the conversion";
      EXPECT_TRUE(test_allocation::FailureHappened());
      const std::string scene = ReadFile(output);
      const std::string image = c.Preview ? ReadFile(preview) : "";
      if (run.Outcome.Ok) {
        // Converted: then exactly as with enough memory.
        EXPECT_EQ(scene, goodScene) << Describe(run.Outcome);
        EXPECT_EQ(image, goodPreview);
        EXPECT_EQ(run.Outcome.Atoms, good.Outcome.Atoms);
        EXPECT_EQ(run.Outcome.Bonds, good.Outcome.Bonds);
      } else {
        // Not converted: said so, and each file old or complete.
        EXPECT_TRUE(SaysOutOfMemory(run.Outcome) ||
                    (c.Materials && MaterialFileRefused(run.Outcome, resources.MaterialsFile)))
            << Describe(run.Outcome);
        EXPECT_TRUE(scene == "the old scene" || scene == goodScene) << "a changed scene";
        if (c.Preview) {
          EXPECT_TRUE(image == "the old preview" || image == goodPreview);
        }
      }
      EXPECT_EQ(dir.Entries(), files) << "a temporary file was left";
      if (HasFailure()) break;  // one allocation's story is enough to read
    }
  }
}

// The window's commands on their own: an allocation failure inside one
// never reaches the window's event loop as an exception; the command says
// so and leaves nothing half done, and the same command then works.
TEST(MemoryFailure, ACommandThatRunsOutOfMemoryLeavesAStateToGoOnFrom) {
  enum class Step { Open, LoadSphere, Save3ds, SaveAsc };
  struct Case {
    const char* Name;
    Step What;
  } cases[] = {{"open a molecule", Step::Open},
               {"load the sphere template", Step::LoadSphere},
               {"save a 3DS scene", Step::Save3ds},
               {"save an ASC scene", Step::SaveAsc}};
  const std::string molecule = kExamples + "/ethanol.mol2";
  const InputFormat* format = InputFormatOfExtension(".mol2");
  ASSERT_NE(format, nullptr);
  const std::optional<int> filter = FilterOfInputFormat(*format);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    test_files::CurrentDirectoryGuard cwd;
    const std::string output = dir / (c.What == Step::SaveAsc ? "scene.asc" : "scene.3ds");

    // A fresh application, ready for the step: templates and molecule
    // loaded except where the step loads them. Then the step, with the
    // allocation `failAt` failing (kNeverFail: none).
    struct Outcome {
      bool Failed = false;  // the chosen allocation was reached
      bool Threw = false, SaidNoMemory = false, Done = false;
      uint32_t Atoms = 0;
      std::string Scene;
    };
    uint32_t goodAtoms = 0;  // of the molecule read with enough memory
    std::string goodScene;   // the file written with enough memory
    auto runStep = [&](int64_t failAt) {
      ScriptedPlatform platform;
      ZeltoApp app(platform, RealTrivex(), AppPaths{});
      Outcome outcome;
      // Runs a command, answering its file dialog with `path`; with
      // `counted`, the allocations of the command alone are numbered.
      auto command = [&](int id, const std::string& path, bool counted = false) {
        const bool saving = id == CmdSave3dsFile || id == CmdSaveAscFile;
        (saving ? platform.SaveAnswers : platform.OpenAnswers)
            .push_back(FileChoice{path, id == CmdOpenMolfile ? *filter : 1});
        if (counted) test_allocation::StartCounting(failAt);
        try {
          app.OnCommand(id);
          RunPosted(platform, app);
        } catch (...) {
          outcome.Threw = true;
        }
        if (counted) test_allocation::StopCounting();
      };
      if (c.What != Step::LoadSphere) command(CmdLoadSphere, kTemplates + "/sphere-42.asc");
      command(CmdLoadCylinder, kTemplates + "/cylinder-8.asc");
      if (c.What != Step::Open) command(CmdOpenMolfile, molecule);
      WriteFile(output, "the old scene");
      const size_t boxes = platform.Boxes.size();

      switch (c.What) {
        case Step::Open:
          command(CmdOpenMolfile, molecule, true);
          break;
        case Step::LoadSphere:
          command(CmdLoadSphere, kTemplates + "/sphere-42.asc", true);
          break;
        case Step::Save3ds:
          command(CmdSave3dsFile, output, true);
          break;
        case Step::SaveAsc:
          command(CmdSaveAscFile, output, true);
          break;
      }
      const bool failed = test_allocation::FailureHappened();
      for (size_t i = boxes; i < platform.Boxes.size(); ++i)
        outcome.SaidNoMemory |=
            platform.Boxes[i].Text.find("Memory allocation failed") != std::string::npos ||
            platform.Boxes[i].Text.find("Not enough memory") != std::string::npos;
      outcome.Atoms = app.model.AtomCount;
      outcome.Scene = ReadFile(output);
      outcome.Done = c.What == Step::Open         ? app.model.CurrentMolecule != nullptr
                     : c.What == Step::LoadSphere ? app.templates.Sphere.Loaded
                                                  : outcome.Scene != "the old scene";
      outcome.Failed = failed;
      if (outcome.SaidNoMemory) {
        // Nothing half done is kept, and the step can be taken again.
        EXPECT_EQ(dir.Entries(),
                  std::vector<std::string>{std::filesystem::path(output).filename().string()});
        switch (c.What) {
          case Step::Open:
            // A reader that cannot have another atom or bond keeps what it
            // read, as from a file cut short; the box says why.
            command(CmdOpenMolfile, molecule);
            EXPECT_EQ(app.model.AtomCount, goodAtoms);
            break;
          case Step::LoadSphere:
            EXPECT_FALSE(app.templates.Sphere.Loaded);
            command(CmdLoadSphere, kTemplates + "/sphere-42.asc");
            EXPECT_TRUE(app.templates.Sphere.Loaded);
            break;
          case Step::Save3ds:
          case Step::SaveAsc:
            // Old, or complete when only the report after it ran out.
            EXPECT_TRUE(outcome.Scene == "the old scene" || outcome.Scene == goodScene)
                << "a partial scene";
            command(c.What == Step::Save3ds ? CmdSave3dsFile : CmdSaveAscFile, output);
            EXPECT_NE(ReadFile(output), "the old scene");
            break;
        }
      }
      return outcome;
    };

    runStep(test_allocation::kNeverFail);  // what the process makes only once
    const Outcome good = runStep(test_allocation::kNeverFail);
    ASSERT_TRUE(good.Done);
    ASSERT_FALSE(good.SaidNoMemory);
    goodAtoms = good.Atoms;
    goodScene = good.Scene;
    // Each of the step's own allocations fails in turn, until the step makes
    // no more.
    int64_t allocations = 0;
    for (int64_t failAt = 0;; ++failAt) {
      SCOPED_TRACE("allocation " + std::to_string(failAt));
      const Outcome run = runStep(failAt);
      if (!run.Failed) {
        allocations = failAt;
        break;
      }
      ASSERT_FALSE(run.Threw) << "an exception left the command";
      if (run.SaidNoMemory) continue;
      // Not told: then done exactly as with enough memory.
      EXPECT_TRUE(run.Done);
      EXPECT_EQ(run.Atoms, good.Atoms);
      EXPECT_EQ(run.Scene, good.Scene);
      if (HasFailure()) break;
    }
    EXPECT_GT(allocations, 0);
  }
}

// A PDB file read in pieces on threads while the calling thread applies the
// records: each allocation of the calling thread (the threads' own, the
// pieces, the atoms) fails in turn. The read never crashes or hangs (no
// thread may be left waiting, an exception must not leave a thread); it
// either says it ran out of memory (in a message, or by the exception the
// command turns into one) or gives every atom and bond.
TEST(MemoryFailure, APdbFileReadInPiecesRunningOutOfMemoryIsTold) {
  // 1UBQ's records, its first 40 atoms in two alternate locations, and
  // CONECT records (each of the reader's tables then grows).
  std::string text, later;
  std::istringstream lines(ReadFile(test_files::CorpusPath("pdb/1ubq.pdb")));
  int atoms = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("END")) break;
    if (line.starts_with("ATOM") && line.size() > 16 && atoms++ < 40) {
      line[16] = 'A';
      later += line.substr(0, 16) + 'B' + line.substr(17) + "\n";
    }
    text += line + "\n";
  }
  for (int serial = 1; serial < 80; ++serial)
    later += "CONECT" + std::string(5 - std::to_string(serial).size(), ' ') +
             std::to_string(serial) + std::string(5 - std::to_string(serial + 1).size(), ' ') +
             std::to_string(serial + 1) + "\n";
  TempDir dir;
  const std::string path = dir / "protein.pdb";
  WriteFile(path, text + later + "END\n");
  struct Outcome {
    bool Threw = false, SaidNoMemory = false, Read = false;
    size_t Pieces = 0;
    std::string Atoms;  // number, place and type of every atom, then the bonds
  };
  auto read = [&](int64_t failAt) {
    Outcome outcome;
    Model model;
    TypeTable types;
    InputScanner in;
    CollectingMessages messages;
    LoadReport report;
    EXPECT_TRUE(OpenInput(in, path));
    test_allocation::StartCounting(failAt);
    try {
      outcome.Read = ReadPdb(in, model, types, messages, report, {4, 4096, &outcome.Pieces});
    } catch (const std::bad_alloc&) {
      outcome.Threw = true;
    }
    test_allocation::StopCounting();
    for (const std::string& text : messages.Texts) outcome.SaidNoMemory |= text == kNoMemoryText;
    if (model.CurrentMolecule) {
      std::vector<const Atom*> order;
      for (const Atom& a : model.CurrentMolecule->AtomList) {
        order.push_back(&a);
        outcome.Atoms += std::to_string(a.Number) + " " + std::to_string(a.X) + " " +
                         std::to_string(a.Y) + " " + std::to_string(a.Z) + " " +
                         std::string(types.Names[a.TypeIndex].data(), 4) + "\n";
      }
      for (const Bond& b : model.CurrentMolecule->BondList)
        outcome.Atoms += "bond " + std::to_string(b.First->Number) + " " +
                         std::to_string(b.Second->Number) + "\n";
    }
    return outcome;
  };
  const Outcome good = read(test_allocation::kNeverFail);
  ASSERT_TRUE(good.Read);
  ASSERT_GT(good.Pieces, 4u);
  ASSERT_NE(good.Atoms.find("bond 1 2\n"), std::string::npos);
  for (int64_t failAt = 0;; ++failAt) {
    SCOPED_TRACE("allocation " + std::to_string(failAt));
    const Outcome run = read(failAt);
    if (!test_allocation::FailureHappened()) break;
    if (!run.Threw && !run.SaidNoMemory) {
      EXPECT_TRUE(run.Read);
      EXPECT_EQ(run.Atoms, good.Atoms);
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace zelto
