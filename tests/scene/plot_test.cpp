// The plot dump of the cylinder template.
#include "scene/plot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "scene_test_support.h"

namespace zelto {
namespace {

const char* kTwoFaces =
    "Tri-mesh, Vertices: 4     Faces: 2\n"
    "Vertex list:\n"
    "Vertex 0:  X: 100.0     Y: 20.0     Z: 0.0\n"
    "Vertex 1:  X: 0.0     Y: 0.0     Z: 20.0\n"
    "Vertex 2:  X: -3.0     Y: 4.0     Z: 5.0\n"
    "Vertex 3:  X: 1.5     Y: 2.5     Z: -1.0\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n"
    "Smoothing:  1\n"
    "Face 1:    A:3 B:2 C:1 AB:0 BC:0 CA:1\n"
    "Smoothing:  1\n";

TEST(PlotDump, VisibleEdgesAsPenUpPenDownPairs) {
  TemplateStore store;
  ASSERT_EQ(test::ParseText(TemplateShape::Cylinder, kTwoFaces, store), 0);
  test::TempDir dir;
  ASSERT_TRUE(PlotCylinderTemplate(store, dir.File("p.plt")).Ok());
  // (x + z/2, y + z/2): (100,20,0) -> 100,20; (0,0,20) -> 10,10;
  // (-3,4,5) -> -0.5,6.5 -> 0,6 (ties to even); (1.5,2.5,-1) -> 1,2.
  EXPECT_EQ(test::ReadFile(dir.File("p.plt")),
            "pu 100,20\r\npd 10,10\r\n"
            "pu 10,10\r\npd 0,6\r\n"
            "pu 100,20\r\npd 0,6\r\n"
            "pu 1,2\r\npd 10,10\r\n");
}

TEST(PlotDump, NoVisibleEdgeOrNoTemplateGivesAnEmptyFile) {
  TemplateStore none;
  TemplateStore hidden;
  std::string text = kTwoFaces;
  for (const char* flag : {"AB:1", "BC:1", "CA:1", "CA:1"})
    text.replace(text.find(flag), 4, std::string(flag, 3) + "0");
  ASSERT_EQ(test::ParseText(TemplateShape::Cylinder, text, hidden), 0);
  test::TempDir dir;
  for (const TemplateStore* store : {&none, &hidden}) {
    ASSERT_TRUE(PlotCylinderTemplate(*store, dir.File("e.plt")).Ok());
    EXPECT_EQ(test::ReadFile(dir.File("e.plt")), "");
  }
}

TEST(PlotDump, WritesTestPltInTheCurrentFolderAndReportsFailures) {
  test::TempDir dir;
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  const ExportResult written = PlotCylinderTemplate(TemplateStore{});
  const bool exists = std::filesystem::exists("test.plt");
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  EXPECT_TRUE(written.Ok());
  EXPECT_TRUE(exists);

  const ExportResult failed = PlotCylinderTemplate(TemplateStore{}, dir.File("none/test.plt"));
  EXPECT_EQ(failed.Status, ExportStatus::CannotCreate);
  EXPECT_FALSE(failed.Message.empty());
}

}  // namespace
}  // namespace zelto
