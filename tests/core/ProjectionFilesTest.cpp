/*
 * Exercises the projection readers for the CPF, DPF, GPF, BPF and LPF formats, and the step that
 * applies a read to the project document. Each test file is built in memory by the writer helpers
 * from a CProjectionFixture and opened through CBinaryFile::OpenMemory. ReadProjectionFile then
 * fills a CProjectionRead and reports any failure through a CScriptedUi, which records each
 * message box. The first group checks round trips, where the size comes from, type-code rejection,
 * truncation, random corruption and oversized length fields. The second group passes successful
 * reads to ApplyProjectionRead and checks the frame, scale, unit and view it sets on a
 * CTesselData.
 */
#include <gtest/gtest.h>

#include <random>

#include "mapping/Coordinates.h"
#include "mapping/GroundDistance.h"
#include "mapping/ProjectionFiles.h"
#include "model/ByteIo.h"
#include "support/ScriptedUi.h"
#include "tools/BmpWriter.h"
#include "tools/ProjectionWriters.h"

namespace {

// One format variant to write, with the values a read of it must report. typeCode and unitCode go
// into the written file; floorPlan, latLonAxes and unitFactor are the expected results.
struct FormatCase {
  const char* name;
  int32_t type;
  uint8_t typeCode;
  uint8_t unitCode;
  bool floorPlan;
  int32_t latLonAxes;
  double unitFactor;
};

// Covers each format and each accepted type code. The two BPF floor-plan rows differ only in
// unitCode: 0 must read back with a factor of 0.3048 and 7 with 1.0. CPF rows keep type code 0
// because a CPF read reports no type code at all.
const FormatCase kFormats[] = {
    {"CPF", kProjCpf, 0, 0, false, 0, 1.0},
    {"DPF type 0", kProjDpf, 0, 0, false, 0, 1.0},
    {"DPF type 1", kProjDpf, 1, 0, false, 0, 1.0},
    {"GPF", kProjGpf, 0, 0, false, 1, 1.0},
    {"BPF geo", kProjBpf, 0, 0, false, 1, 1.0},
    {"BPF feet", kProjBpf, 1, 0, true, 0, 0.3048},
    {"BPF metres", kProjBpf, 1, 7, true, 0, 1.0},
    {"LPF geo", kProjLpf, 0, 0, false, 1, 1.0},
    {"LPF plan", kProjLpf, 1, 0, true, 0, 1.0},
};

// North-up geographic matrix shared by most cases. The frame test below expects an 8-pixel width
// to be the ground distance from (10, 20) to (10, 20 + 8 * 2e-4), and a 6-row height to be the
// distance down to (10 - 6 * 1e-4, 20).
const ProjectionMatrix kGeo = NorthUpGeoMatrix(10.0, 20.0, 1e-4, 2e-4);

// Builds a writer fixture from a format row. w and h fill the CPF header size, which is the only
// size a CPF read reports. The round-trip test passes the picture's own 7 x 5, so every format
// must report the same size.
CProjectionFixture Fixture(const FormatCase& f, const std::vector<uint8_t>& bmp, int32_t w, int32_t h,
                           const ProjectionMatrix& matrix) {
  CProjectionFixture fixture;
  fixture.projectionType = f.type;
  fixture.typeCode = f.typeCode;
  fixture.unitCode = f.unitCode;
  fixture.matrix = matrix;
  fixture.image = bmp;
  fixture.cpfWidth = w;
  fixture.cpfHeight = h;
  return fixture;
}

// Reads one projection of the given type from an in-memory buffer and returns ReadProjectionFile's
// result. Any failure message is left in ui.messages. The tests below rely on out keeping its
// earlier values when the read fails.
bool Read(int32_t type, const std::vector<uint8_t>& bytes, CProjectionRead& out, CScriptedUi& ui) {
  CBinaryFile file;
  file.OpenMemory(bytes);
  return ReadProjectionFile(type, file, out, ui);
}

}  // namespace

