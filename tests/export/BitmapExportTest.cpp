/*
 * Checks the BMP export: BuildDib turns a QImage into an info header plus padded bottom-up rows,
 * WriteBmpFile puts the 14-byte file header in front, and SaveGraphImage runs the save dialog,
 * overwrite prompt and status text around them. Header fields are read back with little-endian
 * helpers, and the written files are reloaded with Qt to compare pixels. The graph-image tests
 * queue dialog answers and prompt replies on the scripted UI before each call.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Reads a little-endian 32-bit field at a byte offset, the order BMP headers use.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The colour of each pixel depends on its position, so a swapped row or channel shows up; it is
// drawn in RGB32 and then converted to the format under test.
QImage Gradient(int w, int h, QImage::Format format) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 2 % 256, y * 30 % 256, 77));
  return image.convertToFormat(format);
}

}  // namespace

// For width 101, pixel data begins after the 14-byte file header and 40-byte info header, 54
// bytes, plus 1024 bytes of colour table at 8 bits, 1078; 8-bit rows of 101 bytes pad to 104.
TEST(BmpFile, HeadersRowPaddingAndSizesFollowTheBitDepth) {
  struct Case {
    QImage::Format format;
    int bits;
    uint32_t pixelOffset;
    uint32_t rowBytes;
  } cases[] = {
      {QImage::Format_RGB888, 24, 54, 304},  // 303 bytes padded to 304
      {QImage::Format_RGB32, 32, 54, 404},
      {QImage::Format_Indexed8, 8, 1078, 104},  // 256-entry colour table
  };
  CTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const QImage image = Gradient(101, 7, c.format);
    // The block begins at the 40-byte info header with no file header, so its size is the pixel
    // offset minus 14 plus the rows.
    auto block = BuildDib(image);
    ASSERT_TRUE(block);
    const std::vector<uint8_t>& b = *block;
    EXPECT_EQ(U32(b, 0), 40u);
    EXPECT_EQ(int32_t(U32(b, 4)), 101);
    EXPECT_EQ(int32_t(U32(b, 8)), 7);  // positive: bottom-up
    EXPECT_EQ(U16(b, 12), 1);
    EXPECT_EQ(U16(b, 14), c.bits);
    EXPECT_EQ(U32(b, 16), 0u);
    // Compression 0 means plain RGB, and the image size field holds 7 padded rows.
    EXPECT_EQ(U32(b, 20), c.rowBytes * 7);
    EXPECT_EQ(b.size(), c.pixelOffset - 14 + c.rowBytes * 7);

    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + string as an overlapping copy.
    std::string name = "b";
    name += std::to_string(c.bits);
    name += ".bmp";
    const std::string path = dir.File(name);
    ASSERT_TRUE(WriteBmpFile(path, b));
    const auto file = ReadFileBytes(path);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The file size is the 14 header bytes plus the block, and the reserved field that follows is
    // zero.
    EXPECT_EQ(U32(file, 2), 14 + b.size());
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), c.pixelOffset);
    EXPECT_EQ(file.size(), 14 + b.size());
    // Qt reads it back as the same picture.
    QImage back;
    ASSERT_TRUE(back.load(QString::fromStdString(path)));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
  }
}

TEST(BmpFile, RowsAreStoredBottomUpInBlueGreenRedOrder) {
  QImage image(2, 2, QImage::Format_RGB888);
  image.setPixel(0, 0, qRgb(10, 20, 30));  // top-left
  image.setPixel(1, 0, qRgb(0, 0, 0));
  image.setPixel(0, 1, qRgb(40, 50, 60));  // bottom-left
  image.setPixel(1, 1, qRgb(0, 0, 0));
  auto block = BuildDib(image);
  ASSERT_TRUE(block);
  // Pixel data begins right after the 40-byte header; a 2-pixel 24-bit row is 6 bytes, padded to
  // 8.
  const size_t pixels = 40;
  EXPECT_EQ((*block)[pixels + 0], 60);  // first stored row: the bottom one, blue first
  EXPECT_EQ((*block)[pixels + 2], 40);
  EXPECT_EQ((*block)[pixels + 8 + 0], 30);  // rows padded to 8 bytes
  EXPECT_EQ((*block)[pixels + 8 + 2], 10);
}

TEST(BmpFile, CompressedOutputAndEmptyBitmapsAreRefused) {
  const QImage image = Gradient(4, 4, QImage::Format_RGB32);
  // A compressed layout, asked for through the second argument, is refused just like a null image.
  EXPECT_FALSE(BuildDib(image, 3));
  EXPECT_FALSE(BuildDib(image, 1));
  EXPECT_FALSE(BuildDib(QImage()));
}

TEST(BmpFile, SaveBitmapAsBmpLeavesAFileQtReadsBack) {
  CTempDir dir;
  const QImage image = Gradient(33, 9, QImage::Format_RGB32);
  ASSERT_TRUE(SaveBitmapAsBmp(dir.File("p.bmp"), image));
  QImage back(QString::fromStdString(dir.File("p.bmp")));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
}

TEST(GraphImage, TheTypedExtensionIsReplacedByBmp) {
  const std::pair<std::string, std::string> cases[] = {
      {"/d/graph.png", "/d/graph.bmp"}, {"/d/graph", "/d/graph.bmp"}, {"/d.v2/graph", "/d.v2/graph.bmp"},
      {"/d/graph.bmp", "/d/graph.bmp"}, {"/d/a.b.c", "/d/a.b.bmp"},
  };
  // Only the file name's last extension is replaced: a dot in a folder name stays, and a name
  // without an extension gains .bmp.
  for (const auto& [chosen, path] : cases) EXPECT_EQ(GraphImagePath(chosen), path) << chosen;
}

namespace {

struct GraphDoc {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  QImage snapshot = Gradient(20, 10, QImage::Format_RGB32);
  // No dialog answer is queued here, so a call without one acts as Cancel.
  GraphDoc() { doc.resultsValid = 1; }
};

}  // namespace

TEST(GraphImage, ANewNameThatBecomesAnExistingBitmapIsAskedAbout) {
  CTempDir dir;
  // Three junk bytes, so the file is easy to tell apart once it has been replaced.
  const std::string existing = dir.Write("graph.bmp", {1, 2, 3});
  {
    GraphDoc t;
    t.ui.saveFiles.push_back(ChoiceFor(dir.File("graph.png")));
    // Answering No to the overwrite prompt writes nothing and leaves the junk in place.
    t.ui.answers.push_back(MsgAnswer::No);
    EXPECT_FALSE(SaveGraphImage(t.doc, t.snapshot));
    ASSERT_EQ(t.ui.messages.size(), 1u);
    EXPECT_EQ(t.ui.messages[0].text, "graph.bmp already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadFileBytes(existing), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(t.ui.saveFilters, std::vector<std::string>{"BMP - Bitmap picture (*.bmp)|"});
  }
  {
    GraphDoc t;
    t.ui.saveFiles.push_back(ChoiceFor(dir.File("graph.png")));
    t.ui.answers.push_back(MsgAnswer::Yes);
    EXPECT_TRUE(SaveGraphImage(t.doc, t.snapshot));
    // After Yes the new bitmap replaces the old file, and nothing is written under the typed .png
    // name.
    EXPECT_EQ(QImage(QString::fromStdString(existing)).size(), QSize(20, 10));
    EXPECT_FALSE(std::filesystem::exists(dir.File("graph.png")));
  }
  {
    // The name the overwrite prompt already asked about is not asked again.
    GraphDoc t;
    t.ui.saveFiles.push_back(ChoiceFor(existing));
    EXPECT_TRUE(SaveGraphImage(t.doc, t.snapshot));
    EXPECT_TRUE(t.ui.messages.empty());
  }
}

TEST(GraphImage, CancelOrTheTableWindowWritesNothing) {
  CTempDir dir;
  GraphDoc t;
  EXPECT_FALSE(SaveGraphImage(t.doc, t.snapshot));  // cancelled
  // The table window refuses even with a name queued.
  t.doc.activeViewKind = 1;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("g.bmp")));
  EXPECT_FALSE(SaveGraphImage(t.doc, t.snapshot));
  // Neither call left anything in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(GraphImage, TheDialogHasItsTitleAndTheStatusBarSaysWhereTheImageWent) {
  CTempDir dir;
  GraphDoc t;
  t.ui.saveFiles.push_back(ChoiceFor(dir.File("graph")));
  ASSERT_TRUE(SaveGraphImage(t.doc, t.snapshot));
  ASSERT_EQ(t.ui.saveDialogs.size(), 1u);
  EXPECT_EQ(t.ui.saveDialogs[0].title, "Save picture as a Bitmap file");
  EXPECT_EQ(t.ui.saveDialogs[0].initialName, "");  // the dialog proposes no name
  EXPECT_EQ(t.ui.statusTexts, std::vector<std::string>{"Saved the graph image to " + dir.File("graph.bmp")});
  GraphDoc cancelled;
  EXPECT_FALSE(SaveGraphImage(cancelled.doc, cancelled.snapshot));
  // A cancelled save leaves the status bar untouched.
  EXPECT_TRUE(cancelled.ui.statusTexts.empty());
}
