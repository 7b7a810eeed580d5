// --image, --image-size and --view: the graph painted into a picture file.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "cli/Cli.h"
#include "cli/CliTestSupport.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class GraphImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new CTempDir;
    Simulate("gps", dir_->File("survey"));
    CCliResult r = Cli({"analyse", dir_->File("survey/drive.klf"), "--map", dir_->File("survey/town.gpf"), "-q",
                        "--workspace", dir_->File("town.vws")});
    ASSERT_EQ(r.status, kExitOk) << r.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string File(const std::string& name) { return dir_->File(name); }
  // Opens the analysed project and paints it with the extra arguments.
  static CCliResult Paint(const std::string& image, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"open", File("town.vws"), "--image", image};
    args.insert(args.end(), extra.begin(), extra.end());
    return Cli(args);
  }
  static CTempDir* dir_;
};

CTempDir* GraphImage::dir_ = nullptr;

TEST_F(GraphImage, AnalyseWritesAPngOfTheDefaultSize) {
  const std::string out = File("analysed/graph.png");
  CCliResult r = Cli({"analyse", File("survey/drive.klf"), "--map", File("survey/town.gpf"), "-q", "--image", out,
                      "--report"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(Contains(r.out, "Image:")) << r.out;
  const std::vector<uint8_t> bytes = ReadFileBytes(out);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  QImage image(QString::fromStdString(out));
  EXPECT_EQ(image.size(), QSize(1200, 800));
  // Nothing but the picture is left in its folder.
  EXPECT_EQ(FolderFiles(File("analysed")), std::vector<std::string>{"graph.png"});
}

TEST_F(GraphImage, OpenWritesABmpOfTheGivenSize) {
  const std::string out = File("small.BMP");
  CCliResult r = Paint(out, {"--image-size", "320x200"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::vector<uint8_t> bytes = ReadFileBytes(out);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(QImage(QString::fromStdString(out), "BMP").size(), QSize(320, 200));
}

TEST_F(GraphImage, ViewFlagsChangeThePictureOnly) {
  ASSERT_EQ(Paint(File("legend.png"), {"--view", "legend,map"}).status, kExitOk);
  ASSERT_EQ(Paint(File("plain.png"), {"--view", "no-legend", "--view", "map"}).status, kExitOk);
  ASSERT_EQ(Paint(File("nomap.png"), {"--view", "no-legend,no-map,no-walk-path,no-markers,no-station-coverage,no-multiple-contours,no-overlay"}).status, kExitOk);
  const QImage legend(QString::fromStdString(File("legend.png")));
  const QImage plain(QString::fromStdString(File("plain.png")));
  const QImage nomap(QString::fromStdString(File("nomap.png")));
  ASSERT_FALSE(legend.isNull());
  // The legend stands in the top-right corner; the rest of the picture is the same.
  EXPECT_NE(legend.copy(1150, 0, 50, 60), plain.copy(1150, 0, 50, 60));
  EXPECT_EQ(legend.copy(0, 300, 600, 200), plain.copy(0, 300, 600, 200));
  // Without map, coverage layers, path and markers only the axis labels along the edges and the
  // logo are left on white.
  int coloured = 0;
  for (int y = 20; y < 740; y += 7)
    for (int x = 80; x < 1150; x += 7) coloured += nomap.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_EQ(coloured, 0);
  // The workspace keeps the project's own flags.
  ASSERT_EQ(Paint(File("again.png")).status, kExitOk);
  EXPECT_EQ(QImage(QString::fromStdString(File("again.png"))), legend);
}

TEST_F(GraphImage, BadImageArgumentsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--image", "g.jpg"}, "must end in .png or .bmp"},
      {{"--image", "g.png", "--image-size", "0x10"}, "expected WxH"},
      {{"--image", "g.png", "--image-size", "100"}, "expected WxH"},
      {{"--image", "g.png", "--image-size", "20000x20000"}, "expected WxH"},
      {{"--image", "g.png", "--view", "legend,sparkles"}, "unknown flag \"sparkles\""},
      {{"--view", "legend"}, "need --image FILE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"open", "w.vws"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CCliResult r = Cli(args);
    EXPECT_EQ(r.status, kExitUsage) << c.message;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
  }
}

TEST_F(GraphImage, APictureThatCannotReplaceItsTargetIsRefusedAndLeavesNothing) {
  // The target is a folder: the finished picture cannot be renamed over it.
  const std::string folder = File("place");
  std::filesystem::create_directories(folder + "/taken.png");
  CCliResult r = Paint(folder + "/taken.png");
  EXPECT_EQ(r.status, kExitOutputFailed);
  EXPECT_TRUE(Contains(r.err, "was not written")) << r.err;
  EXPECT_EQ(FolderFiles(folder), std::vector<std::string>{"taken.png"});
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/taken.png"));
}

}  // namespace

// A picture too small for the legend above the logo is painted all the same, and the
// program says so, naming the size at which they fit; a large one gets no note.
TEST_F(GraphImage, ASmallPictureSaysWhereTheLegendAndTheLogoFit) {
  CCliResult small = Paint(File("tiny.png"), {"--image-size", "300x200", "--view", "legend"});
  ASSERT_EQ(small.status, kExitOk) << small.err;
  EXPECT_TRUE(Contains(small.err, "The picture is 300 x 200: the legend and the logo")) << small.err;
  EXPECT_TRUE(Contains(small.err, "they fit from 609 x ")) << small.err;
  CCliResult large = Paint(File("large.png"), {"--image-size", "1200x800", "--view", "legend"});
  ASSERT_EQ(large.status, kExitOk) << large.err;
  EXPECT_FALSE(Contains(large.err, "The picture is")) << large.err;
}