// Every format must come back unchanged, with no message: the same image bytes, size and matrix,
// plus the format's own flags and unit factor.
TEST(ProjectionFiles, EveryFormatRoundTripsThroughOurWriters) {
  const CRaster image = MakeAerialImage(7, 5, 3);
  const auto bmp = EncodeBmp24(image);
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.name);
    const auto bytes = MakeProjectionFile(Fixture(f, bmp, 7, 5, f.floorPlan ? FloorPlanMatrix(0.5, 0.25) : kGeo));
    CBinaryFile file;
    file.OpenMemory(bytes);
    // The same open file is probed for every type before it is read, so the read that follows
    // relies on these probes not disturbing the file. Only the format's own type may match.
    for (int32_t other : {kProjCpf, kProjDpf, kProjBpf, kProjLpf, kProjGpf})
      EXPECT_EQ(CheckProjectionMagic(other, file), other == f.type) << other;
    CScriptedUi ui;
    CProjectionRead read;
    ASSERT_TRUE(ReadProjectionFile(f.type, file, read, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(read.projectionType, f.type);
    EXPECT_EQ(read.imageBytes, bmp);
    EXPECT_EQ(read.widthPx, 7);
    EXPECT_EQ(read.heightPx, 5);
    EXPECT_EQ(read.matrix, f.floorPlan ? FloorPlanMatrix(0.5, 0.25) : kGeo);
    // Every format except CPF carries a type code.
    EXPECT_EQ(read.hasTypeCode, f.type != kProjCpf);
    EXPECT_EQ(read.typeCode, f.typeCode);
    EXPECT_EQ(read.floorPlan, f.floorPlan);
    EXPECT_EQ(read.latLonAxes, f.latLonAxes);
    EXPECT_EQ(read.unitFactor, f.unitFactor);
  }
}

TEST(ProjectionFiles, SizeComesFromTheBmpHeaderOrTheCpfHeader) {
  // A top-down BMP has a negative height: the map is |height| rows high.
  const auto bmp = EncodeBmp24(MakeAerialImage(6, 4, 1), true);
  CScriptedUi ui;
  CProjectionRead read;
  // A DPF takes its size from the embedded BMP, so it is 6 x 4 even though the height is stored
  // negative.
  ASSERT_TRUE(Read(kProjDpf, MakeDpfBytes(0, kGeo, bmp), read, ui));
  EXPECT_EQ(read.widthPx, 6);
  EXPECT_EQ(read.heightPx, 4);
  // CPF takes the header's size, whatever the picture says.
  ASSERT_TRUE(Read(kProjCpf, MakeCpfBytes(60, 40, kGeo, bmp), read, ui));
  EXPECT_EQ(read.widthPx, 60);
  EXPECT_EQ(read.heightPx, 40);
}

// Codes 2 and 255 lie outside the accepted 0 and 1. For every format that has a type code, the
// read fails with exactly one error box, and LPF reuses the BPF wording. widthPx is preset to 77
// to prove that a rejected read leaves the result alone.
TEST(ProjectionFiles, UnsupportedTypeCodeShowsTheFormatsMessageAndLeavesTheResult) {
  const struct {
    int32_t type;
    const char* text;
  } cases[] = {
      {kProjDpf, "Unsupported DPF Filetype. May be for a different product."},
      {kProjGpf, "Unsupported GPF Filetype. May be for a different product."},
      {kProjBpf, "Unsupported BPF Filetype. May be for a different product."},
      {kProjLpf, "Unsupported BPF Filetype. May be for a different product."},
  };
  const auto bmp = EncodeBmp24(MakeAerialImage(3, 3, 1));
  for (const auto& c : cases) {
    for (uint8_t code : {uint8_t(2), uint8_t(255)}) {
      CProjectionFixture fixture;
      fixture.projectionType = c.type;
      fixture.typeCode = code;
      fixture.matrix = kGeo;
      fixture.image = bmp;
      CScriptedUi ui;
      CProjectionRead read;
      read.widthPx = 77;
      EXPECT_FALSE(Read(c.type, MakeProjectionFile(fixture), read, ui));
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.text);
      EXPECT_EQ(ui.messages[0].title, "Invalid File");
      EXPECT_EQ(ui.messages[0].icon, MsgIcon::Error);
      EXPECT_EQ(read.widthPx, 77);
    }
  }
}

