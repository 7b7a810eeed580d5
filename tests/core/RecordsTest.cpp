/*
 * Checks the packed little-endian layouts of LOCATIONBLOCK and POINTBLOCK by placing fields at
 * known offsets, decoding with FromBytes and re-encoding with ToBytes. It then checks how record
 * and station objects are copied. CAPInfo has two kinds of copy: a full deep copy and
 * CopyWithoutOwnParts, which resets some members. Assigning a CChanInfo replaces its arrays but
 * not its attachment. The last tests cover the path-loss text and the bounds-checked byte reader
 * and writer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/ByteIo.h"
#include "model/Records.h"
#include "model/Stations.h"

namespace {

// Fills n bytes with 0x11 + 7 i, wrapping at 256, so neighbouring offsets always differ and a
// field read from the wrong place shows up.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(0x11 + i * 7);
  return bytes;
}

}  // namespace

// Fields are packed with no padding, so the doubles at 18, 26, 34 and 42 are unaligned.
// Re-encoding into a buffer prefilled with 0xEE must reproduce every byte, including the zero
// ones.
TEST(LocationBlock, FieldsSitAtTheirOffsets) {
  std::vector<uint8_t> raw(LOCATIONBLOCK::kSize, 0);
  raw[0] = 1;
  raw[1] = 12;
  raw[2] = 31;
  raw[3] = 26;
  raw[4] = 10, raw[5] = 20, raw[6] = 30, raw[7] = 11, raw[8] = 21, raw[9] = 31;
  le::PutU16(&raw[10], 640);
  le::PutU16(&raw[12], 480);
  le::PutU16(&raw[14], 65535);
  le::PutU16(&raw[16], 7);
  le::PutF64(&raw[18], -122.25);
  le::PutF64(&raw[26], 37.5);
  le::PutF64(&raw[34], 1e-300);
  // -0.0 compares equal to 0.0, so the check below uses signbit to see that the sign survived.
  le::PutF64(&raw[42], -0.0);
  le::PutU16(&raw[50], 300);
  raw[52] = 9;

  LOCATIONBLOCK b = LOCATIONBLOCK::FromBytes(raw.data());
  EXPECT_EQ(b.isGps, 1);
  EXPECT_EQ(b.month, 12);
  EXPECT_EQ(b.day, 31);
  EXPECT_EQ(b.year, 26);
  EXPECT_EQ(b.startHour, 10);
  EXPECT_EQ(b.endSecond, 31);
  EXPECT_EQ(b.startX, 640);
  EXPECT_EQ(b.startY, 480);
  EXPECT_EQ(b.endX, 65535);
  EXPECT_EQ(b.endY, 7);
  EXPECT_EQ(b.startLon, -122.25);
  EXPECT_EQ(b.startLat, 37.5);
  EXPECT_EQ(b.endLon, 1e-300);
  EXPECT_TRUE(std::signbit(b.endLat));
  EXPECT_EQ(b.channelCount, 300);
  EXPECT_EQ(b.isMarker, 9);

  std::vector<uint8_t> back(LOCATIONBLOCK::kSize, 0xEE);
  b.ToBytes(back.data());
  EXPECT_EQ(back, raw);
}

TEST(LocationBlock, ArbitraryBytesSurviveARoundTrip) {
  // Includes NaN payloads in the unaligned doubles at offsets 18 and 26.
  std::vector<uint8_t> raw = Counting(LOCATIONBLOCK::kSize);
  // The round trip must return these NaN payload bits byte for byte, so decoding must not pass the
  // value through anything that changes the NaN.
  le::PutU64(&raw[18], 0x7ff8dead'beef0001ULL);
  le::PutU64(&raw[26], 0xfff0000000000123ULL);
  std::vector<uint8_t> back(LOCATIONBLOCK::kSize);
  LOCATIONBLOCK::FromBytes(raw.data()).ToBytes(back.data());
  EXPECT_EQ(back, raw);
}

// POINTBLOCK places integers at odd offsets 23, 27, 31, 33 and 35. Bytes 40 to 67 (28 of them)
// land in extra and byte 68 in extraFlag.
TEST(PointBlock, FieldsSitAtTheirOffsets) {
  std::vector<uint8_t> raw(POINTBLOCK::kSize, 0);
  le::PutF64(&raw[0], 51.5);
  le::PutF64(&raw[8], -0.125);
  raw[16] = 6;
  raw[17] = 15;
  le::PutU16(&raw[18], 2006);
  raw[20] = 23, raw[21] = 59, raw[22] = 58;
  le::PutI32(&raw[23], -5);
  le::PutI32(&raw[27], -100000);
  le::PutI16(&raw[31], -2);
  le::PutI16(&raw[33], 1234);
  le::PutI16(&raw[35], 3599);
  raw[37] = 3;
  le::PutU16(&raw[38], 65535);
  for (int i = 40; i < 68; ++i) raw[size_t(i)] = uint8_t(i);
  raw[68] = 0xAB;

  POINTBLOCK b = POINTBLOCK::FromBytes(raw.data());
  EXPECT_EQ(b.latitude, 51.5);
  EXPECT_EQ(b.longitude, -0.125);
  EXPECT_EQ(b.month, 6);
  EXPECT_EQ(b.day, 15);
  EXPECT_EQ(b.year, 2006);
  EXPECT_EQ(b.hour, 23);
  EXPECT_EQ(b.minute, 59);
  EXPECT_EQ(b.second, 58);
  EXPECT_EQ(b.reserved23, -5);
  EXPECT_EQ(b.height, -100000);
  EXPECT_EQ(b.speed, -2);
  EXPECT_EQ(b.groundSpeed, 1234);
  EXPECT_EQ(b.heading, 3599);
  EXPECT_EQ(b.fixKind, 3);
  EXPECT_EQ(b.readingTotal, 65535);
  EXPECT_EQ(b.extra[0], 40);
  EXPECT_EQ(b.extra[27], 67);
  EXPECT_EQ(b.extraFlag, 0xAB);

  std::vector<uint8_t> back(POINTBLOCK::kSize);
  b.ToBytes(back.data());
  EXPECT_EQ(back, raw);

  // Any byte pattern, not only meaningful values, must survive a decode and encode.
  std::vector<uint8_t> any = Counting(POINTBLOCK::kSize);
  POINTBLOCK::FromBytes(any.data()).ToBytes(back.data());
  EXPECT_EQ(back, any);
}

// Day, month and year are taken from the block as stored, with the year still counted from 1980;
// the time comes from the arguments. The struct packs into six bytes.
TEST(TimeData, TakesTheDateFromALocationBlock) {
  std::vector<uint8_t> raw(LOCATIONBLOCK::kSize, 0);
  raw[1] = 4;   // month
  raw[2] = 17;  // day
  raw[3] = 30;  // years since 1980
  CTimeData t = CTimeData::FromLocation(LOCATIONBLOCK::FromBytes(raw.data()), 13, 14, 15);
  EXPECT_EQ(t.day, 17);
  EXPECT_EQ(t.month, 4);
  EXPECT_EQ(t.year, 30);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 14);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(sizeof(CTimeData), 6u);
}

// Copy construction and assignment give independent sample vectors: changing or shortening the
// copy leaves all 200 source blocks intact.
TEST(Records, LocationCopiesAreDeep) {
  CDataLocation source;
  for (int i = 0; i < 200; ++i) {
    CCsdData block;
    block.frequencyMHz = 900 + i;
    block.sampleCount = 64;
    block.samplesRaw.fill(int16_t(-i));
    source.samples.push_back(block);
  }
  CDataLocation copy = source;
  copy.samples[5].samplesRaw[3] = 42;
  copy.samples.pop_back();
  EXPECT_EQ(source.samples.size(), 200u);
  EXPECT_EQ(source.samples[5].samplesRaw[3], -5);

  CDataLocation assigned;
  assigned = source;
  assigned.samples[0].frequencyMHz = 1;
  EXPECT_EQ(source.samples[0].frequencyMHz, 900);
}

TEST(Stations, AStationCopyCopiesEverythingAndTheCutCopyStartsItsOwnPartsAfresh) {
  CAPInfo source;
  source.name = "RV1";
  source.frequencyMHz = 450;
  source.rawReadings = {CData(1, 2, -70, 1)};
  source.markerIcon = 190;
  source.markerState = 4;
  source.workValues = {1, 2, 3};
  source.coverageBitmap = std::make_unique<CRaster>(2, 2, 0xFF);

  CAPInfo constructed(source);
  CAPInfo target;
  target.markerIcon = 187;
  target.workValues = {9};
  target.coverageBitmap = std::make_unique<CRaster>(1, 1, 7);
  // Assignment overwrites the target's own icon, values and bitmap with deep copies of the
  // source's.
  target = source;
  for (const CAPInfo* copy : {&constructed, &target}) {
    EXPECT_EQ(copy->name, "RV1");
    EXPECT_EQ(copy->frequencyMHz, 450);
    EXPECT_EQ(copy->rawReadings.size(), 1u);
    EXPECT_EQ(copy->markerIcon, 190);
    EXPECT_EQ(copy->markerState, 4);
    EXPECT_EQ(copy->workValues, (std::vector<double>{1, 2, 3}));
    ASSERT_NE(copy->coverageBitmap, nullptr);
    EXPECT_NE(copy->coverageBitmap.get(), source.coverageBitmap.get());  // deep
    EXPECT_EQ(*copy->coverageBitmap, *source.coverageBitmap);
  }
  target.rawReadings[0].rssiDbm = 0;
  EXPECT_EQ(source.rawReadings[0].rssiDbm, -70);

  // The cut copy keeps the name and readings but resets the marker icon to 185 and the state to 0,
  // and drops the work values and coverage bitmap.
  const CAPInfo cut = source.CopyWithoutOwnParts();
  EXPECT_EQ(cut.name, "RV1");
  EXPECT_EQ(cut.rawReadings.size(), 1u);
  EXPECT_EQ(cut.markerIcon, 185);
  EXPECT_EQ(cut.markerState, 0);
  EXPECT_TRUE(cut.workValues.empty());
  EXPECT_EQ(cut.coverageBitmap, nullptr);
}

// Assignment copies the value arrays, which empties contours to match the source. The source's
// attachment is not copied, and the source keeps it.
TEST(Stations, ChannelCopyReplacesArraysAndLeavesTheAttachment) {
  CChanInfo source;
  source.frequencyMHz = 869;
  source.gridValues = {1, 2};
  source.readingTimes.resize(3);
  source.levelColours[9] = 0x123456;
  source.attachment = std::make_unique<CChanAttachment>();

  CChanInfo target;
  target.gridValues = {7, 7, 7, 7};
  target.contours.resize(5);
  target = source;
  EXPECT_EQ(target.gridValues, (std::vector<double>{1, 2}));
  EXPECT_TRUE(target.contours.empty());
  EXPECT_EQ(target.readingTimes.size(), 3u);
  EXPECT_EQ(target.levelColours[9], 0x123456u);
  EXPECT_EQ(target.attachment, nullptr);
  EXPECT_NE(source.attachment, nullptr);
}

// The exponent is -slope / 10 with one decimal and is shown only when the slope is strictly below
// -10. For example, -35 gives 3.5, while -10, -9.5 and 0 give an empty string.
TEST(Stations, PathLossExponentIsShownOnlyBelowMinusTen) {
  struct Case {
    double slope;
    const char* shown;
  } cases[] = {{-9.5, ""}, {-10.0, ""}, {-35.0, "3.5"}, {-25.0, "2.5"}, {0.0, ""}};
  for (const auto& c : cases) {
    CAPInfo bs;
    bs.pathLossSlopeDb = c.slope;
    EXPECT_EQ(bs.PathLossExponentText(), c.shown) << c.slope;
  }
}

// U16 reads bytes 1 and 2 little-endian as 0x0201. U32 then needs four bytes with only one left,
// so it returns 0, sets failed and leaves nothing remaining; Take afterwards returns null.
TEST(ByteReader, ReadsPastTheEndFailWithoutTouchingMemory) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  CByteReader r(bytes);
  EXPECT_EQ(r.U16(), 0x0201);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(r.Take(1), nullptr);
}

// Everything is little-endian except BeU32. -2 is FE FF FF FF, 1.0 is the IEEE double
// 3FF0000000000000 stored low byte first, and BeU32 writes 01 02 03 04.
TEST(ByteWriter, WritesLittleAndBigEndianFields) {
  CByteWriter w;
  w.U16(0x1234);
  w.I32(-2);
  w.F64(1.0);
  w.BeU32(0x01020304);
  std::vector<uint8_t> expected = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 2, 3, 4};
  EXPECT_EQ(w.bytes, expected);
}
