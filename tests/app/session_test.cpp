// The session alone, as the converter drives it: no window, no dialogs.
// A molecule opened, shown, turned and written; what the write says it
// wrote and showed; the rows that follow the turn and the mode, and the
// one that follows neither.
#include "app/session.h"

#include <gtest/gtest.h>

#include <string>

#include "app/trivex_binding.h"
#include "model/formats.h"
#include "support/test_files.h"

namespace zelto {
namespace {

const std::string kEthanol = std::string(ZELTO_SOURCE_ROOT) + "/examples/ethanol.mol2";

const TrivexCalls& RealTrivex() {
  static const TrivexBinding binding = BindTrivexFile(TRIVEX_LIBRARY_PATH);
  return binding.Calls;
}

struct Opened {
  Session session;
  ScrollBars bars;
  CollectingMessages messages;
  Opened() {
    const std::string dir = std::string(ZELTO_SOURCE_ROOT) + "/data/templates/";
    EXPECT_TRUE(LoadTemplate(session.templates.Sphere, TemplateShape::Sphere, dir + "sphere-42.asc",
                             messages)
                    .Ok());
    EXPECT_TRUE(LoadTemplate(session.templates.Cylinder, TemplateShape::Cylinder,
                             dir + "cylinder-8.asc", messages)
                    .Ok());
    const LoadReport loaded =
        session.Open(kEthanol, InputFormatOfExtension(".mol2")->Code, messages);
    EXPECT_TRUE(loaded.Ok());
    EXPECT_EQ(loaded.Atoms, 9);
    session.Restyle(bars);
  }
  SceneSave Write(const OutputFormat& format, const std::string& path, DisplayMode mode,
                  const SceneOptions& options = {}) {
    return session.Write(format, path, session.StyleOf(mode, options), options, RealTrivex(),
                         messages);
  }
};

TEST(Session, WritesWhatTheStyleShowsAndSaysWhichFiles) {
  test_files::TempDir dir;
  Opened o;
  const SceneSave ball = o.Write(GltfOutput(), dir / "e.gltf", DisplayBallStick);
  ASSERT_TRUE(ball.Result.Ok()) << ball.Result.Message;
  EXPECT_EQ(ball.Files, (std::vector<std::string>{dir / "e.gltf", dir / "e.bin"}));
  EXPECT_EQ(ball.Shown.Atoms, 9u);
  EXPECT_EQ(ball.Shown.Bonds, 8u);

  SceneOptions noHydrogens;
  noHydrogens.HideHydrogens = true;
  const SceneSave sticks = o.Write(GlbOutput(), dir / "s.glb", DisplaySticks, noHydrogens);
  ASSERT_TRUE(sticks.Result.Ok()) << sticks.Result.Message;
  EXPECT_EQ(sticks.Files, (std::vector<std::string>{dir / "s.glb"}));
  EXPECT_EQ(sticks.Shown.Atoms, 0u);
  EXPECT_EQ(sticks.Shown.Bonds, 2u);

  // The .asc shows every atom and bond in ball and stick whatever the mode.
  const SceneSave asc = o.Write(AscOutput(), dir / "s.asc", DisplaySticks);
  ASSERT_TRUE(asc.Result.Ok()) << asc.Result.Message;
  EXPECT_EQ(asc.Shown.Atoms, 9u);
  EXPECT_EQ(asc.Shown.Bonds, 8u);

  // A write that fails lists no file and says why, naming the file.
  const SceneSave failed = o.Write(GlbOutput(), dir / "missing/e.glb", DisplayBallStick);
  EXPECT_FALSE(failed.Result.Ok());
  EXPECT_TRUE(failed.Files.empty());
  EXPECT_NE(WriteFailureText(dir / "missing/e.glb", failed.Result).find("e.glb"),
            std::string::npos);
}

TEST(Session, ATurnChangesTheOutputsThatFollowItAndNotTheAsc) {
  test_files::TempDir dir;
  Opened o;
  for (const OutputFormat* format : {&ThreeDsOutput(), &AscOutput()}) {
    const std::string ext(format->Extensions.front());
    ASSERT_TRUE(o.Write(*format, dir / ("before" + ext), DisplayBallStick).Result.Ok());
  }
  // Written again unturned, the same bytes: what differs below is the turn.
  ASSERT_TRUE(o.Write(ThreeDsOutput(), dir / "again.3ds", DisplayBallStick).Result.Ok());
  EXPECT_EQ(test_files::ReadFile(dir / "before.3ds"), test_files::ReadFile(dir / "again.3ds"));
  for (int step = 0; step < 3; ++step)
    o.session.Turn(o.bars, ScrollBar::Vertical, ScrollCode::LineDown);
  EXPECT_EQ(o.bars.ScrollPosition(ScrollBar::Vertical), kScrollStart + 15);
  for (const OutputFormat* format : {&ThreeDsOutput(), &AscOutput()}) {
    const std::string ext(format->Extensions.front());
    ASSERT_TRUE(o.Write(*format, dir / ("after" + ext), DisplayBallStick).Result.Ok());
  }
  EXPECT_NE(test_files::ReadFile(dir / "before.3ds"), test_files::ReadFile(dir / "after.3ds"));
  EXPECT_EQ(test_files::ReadFile(dir / "before.asc"), test_files::ReadFile(dir / "after.asc"));
}

}  // namespace
}  // namespace zelto