// Every proper prefix of a valid file must fail with exactly one Invalid File message, from the
// empty prefix up to one byte short of the whole file. The message names the format and the path,
// and an in-memory file reports its path as <memory>.
TEST(ProjectionFiles, TruncationAtEveryOffsetIsAnInvalidFileForEveryFormat) {
  const auto bmp = EncodeBmp24(MakeAerialImage(3, 2, 9));
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.name);
    const auto bytes = MakeProjectionFile(Fixture(f, bmp, 3, 2, kGeo));
    for (size_t k = 0; k < bytes.size(); ++k) {
      // An exact-size copy so that any read beyond the prefix is caught.
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(k));
      CScriptedUi ui;
      CProjectionRead read;
      // Sentinel value that a failed read must leave unchanged.
      read.widthPx = -3;
      ASSERT_FALSE(Read(f.type, prefix, read, ui)) << "length " << k;
      ASSERT_EQ(ui.messages.size(), 1u) << "length " << k;
      EXPECT_EQ(ui.messages[0].text, InvalidProjectionText(f.type, "<memory>"));
      EXPECT_EQ(ui.messages[0].title, "Invalid File");
      EXPECT_EQ(read.widthPx, -3);
    }
  }
  // Shows the same message with a real path, quoted.
  EXPECT_EQ(InvalidProjectionText(kProjBpf, "/m/a.bpf"), "File is not a valid BPF file: \"/m/a.bpf\".");
}

// Each round changes one to six bytes and sometimes truncates the file. A read may succeed or
// fail. A success must keep the image within eight times the file size and, outside CPF, report a
// positive size. A failure must leave exactly one message.
TEST(ProjectionFiles, RandomCorruptionNeverCrashesOrOverAllocates) {
  const auto bmp = EncodeBmp24(MakeAerialImage(9, 7, 5));
  // A fixed seed makes every run damage the same bytes, so any failure can be reproduced.
  std::mt19937 rng(20240611);
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.name);
    const auto bytes = MakeProjectionFile(Fixture(f, bmp, 9, 7, kGeo));
    for (int round = 0; round < 400; ++round) {
      auto damaged = bytes;
      const int flips = 1 + int(rng() % 6);
      for (int k = 0; k < flips; ++k) {
        // Mostly the header fields, sometimes anywhere.
        const size_t at = rng() % 3 ? rng() % std::min<size_t>(damaged.size(), 160) : rng() % damaged.size();
        damaged[at] = uint8_t(rng());
      }
      // One round in four cuts the file to a random length below its size, which may be zero.
      if (rng() % 4 == 0) damaged.resize(rng() % damaged.size());
      CScriptedUi ui;
      CProjectionRead read;
      if (Read(f.type, damaged, read, ui)) {
        // Bounds the decoded image by the input size, so a damaged length cannot produce an image
        // out of proportion to the file.
        EXPECT_LE(read.imageBytes.size(), 8 * damaged.size());
        // CPF sizes are the header's as written (the document falls back to the picture's).
        if (f.type != kProjCpf) {
          EXPECT_GT(read.widthPx, 0);
          EXPECT_GT(read.heightPx, 0);
        }
      } else {
        EXPECT_EQ(ui.messages.size(), 1u);
      }
    }
  }
}

