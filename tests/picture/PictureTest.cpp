/*
 * Tests CPicture: decoding BMP bytes from a buffer or a file, converting to and from CRaster,
 * encoding back to BMP, and painting all or part of the image with a QPainter. When a UI is
 * passed, each failure adds one message titled "CPicture Error", and a failed load leaves the
 * picture empty even if it held an image before. Copies share one decoded image through the
 * picture pointer, so releasing one copy leaves the others loaded.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "picture/Picture.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/BmpWriter.h"

namespace {

// For h = 20, rows 0 to 9 are red and rows 10 to 19 are blue.
CRaster TwoColourImage(int32_t w, int32_t h) {
  // Top half red, bottom half blue (COLORREF: red in the lowest byte).
  CRaster image(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) image.At(x, y) = y < h / 2 ? 0x0000FF : 0xFF0000;
  return image;
}

}  // namespace

TEST(Picture, HimetricSizesAreConvertedAt96Dpi) {
  // HIMETRIC is 0.01 mm, so 2540 units are one inch, or 96 pixels. 26458 * 96 / 2540 = 999.99
  // rounds to 1000, and 21167 gives 800.01, which rounds to 800.
  EXPECT_EQ(CPicture::HimetricToPixels(26458), 1000);
  EXPECT_EQ(CPicture::HimetricToPixels(21167), 800);
  EXPECT_EQ(CPicture::HimetricToPixels(0), 0);
  EXPECT_EQ(CPicture::HimetricToPixels(2540), 96);
}

TEST(Picture, DecodesTheBmpVariantsOurWritersProduce) {
  // 13 pixels * 3 bytes = 39, so each row is padded to 40 bytes.
  const CRaster image = MakeAerialImage(13, 7, 2);  // odd width: padded rows
  // Both row orders must decode to the same raster.
  for (bool topDown : {false, true}) {
    const auto bytes = EncodeBmp24(image, topDown);
    CPicture picture;
    ASSERT_TRUE(picture.LoadPictureBuffer(bytes)) << topDown;
    EXPECT_EQ(picture.widthPx, 13);
    EXPECT_EQ(picture.heightPx, 7);
    // byteCount records the whole buffer, header included.
    EXPECT_EQ(picture.byteCount, int32_t(bytes.size()));
    EXPECT_EQ(picture.ToRaster(), image) << topDown;
  }
  // 8-bit with a palette.
  std::vector<uint32_t> palette = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
  // 10 indices fill the 5 x 2 image, row by row.
  std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1};
  CPicture picture;
  ASSERT_TRUE(picture.LoadPictureBuffer(EncodeBmp8(5, 2, palette, indices)));
  const CRaster raster = picture.ToRaster();
  ASSERT_EQ(raster.width, 5);
  for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(raster.pixels[i], palette[indices[i]]) << i;
}

TEST(Picture, GarbageFailsWithTheDecoderMessageAndLeavesThePictureEmpty) {
  CPicture picture;
  // A valid image is loaded first, so the failed load must also clear it.
  ASSERT_TRUE(picture.LoadPictureBuffer(EncodeBmp24(MakeAerialImage(4, 4, 1))));
  CScriptedUi ui;
  std::vector<uint8_t> garbage(100, 0x5A);
  EXPECT_FALSE(picture.LoadPictureBuffer(garbage, &ui));
  EXPECT_FALSE(picture.IsLoaded());
  EXPECT_EQ(picture.widthPx, 0);
  EXPECT_EQ(picture.heightPx, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "IPicture interface is not supported\t");
  EXPECT_EQ(ui.messages[0].title, "CPicture Error");
}

TEST(Picture, ACutOffBmpIsRefusedRatherThanHalfDecoded) {
  const auto whole = EncodeBmp24(MakeAerialImage(16, 16, 1));
  // The cuts remove 1 byte, one 16-pixel row of 48 bytes, or all but the first 60 or 20 bytes.
  for (size_t cut : {size_t(1), size_t(16 * 3), whole.size() - 60, whole.size() - 20}) {
    auto bmp = whole;
    bmp.resize(whole.size() - cut);
    CPicture picture;
    EXPECT_FALSE(picture.LoadPictureBuffer(bmp)) << cut;
    EXPECT_FALSE(picture.IsLoaded());
  }
  // Bytes after the last row do no harm.
  auto longer = whole;
  // Seven trailing zero bytes are accepted.
  longer.resize(whole.size() + 7, 0);
  CPicture picture;
  EXPECT_TRUE(picture.LoadPictureBuffer(longer));
}

TEST(Picture, EncodesBmpAndSavesAndLoadsFiles) {
  const CRaster image = MakeFloorPlanImage(50, 30, 3);
  CPicture picture;
  picture.SetRaster(image);
  const auto bytes = picture.EncodeBmp();
  // 54 bytes is the size of the BMP file header plus the BITMAPINFOHEADER (14 + 40).
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  CPicture again;
  ASSERT_TRUE(again.LoadPictureBuffer(bytes));
  EXPECT_EQ(again.ToRaster(), image);

  CTempDir dir;
  const std::string path = dir.File("map.bmp");
  ASSERT_TRUE(picture.SavePictureFile(path));
  CPicture fromFile;
  ASSERT_TRUE(fromFile.LoadPictureFile(path));
  EXPECT_EQ(fromFile.ToRaster(), image);

  // A path that cannot be written reports the system's reason.
  std::filesystem::create_directory(dir.File("taken.bmp"));
  CScriptedUi ui;
  EXPECT_FALSE(picture.SavePictureFile(dir.File("taken.bmp"), &ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "CPicture Error");
  // A missing file adds a second message.
  EXPECT_FALSE(fromFile.LoadPictureFile(dir.File("missing.bmp"), &ui));
  EXPECT_EQ(ui.messages.size(), 2u);
}

TEST(Picture, RendersTheWholePictureOrAFractionCountedFromTheBottom) {
  CPicture picture;
  picture.SetRaster(TwoColourImage(20, 20));
  QImage target(10, 10, QImage::Format_RGB32);
  {
    QPainter painter(&target);
    // The part arguments select the bottom half, which is all blue, so the whole 10 x 10 target
    // must turn blue.
    ASSERT_TRUE(picture.RenderPicturePart(painter, QRectF(0, 0, 10, 10), 0, 1, 0, 0.5));  // bottom half
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(target.pixel(x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;  // blue
  {
    QPainter painter(&target);
    ASSERT_TRUE(picture.RenderPicture(painter, QRectF(0, 0, 10, 10)));
  }
  // The whole 20-row picture is scaled to 10 rows, so row 1 comes from the red top half.
  EXPECT_EQ(target.pixel(5, 1) & 0xFFFFFF, 0xFF0000u);  // red on top
  EXPECT_EQ(target.pixel(5, 8) & 0xFFFFFF, 0x0000FFu);
  CPicture empty;
  QPainter painter(&target);
  // An empty picture paints nothing and returns false.
  EXPECT_FALSE(empty.RenderPicture(painter, QRectF(0, 0, 10, 10)));
}

TEST(Picture, CopiesShareTheDecodedImage) {
  CPicture a;
  ASSERT_TRUE(a.LoadPictureBuffer(EncodeBmp24(MakeAerialImage(3, 3, 1))));
  CPicture b = a;
  EXPECT_EQ(a.picture.get(), b.picture.get());
  EXPECT_EQ(b.byteCount, a.byteCount);
  // Releasing a only resets a; b still holds the shared image.
  a.ReleasePicture();
  EXPECT_TRUE(b.IsLoaded());
  EXPECT_EQ(a.byteCount, 0);
}