// Overwrites one little-endian 32-bit field at a fixed offset in a default fixture with an
// out-of-range value. Each read must fail and leave imageBytes empty, so no buffer sized from the
// bad value is handed back.
TEST(ProjectionFiles, AbsurdLengthsAreRefusedBeforeAnythingIsAllocated) {
  const auto bmp = EncodeBmp24(MakeAerialImage(4, 4, 2));
  const struct {
    const char* name;
    int32_t type;
    size_t at;
    int32_t value;
  } cases[] = {
      {"DPF N huge", kProjDpf, 149, INT32_MAX},
      {"DPF N negative", kProjDpf, 149, -1},
      {"DPF C negative", kProjDpf, 145, -8},
      {"DPF C past the end", kProjDpf, 145, 1 << 30},
      {"DPF N beyond 8 C", kProjDpf, 145, 3},
      {"LPF N huge", kProjLpf, 145, INT32_MAX},
      {"BPF C huge", kProjBpf, 146, INT32_MAX},
      {"CPF N huge", kProjCpf, 140, INT32_MAX},
      {"CPF N zero", kProjCpf, 140, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CProjectionFixture fixture;
    fixture.projectionType = c.type;
    fixture.matrix = kGeo;
    fixture.image = bmp;
    auto bytes = MakeProjectionFile(fixture);
    // The offsets follow the writer's default layout for each format. If a header field moves in
    // the writer, these offsets must move with it.
    le::PutI32(bytes.data() + c.at, c.value);
    CScriptedUi ui;
    CProjectionRead read;
    EXPECT_FALSE(Read(c.type, bytes, read, ui));
    EXPECT_TRUE(read.imageBytes.empty());
  }
}

// A GPF's embedded picture must supply a positive width. Byte 18 is where the 32-bit width starts
// in a standard BMP info header, so 0 or -5 there makes the read fail.
TEST(ProjectionFiles, ADecodedImageWithoutAUsableBmpSizeIsInvalid) {
  for (int32_t width : {0, -5}) {
    auto bmp = EncodeBmp24(MakeAerialImage(4, 4, 2));
    le::PutI32(bmp.data() + 18, width);
    CScriptedUi ui;
    CProjectionRead read;
    EXPECT_FALSE(Read(kProjGpf, MakeGpfBytes(0, kGeo, bmp), read, ui));
  }
  // Too short to hold the size at all.
  CScriptedUi ui;
  CProjectionRead read;
  // Twenty bytes end before the width field, which needs bytes 18 to 21.
  EXPECT_FALSE(Read(kProjGpf, MakeGpfBytes(0, kGeo, std::vector<uint8_t>(20, 'B')), read, ui));
}

// The cases show that a known extension anywhere in the path counts, matched without regard to
// case. CPF wins over GPF, DPF over LPF and BPF over LPF, and any other path gives GPF.
TEST(ProjectionFiles, TypeFromPathAndMagicMessages) {
  const struct {
    const char* path;
    int32_t type;
  } cases[] = {
      {"/maps/plan.cpf.gpf", kProjCpf}, {"/maps/x.map", kProjGpf},     {"/m/a.DpF", kProjDpf},
      {"/m/b.bpf", kProjBpf},           {"/m/c.lpf", kProjLpf},        {"/m.lpf/c.dpf", kProjDpf},
      {"/m/d.gpf", kProjGpf},           {"/m.bpf/plan.lpf", kProjBpf},
  };
  for (const auto& c : cases) EXPECT_EQ(ProjectionTypeFromPath(c.path), c.type) << c.path;
  EXPECT_EQ(NotRecognizedText(kProjCpf), "File is not recognized as a CPF file.");
  EXPECT_EQ(NotRecognizedText(kProjDpf), "File is not recognized as a DPF file.");
  EXPECT_EQ(NotRecognizedText(kProjBpf), "File is not recognized as a BPF file.");
  EXPECT_EQ(NotRecognizedText(kProjLpf), "File is not recognized as a LPF file.");
  EXPECT_EQ(NotRecognizedText(kProjGpf), "File is not recognized as a GPF file.");
  // A file too short for its magic is not recognized.
  CBinaryFile file;
  // Six bytes are fewer than the eight the GPF check examines, even though bytes 4 and 5 match
  // those of the accepted file below.
  file.OpenMemory(std::vector<uint8_t>{0, 0, 0, 0, 0x20, 0x46});
  EXPECT_FALSE(CheckProjectionMagic(kProjGpf, file));
  // Bytes 4..7 decide for GPF.
  file.OpenMemory(std::vector<uint8_t>{1, 2, 3, 4, 0x20, 0x46, 0x50, 0x47});
  EXPECT_TRUE(CheckProjectionMagic(kProjGpf, file));
}

// ---- Applying a read to the project -------------------------------------------------

namespace {

// Writes one format row with an aerial picture (8 x 6 by default) and reads it back. A failed read
// is recorded as a test failure. The frame tests therefore start from the CProjectionRead that
// opening such a file would give.
CProjectionRead ReadOf(const FormatCase& f, const ProjectionMatrix& m, int32_t w = 8, int32_t h = 6) {
  const auto bmp = EncodeBmp24(MakeAerialImage(w, h, 4));
  CScriptedUi ui;
  CProjectionRead read;
  EXPECT_TRUE(Read(f.type, MakeProjectionFile(Fixture(f, bmp, w, h, m)), read, ui));
  return read;
}

}  // namespace

// A GPF read sets a geographic frame. Metres per pixel are the ground distance along the top or
// left edge divided by the pixel count. The extent is the map's full size in metres with its
// origin at 0, 0. The view is centred on the map and shaped to the 800 x 600 client.
TEST(ProjectionFrames, GeoFrameFromTheMatrixAndTheMapSize) {
  CTesselData doc;
  CScriptedUi ui;
  ApplyProjectionRead(doc, ReadOf(kFormats[3], kGeo), ui);  // GPF, 8 x 6
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(doc.mapLoaded, 1);
  EXPECT_EQ(doc.projectionType, kProjGpf);
  EXPECT_EQ(doc.latLonAxes, 1);
  EXPECT_EQ(doc.mapWidthPx, 8);
  EXPECT_EQ(doc.mapHeightPx, 6);
  EXPECT_EQ(doc.mapImageByteCount, int32_t(doc.mapImageBytes.size()));
  EXPECT_EQ(doc.mapTransform, kGeo);
  const double width = GroundDistance(10.0, 20.0, 10.0, 20.0 + 8 * 2e-4);
  const double height = GroundDistance(10.0, 20.0, 10.0 - 6 * 1e-4, 20.0);
  EXPECT_NEAR(doc.metresPerPixelX, width / 8, 1e-9);
  EXPECT_NEAR(doc.metresPerPixelY, height / 6, 1e-9);
  EXPECT_NEAR(doc.mapExtent.x, width, 1e-9);
  EXPECT_NEAR(doc.mapExtent.y, height, 1e-9);
  EXPECT_EQ(doc.mapOrigin, CDataGeo(0, 0));
  // The world window is the map with margins, fitted to the 800 x 600 client.
  EXPECT_NEAR(doc.viewOrigin.y + doc.viewSpan.y / 2, height / 2, 1e-6);
  EXPECT_NEAR(doc.viewOrigin.x + doc.viewSpan.x / 2, width / 2, 1e-6);
  // Equal scale on both axes, i.e. span.x / 800 equals span.y / 600.
  EXPECT_NEAR(doc.viewSpan.x / 800, doc.viewSpan.y / 600, 1e-9);
}

// DPF type code 1 gives the same scale as code 0; it only differs in projectionTypeCode. A DPF
// never sets degree axes.
TEST(ProjectionFrames, DpfTypeCodeOneReadsLikeZeroAndDpfAxesAreMetres) {
  CTesselData a, b;
  CScriptedUi ui;
  ApplyProjectionRead(a, ReadOf(kFormats[1], kGeo), ui);
  ApplyProjectionRead(b, ReadOf(kFormats[2], kGeo), ui);
  EXPECT_EQ(a.latLonAxes, 0);
  EXPECT_EQ(a.metresPerPixelX, b.metresPerPixelX);
  EXPECT_EQ(a.metresPerPixelY, b.metresPerPixelY);
  EXPECT_EQ(a.projectionTypeCode, 0);
  EXPECT_EQ(b.projectionTypeCode, 1);
}

TEST(ProjectionFrames, BpfFeetFloorPlanSwitchesTheUnitToFeet) {
  CTesselData doc;
  SetMetresPerUnit(doc, 1.0);
  CScriptedUi ui;
  ApplyProjectionRead(doc, ReadOf(kFormats[5], FloorPlanMatrix(0.5, 0.25)), ui);  // unit code 0
  EXPECT_DOUBLE_EQ(doc.metresPerPixelX, 0.1524);
  EXPECT_DOUBLE_EQ(doc.metresPerPixelY, 0.0762);
  EXPECT_EQ(doc.metresPerUnit, 0.3048);
  EXPECT_EQ(doc.distanceAxisLabel, "Feet(X)");
  EXPECT_EQ(doc.latLonAxes, 0);
  EXPECT_DOUBLE_EQ(doc.mapExtent.x, 8 * 0.1524);
  EXPECT_DOUBLE_EQ(doc.mapExtent.y, 6 * 0.0762);

  // Unit code 7 reads the same matrix in metres, giving 0.5 per pixel, a unit of 1.0 and the label
  // Meter(X).
  ApplyProjectionRead(doc, ReadOf(kFormats[6], FloorPlanMatrix(0.5, 0.25)), ui);  // unit code 7: metres
  EXPECT_DOUBLE_EQ(doc.metresPerPixelX, 0.5);
  EXPECT_EQ(doc.metresPerUnit, 1.0);
  EXPECT_EQ(doc.distanceAxisLabel, "Meter(X)");
  EXPECT_TRUE(ui.messages.empty());
}

// An LPF floor plan reads the matrix as metres (0.5 and 0.25 per pixel) and keeps the document's
// default unit of 0.3048.
TEST(ProjectionFrames, LpfFloorPlanIsInMetresAndLeavesTheUnit) {
  CTesselData doc;  // shows feet
  CScriptedUi ui;
  ApplyProjectionRead(doc, ReadOf(kFormats[8], FloorPlanMatrix(0.5, 0.25)), ui);
  EXPECT_DOUBLE_EQ(doc.metresPerPixelX, 0.5);
  EXPECT_DOUBLE_EQ(doc.metresPerPixelY, 0.25);
  EXPECT_EQ(doc.metresPerUnit, 0.3048);
  // A geo-coded LPF uses the geo frame and shows degrees.
  ApplyProjectionRead(doc, ReadOf(kFormats[7], kGeo), ui);
  EXPECT_EQ(doc.latLonAxes, 1);
  EXPECT_NEAR(doc.metresPerPixelX, GroundDistance(10, 20, 10, 20 + 8 * 2e-4) / 8, 1e-9);
}

// A matrix with m0 * m5 equal to m4 * m1 (1 * 4 = 2 * 2), and the all-zero matrix, cannot give a
// frame. The image is still loaded and one message is shown, but the preset scale and extent stay
// as they were.
TEST(ProjectionFrames, SingularMatrixKeepsTheOldFrameButLoadsTheImage) {
  ProjectionMatrix singular{};
  singular[0] = 1;
  singular[5] = 4;
  singular[4] = 2;
  singular[1] = 2;  // m0 m5 = m4 m1
  for (const ProjectionMatrix& m : {singular, ProjectionMatrix{}}) {
    CTesselData doc;
    doc.metresPerPixelX = 3.5;
    doc.metresPerPixelY = 2.5;
    doc.mapExtent = CDataGeo(7, 9);
    CScriptedUi ui;
    ApplyProjectionRead(doc, ReadOf(kFormats[1], m), ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The measured points can not be used for projection. Please do the projection again.");
    EXPECT_EQ(ui.messages[0].title, "Invalid File");
    EXPECT_EQ(doc.mapLoaded, 1);
    EXPECT_FALSE(doc.mapImageBytes.empty());
    EXPECT_EQ(doc.metresPerPixelX, 3.5);
    EXPECT_EQ(doc.metresPerPixelY, 2.5);
    EXPECT_EQ(doc.mapExtent, CDataGeo(7, 9));
  }
}
