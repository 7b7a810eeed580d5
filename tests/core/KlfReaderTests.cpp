// The KLF/BOA reader: header variants, every record kind, the point-closing rules of
// fix records and GPS messages, and the grouping of readings by frequency.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <random>

#include "mapping/GroundDistance.h"
#include "model/ByteIo.h"
#include "model/Receivers.h"
#include "readers/KlfParser.h"
#include "core/ReaderTestSupport.h"
#include "tools/DriveSimulator.h"
#include "tools/KlfWriter.h"

namespace {

constexpr double kLat = 45.0;
constexpr double kLon = -75.0;
// 25 kHz channels: code c is c * 0.025 MHz; channel numbers count from code 34000.
const KlfBandFields kBand{34000, 0, 6400, 0};
constexpr int32_t kCode869 = 34760;  // 869.0 MHz, channel 761
constexpr int32_t kCode870 = 34800;  // 870.0 MHz, channel 801

KlfFix FixAt(int seconds, double lat, double lon = kLon) {
  KlfFix f;
  f.latitude = lat;
  f.longitude = lon;
  f.year = 2006;
  f.month = 6;
  f.day = 15;
  f.hour = 10 + seconds / 3600;
  f.minute = seconds / 60 % 60;
  f.second = seconds % 60;
  return f;
}

KlfGpsMessage MessageAt(int hour, int minute, int second, double lat, double lon = kLon) {
  KlfGpsMessage m;
  m.latitude = lat;
  m.longitude = lon;
  m.year = 2006;
  m.month = 6;
  m.day = 15;
  m.hour = hour;
  m.minute = minute;
  m.second = second;
  return m;
}

// A writer with both receivers set up: A scans 869.0 and 870.0 MHz in slots 0 and 1,
// B scans 869.0 MHz in slot 0.
CKlfWriter SetUpWriter() {
  CKlfWriter w;
  w.Identification();
  w.Band(3, kBand, kBand);
  w.ChannelList({kCode869, kCode870}, {kCode869});
  return w;
}

void Read(ReadLog& r, const std::vector<uint8_t>& bytes) { ReadWith(ReadKlfFile, r, bytes); }

}  // namespace

TEST(KlfReader, ReadsReceiversChannelsAndOneReadingPerCarrier) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat));
  w.Scan(0, {-60, -70}).Scan(1, {-80}).Scan(0, {-62, -72}).Scan(1, {-82});
  w.Fix(FixAt(1, kLat + 0.0001));  // about 11 m on: closes the first point
  w.Fix(FixAt(2, kLat + 0.0002));  // closes the second, which has no readings
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.feedback.messages.empty());
  ASSERT_EQ(r.doc.gpsPoints.size(), 2u);
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{2});

  const CDataPoint& p = r.doc.gpsPoints[0];
  ASSERT_EQ(p.readings.size(), 3u);
  EXPECT_EQ(p.block.readingTotal, 3);
  // Groups in order of first appearance; receiver B's carrier is kept apart by its offset.
  EXPECT_EQ(p.readings[0].frequencyMHz, 869.0);
  EXPECT_EQ(p.readings[0].channelNumber, 761);
  EXPECT_EQ(p.readings[0].rssi, -61);
  EXPECT_EQ(p.readings[0].sampleCount, 2);
  EXPECT_EQ(p.readings[1].frequencyMHz, 870.0);
  EXPECT_EQ(p.readings[1].channelNumber, 801);
  EXPECT_EQ(p.readings[1].rssi, -71);
  EXPECT_EQ(p.readings[2].frequencyMHz, 250869.0);
  EXPECT_EQ(p.readings[2].channelNumber, 761);
  EXPECT_EQ(p.readings[2].rssi, -81);
  EXPECT_TRUE(r.doc.gpsPoints[1].readings.empty());
  EXPECT_EQ(r.doc.gpsPoints[1].block.readingTotal, 0);
}

TEST(KlfReader, FixRecordFieldsOfAPoint) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, -33.5, 151.25));
  w.Fix(FixAt(1, -33.5001, 151.25));  // 11.1 m in 1 s
  w.Fix(FixAt(2, -33.5002, 151.25));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 2u);
  const POINTBLOCK& a = r.doc.gpsPoints[0].block;
  EXPECT_EQ(a.latitude, -33.5);
  EXPECT_EQ(a.longitude, 151.25);
  EXPECT_EQ(a.month, 6);
  EXPECT_EQ(a.day, 15);
  EXPECT_EQ(a.year, 2006);
  EXPECT_EQ(a.hour, 10);
  EXPECT_EQ(a.minute, 0);
  EXPECT_EQ(a.second, 0);
  EXPECT_EQ(a.reserved23, 0);
  EXPECT_EQ(a.height, -100000);
  EXPECT_EQ(a.speed, 0);  // the first fix has no speed
  EXPECT_EQ(a.groundSpeed, 0);
  EXPECT_EQ(a.heading, 0);
  EXPECT_EQ(a.fixKind, 3);
  const POINTBLOCK& b = r.doc.gpsPoints[1].block;
  EXPECT_EQ(b.latitude, CKlfWriter::FixCoordinate(-33.5001));
  const double speed =
      GroundDistance(CKlfWriter::FixCoordinate(-33.5001), 151.25, -33.5, 151.25) / 1.0;
  EXPECT_EQ(b.speed, int16_t(std::trunc(speed * 100)));
  EXPECT_EQ(b.second, 1);
}

TEST(KlfReader, HeaderVariants) {
  CKlfWriter w = SetUpWriter();
  for (int t = 0; t < 4; ++t) {
    w.Fix(FixAt(t, kLat + t * 0.0001));
    w.Scan(0, {-60, -70});
  }
  ReadLog plain, sized;
  Read(plain, w.PlainFile());
  Read(sized, w.SizedFile());
  ASSERT_TRUE(plain.ok);
  ASSERT_TRUE(sized.ok);
  EXPECT_EQ(plain.doc.gpsPoints.size(), 3u);
  EXPECT_EQ(sized.doc.gpsPoints.size(), 3u);
  // Without a size header the content is the whole file.
  EXPECT_EQ(plain.doc.cfCardRealSize, int32_t(w.PlainFile().size()));
  EXPECT_EQ(sized.doc.cfCardRealSize, int32_t(w.SizedFile().size()));
  EXPECT_EQ(plain.doc.cfCardFalseSize, 0);
  EXPECT_EQ(sized.doc.cfCardFalseSize, 0);

  // Up to three bytes past the content are tolerated; more flag a false size.
  ReadLog slack, falseSize;
  Read(slack, w.SizedFile(3));
  Read(falseSize, w.SizedFile(4));
  EXPECT_EQ(slack.doc.cfCardFalseSize, 0);
  EXPECT_EQ(falseSize.doc.cfCardFalseSize, 1);
  EXPECT_EQ(falseSize.doc.cfCardRealSize, int32_t(w.SizedFile().size()));
  EXPECT_EQ(falseSize.doc.gpsPoints.size(), 3u);
}

TEST(KlfReader, SizeHeaderOfTwoSectorsAndATail) {
  // sectorCount 2 and tailBytes 100: content 1124 bytes, parsing stops at 1024.
  CKlfWriter w = SetUpWriter();
  for (int t = 0; t < 3; ++t) w.Fix(FixAt(t, kLat + t * 0.0001));
  while (w.Blocks().size() + 10 < 1020) w.Record(CKlfWriter::kFiller, std::vector<uint8_t>(50, 0));
  std::vector<uint8_t> content = w.FileWithHeader({1, 100, 2});
  ASSERT_GE(content.size(), 1024u);
  ASSERT_LE(content.size(), 1127u);
  for (size_t length : {size_t(1127), size_t(1128), size_t(1200)}) {
    std::vector<uint8_t> file = content;
    file.resize(length, 0xEE);  // bytes after the parse stop are never read as blocks
    ReadLog r;
    Read(r, file);
    ASSERT_TRUE(r.ok) << length;
    EXPECT_EQ(r.doc.cfCardRealSize, 1124);
    EXPECT_EQ(r.doc.cfCardFalseSize, length > 1127 ? 1 : 0) << length;
    EXPECT_EQ(r.doc.gpsPoints.size(), 2u);
  }
}

TEST(KlfReader, RejectsBadBlocksAndEmptyContent) {
  CKlfWriter good = SetUpWriter();
  good.Fix(FixAt(0, kLat)).Scan(0, {-60}).Fix(FixAt(1, kLat + 0.0001)).Fix(FixAt(2, kLat + 0.0002));
  const std::vector<uint8_t> goodBlocks = good.Blocks();

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  {
    CKlfWriter w = good;
    w.RawBytes({0x01, 0x10});  // length 4097
    w.RawBytes(std::vector<uint8_t>(4097, 0x55));
    cases.push_back({"block longer than 4096", w.PlainFile()});
  }
  {
    CKlfWriter w = good;
    w.RawBytes({0, 0});
    cases.push_back({"block of length 0", w.PlainFile()});
  }
  {
    CKlfWriter w = good;
    w.RawBytes({40, 0, 0x55, 1, 2});  // 40 bytes announced, 3 present
    cases.push_back({"block past the end of the file", w.PlainFile()});
  }
  {
    CKlfWriter w = good;
    w.RawBytes({7});  // half a length field
    cases.push_back({"length cut by the end of the file", w.PlainFile()});
  }
  // A size header whose sectors reach past the end of the file.
  cases.push_back({"content longer than the file", good.FileWithHeader({1, 0, 100})});
  cases.push_back({"size header of content 0", CKlfWriter().FileWithHeader({1, 0, 0})});
  cases.push_back({"empty file", {}});
  cases.push_back({"file shorter than its header", {0, 0, 0}});
  cases.push_back({"size header cut short", {1, 0, 0, 0, 0, 0, 1, 0}});

  for (const auto& c : cases) {
    ReadLog r;
    // Points of earlier files stay; none of the failed file are added.
    r.doc.gpsPoints.resize(2);
    r.doc.readingsPerFile = {2};
    Read(r, c.file);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.doc.gpsPoints.size(), 2u) << c.what;
    EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{2}) << c.what;
    EXPECT_TRUE(r.feedback.messages.empty()) << c.what;
  }
}

TEST(KlfReader, AppendsToEarlierFiles) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat)).Scan(0, {-60}).Fix(FixAt(1, kLat + 0.0001)).Fix(FixAt(2, kLat + 0.0002));
  ReadLog r;
  Read(r, w.PlainFile());
  Read(r, w.SizedFile());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.doc.gpsPoints.size(), 4u);
  EXPECT_EQ(r.doc.readingsPerFile, (std::vector<int32_t>{2, 2}));
}

TEST(KlfReader, ReceiverBReadingsUseTheirOwnWavelength) {
  // 20 readings per carrier over about 1 m: readings closer than 0.38 wavelength are
  // thinned. Receiver B's 869 MHz carrier is stored at 250 869 MHz but thinned as 869.
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat));
  for (int i = 0; i < 20; ++i) w.Scan(0, {int8_t(-50 - i)}).Scan(1, {int8_t(-50 - i)});
  w.Fix(FixAt(1, kLat + 0.000009));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const auto& readings = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(readings.size(), 2u);
  // d = 1.0019 m, s = d / 20, lambda' = 114 / 869: step 1, readings 0, 3, ..., 18 taken.
  for (const auto& reading : readings) {
    EXPECT_EQ(reading.sampleCount, 7);
    EXPECT_EQ(reading.rssi, -59);  // -(7 * 50 + 63) / 7
  }
  EXPECT_EQ(readings[1].frequencyMHz, 250869.0);
}

TEST(KlfReader, GroupsFrequenciesCloserThanFiftyHertz) {
  // A band of 1/256 kHz steps: code c is c / 256000 MHz.
  const KlfBandFields fine{0, 0, 1, 0};
  const int32_t c868 = 222208000;                   // 868.0
  const int32_t c868a = 222208010;                  // 868.0000390625
  const int32_t c868b = 222208020;                  // 868.000078125
  const int32_t c8681 = 222233600;                  // 868.1
  struct Case {
    std::array<int32_t, 10> codes;
    std::vector<std::pair<double, int>> groups;  // frequency, readings
  };
  const std::vector<Case> cases = {
      {{c868, c868a, c8681}, {{868.0, 2}, {868.1, 1}}},
      // Each group keeps its first frequency: 868.000078 is too far from 868.0.
      {{c868, c868a, c868b}, {{868.0, 2}, {868.000078125, 1}}},
      // ... but both neighbours are near enough to 868.0000390625.
      {{c868a, c868, c868b}, {{868.0000390625, 3}}},
  };
  for (const auto& c : cases) {
    CKlfWriter w;
    w.Band(1, fine, fine).ChannelList(c.codes, {});
    w.Fix(FixAt(0, kLat)).Scan(0, {-60, -70, -80}).Fix(FixAt(1, kLat + 0.0001));
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
    const auto& readings = r.doc.gpsPoints[0].readings;
    ASSERT_EQ(readings.size(), c.groups.size());
    for (size_t i = 0; i < readings.size(); ++i) {
      EXPECT_EQ(readings[i].frequencyMHz, c.groups[i].first);
      EXPECT_EQ(readings[i].sampleCount, c.groups[i].second);
    }
  }
}

TEST(KlfReader, LowGroupsAreDroppedButASingleReadingStays) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat)).Scan(0, {-125, -60}).Scan(0, {-121, -62});
  w.Fix(FixAt(1, kLat + 0.0001)).Scan(0, {-125});
  w.Fix(FixAt(2, kLat + 0.0002));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 2u);
  ASSERT_EQ(r.doc.gpsPoints[0].readings.size(), 1u);  // mean -123 is dropped
  EXPECT_EQ(r.doc.gpsPoints[0].readings[0].frequencyMHz, 870.0);
  EXPECT_EQ(r.doc.gpsPoints[0].readings[0].rssi, -61);
  ASSERT_EQ(r.doc.gpsPoints[1].readings.size(), 1u);  // one reading: kept as it is
  EXPECT_EQ(r.doc.gpsPoints[1].readings[0].rssi, -125);
  EXPECT_EQ(r.doc.gpsPoints[1].readings[0].sampleCount, 1);
  EXPECT_EQ(r.doc.gpsPoints[1].block.readingTotal, 1);
}

TEST(KlfReader, ChannelRecordsAndSlots) {
  // Cellular numbering: n > 34 gives n - 34, else n + 990; negative numbers are 0.
  const KlfBandFields cellular{34000, 0, 6400, 1};
  CKlfWriter w;
  w.Band(3, cellular, kBand);
  w.ChannelList({34040, 34010, 33000, 0, 40000000}, {33000});
  w.Fix(FixAt(0, kLat));
  // Slots 3 (code 0: no frequency) and 4 (a million MHz) and 5 (never set) are skipped.
  w.Scan(0, {-61, -62, -63, -64, -65, -66}).Scan(1, {-67});
  w.Fix(FixAt(1, kLat + 0.0001));
  // One code for 16 slots of each receiver: slot 16 has no channel.
  w.SingleChannel(kCode870, kCode869);
  w.Scan(0, std::vector<int8_t>(17, -70)).Scan(1, std::vector<int8_t>(17, -75));
  w.Fix(FixAt(2, kLat + 0.0002));
  // Sparse readings: receiver 2 and slot 32 do not exist.
  w.SparseReadings({{0, 1, -50}, {1, 0, -55}, {2, 0, -10}, {0, 32, -10}, {0, 16, -10}});
  w.Fix(FixAt(3, kLat + 0.0003));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 3u);

  const auto& first = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].channelNumber, 7);
  EXPECT_EQ(first[0].frequencyMHz, 851.0);
  EXPECT_EQ(first[1].channelNumber, 1001);
  EXPECT_EQ(first[2].channelNumber, 0);
  EXPECT_EQ(first[2].frequencyMHz, 825.0);
  EXPECT_EQ(first[3].channelNumber, 0);  // receiver B, plain numbering, negative
  EXPECT_EQ(first[3].frequencyMHz, 250825.0);

  const auto& second = r.doc.gpsPoints[1].readings;
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].frequencyMHz, 870.0);
  EXPECT_EQ(second[0].channelNumber, 801 - 34);  // receiver A's band is cellular
  EXPECT_EQ(second[0].sampleCount, 16);
  EXPECT_EQ(second[1].frequencyMHz, 250869.0);
  EXPECT_EQ(second[1].channelNumber, 761);
  EXPECT_EQ(second[1].sampleCount, 16);

  const auto& third = r.doc.gpsPoints[2].readings;
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(third[0].frequencyMHz, 870.0);
  EXPECT_EQ(third[0].rssi, -50);
  EXPECT_EQ(third[1].frequencyMHz, 250869.0);
  EXPECT_EQ(third[1].rssi, -55);
}

TEST(KlfReader, IndexedReadings) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat));
  // Index k is channel k + 1 on the receiver's band; receiver 5 does not exist.
  w.IndexedReadings({KlfIndexedEntry{0, 760, -60}, {1, 760, -70}, {0, 761, -65}, {5, 1, -1}});
  // Indexed records clear every slot's channel number: slot 1 of A now reads channel 0.
  w.Scan(0, {-61, -71});
  w.Fix(FixAt(1, kLat + 0.0001));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const auto& readings = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(readings.size(), 4u);
  EXPECT_EQ(readings[0].channelNumber, 761);
  EXPECT_EQ(readings[0].frequencyMHz, 869.0);
  EXPECT_EQ(readings[0].sampleCount, 2);
  EXPECT_EQ(readings[0].rssi, -60);  // (-60 - 61) / 2 truncated towards zero
  EXPECT_EQ(readings[1].channelNumber, 761);
  EXPECT_EQ(readings[1].frequencyMHz, 250869.0);
  EXPECT_EQ(readings[2].channelNumber, 762);
  EXPECT_EQ(readings[2].frequencyMHz, 869.025);
  EXPECT_EQ(readings[3].channelNumber, 0);
  EXPECT_EQ(readings[3].frequencyMHz, 870.0);
}

TEST(KlfReader, UnknownAndShortRecordsAreSkipped) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat));
  w.Auxiliary({1, 2, 3, 4, 5, 6, 7});
  w.Record(0x42, {1, 2, 3});
  w.Record(CKlfWriter::kGpsFix, {1, 2, 3});          // too short for a fix
  w.Record(CKlfWriter::kGpsMessage, {1, 2, 3});      // too short for a message
  w.Record(CKlfWriter::kChannelList, {1, 2, 3});     // too short for a channel list
  w.Record(CKlfWriter::kScanA, {});                  // no slots
  w.Scan(0, {-60});
  w.Fix(FixAt(1, kLat + 0.0001));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  ASSERT_EQ(r.doc.gpsPoints[0].readings.size(), 1u);
  EXPECT_EQ(r.doc.gpsPoints[0].readings[0].frequencyMHz, 869.0);
}

// ---- Point closing by fix records ------------------------------------------------

TEST(KlfReader, FixRecordClosingRules) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> fixes;  // seconds, latitude offset
    std::vector<std::pair<int, size_t>> points;  // second of each finished point, readings
  };
  // A scan of receiver A follows every fix.
  const std::vector<Case> cases = {
      {"moving fixes close points", {{0, 0}, {1, 0.0001}, {2, 0.0002}}, {{0, 1}, {1, 1}}},
      // 0.000004 degrees in total is no movement: the point keeps collecting.
      {"standing still", {{0, 0}, {30, 0.000004}, {31, 0.0001}}, {{0, 2}}},
      {"moved in no time", {{0, 0}, {0, 0.0001}, {1, 0.0002}}, {{0, 2}}},
      // 120 s after the previous fix the open point is dropped with its readings.
      {"time jump", {{0, 0}, {120, 0.0001}, {121, 0.0002}}, {{120, 1}}},
      {"100 s still counts", {{0, 0}, {100, 0.001}, {101, 0.0011}}, {{0, 1}, {100, 1}}},
      // 0.01 degrees (1.1 km) in a second is faster than 100 m/s.
      {"position jump", {{0, 0}, {1, 0.01}, {2, 0.0101}}, {{1, 1}}},
  };
  for (const auto& c : cases) {
    CKlfWriter w = SetUpWriter();
    for (const auto& [t, dLat] : c.fixes) w.Fix(FixAt(t, kLat + dLat)).Scan(0, {-60});
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok) << c.what;
    ASSERT_EQ(r.doc.gpsPoints.size(), c.points.size()) << c.what;
    for (size_t i = 0; i < c.points.size(); ++i) {
      const CDataPoint& p = r.doc.gpsPoints[i];
      EXPECT_EQ(p.block.minute * 60 + p.block.second, c.points[i].first) << c.what;
      ASSERT_EQ(p.readings.size(), 1u) << c.what;
      EXPECT_EQ(p.readings[0].sampleCount, c.points[i].second) << c.what;
    }
  }
}

TEST(KlfReader, FixRecordsAcrossMidnight) {
  CKlfWriter w = SetUpWriter();
  KlfFix a = FixAt(0, kLat);
  a.hour = 23;
  a.minute = 59;
  a.second = 58;
  KlfFix b = FixAt(0, kLat + 0.0001);
  b.day = 16;
  b.second = 1;
  b.hour = 0;
  w.Fix(a).Scan(0, {-60}).Fix(b);  // 3 s apart
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  EXPECT_EQ(r.doc.gpsPoints[0].block.hour, 23);
  EXPECT_EQ(r.doc.gpsPoints[0].readings.size(), 1u);
}

TEST(KlfReader, SpeedBeyondTheFieldIsClamped) {
  CKlfWriter w = SetUpWriter();
  // 1.1 km in one second drops the first point; the next starts with that speed.
  w.Fix(FixAt(0, kLat)).Fix(FixAt(1, kLat + 0.01)).Fix(FixAt(2, kLat + 0.0101));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  EXPECT_EQ(r.doc.gpsPoints[0].block.speed, 32767);
}

TEST(KlfReader, TheLastOpenPointNeverReachesTheDocument) {
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat)).Scan(0, {-60});
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.doc.gpsPoints.empty());
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{0});
}

// ---- Point closing by GPS messages ------------------------------------------------

TEST(KlfReader, GpsMessageSecondRule) {
  struct Case {
    int first, second;
    size_t points;
  };
  // The difference is taken as an unsigned byte; a second of 0 counts as 60.
  const std::vector<Case> cases = {{58, 0, 1}, {58, 1, 0}, {10, 12, 1}, {10, 13, 0}, {0, 1, 1}, {30, 30, 1}};
  for (const auto& c : cases) {
    CKlfWriter w = SetUpWriter();
    w.GpsMessage(MessageAt(9, 0, c.first, kLat)).Scan(0, {-60});
    w.GpsMessage(MessageAt(9, 1, c.second, kLat + 0.0001));
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc.gpsPoints.size(), c.points) << c.first << " then " << c.second;
  }
}

TEST(KlfReader, GpsMessageFields) {
  struct Case {
    uint8_t status;
    uint8_t fixKind;
  };
  for (const Case c : {Case{0xE0, 2}, Case{0xC0, 1}, Case{0xE1, 0}, Case{0x00, 0}}) {
    CKlfWriter w = SetUpWriter();
    KlfGpsMessage m = MessageAt(9, 5, 7, 45.123456, -75.654321);
    m.heightCm = -1234;
    m.speed = 1500;
    m.groundSpeed = 40000;  // beyond int16: stored as its bit pattern
    m.heading = 2705;
    m.status = c.status;
    m.byte138 = 0x9C;
    w.GpsMessage(m).Scan(0, {-60}).Scan(0, {-70});
    w.GpsMessage(MessageAt(9, 5, 8, 45.1235, -75.6543));
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
    const CDataPoint& p = r.doc.gpsPoints[0];
    EXPECT_EQ(p.block.latitude, CKlfWriter::MessageCoordinate(45.123456));
    EXPECT_EQ(p.block.longitude, CKlfWriter::MessageCoordinate(-75.654321));
    EXPECT_EQ(p.block.year, 2006);
    EXPECT_EQ(p.block.month, 6);
    EXPECT_EQ(p.block.day, 15);
    EXPECT_EQ(p.block.hour, 9);
    EXPECT_EQ(p.block.minute, 5);
    EXPECT_EQ(p.block.second, 7);
    EXPECT_EQ(p.block.height, -1234);
    EXPECT_EQ(p.block.speed, 1500);
    EXPECT_EQ(p.block.groundSpeed, int16_t(40000 - 65536));
    EXPECT_EQ(p.block.heading, 2705);
    EXPECT_EQ(p.block.fixKind, c.fixKind);
    EXPECT_EQ(p.block.reserved23, 0x9C);
    ASSERT_EQ(p.readings.size(), 1u);
    EXPECT_EQ(p.readings[0].rssi, -65);
    EXPECT_EQ(r.doc.fileTimeText, "6/15/2006, 9:05:08");
  }
}

TEST(KlfReader, FixRecordsTakeOverFromGpsMessages) {
  CKlfWriter w = SetUpWriter();
  // The point a message started is dropped by the first fix record ...
  w.GpsMessage(MessageAt(9, 0, 10, kLat)).Scan(0, {-60});
  w.Fix(FixAt(0, kLat + 0.0001)).Scan(0, {-70});
  // ... and messages after a fix record are ignored.
  w.GpsMessage(MessageAt(9, 0, 11, kLat + 0.0002)).Scan(0, {-72});
  w.Fix(FixAt(1, kLat + 0.0002));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  EXPECT_EQ(r.doc.gpsPoints[0].block.fixKind, 3);
  ASSERT_EQ(r.doc.gpsPoints[0].readings.size(), 1u);
  EXPECT_EQ(r.doc.gpsPoints[0].readings[0].rssi, -71);
  // The time text still comes from the last message decoded.
  EXPECT_EQ(r.doc.fileTimeText, "6/15/2006, 9:00:10");
}

TEST(KlfReader, TimeText) {
  {
    CKlfWriter w = SetUpWriter();
    w.GpsMessage(MessageAt(14, 7, 3, kLat)).GpsMessage(MessageAt(14, 10, 9, kLat));
    ReadLog r;
    Read(r, w.PlainFile());
    EXPECT_EQ(r.doc.fileTimeText, "6/15/2006, 14:10:09");
  }
  {
    // Without GPS messages: the time of the first point a fix record started.
    CKlfWriter w = SetUpWriter();
    w.Fix(FixAt(65, kLat)).Fix(FixAt(66, kLat + 0.0001)).Fix(FixAt(67, kLat + 0.0002));
    ReadLog r;
    Read(r, w.PlainFile());
    EXPECT_EQ(r.doc.fileTimeText, "6/15/2006, 10:01:05");
  }
  {
    CKlfWriter w = SetUpWriter();
    w.Scan(0, {-60});
    ReadLog r;
    r.doc.fileTimeText = "earlier file";
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc.fileTimeText, "");
  }
}

// ---- The grouping against a literal reading of the rules -----------------------------

namespace {

struct RawReading {
  int16_t channel;
  double frequency;
  int16_t rssi;
};

// Straight from the rules: groups found by a scan over all groups, readings taken by
// walking the indices one at a time.
std::vector<CDssData> ReferenceGroups(const std::vector<RawReading>& raw, double d) {
  std::vector<CDssData> out;
  if (raw.size() <= 1) {
    for (const auto& r : raw) out.push_back({r.channel, r.rssi, r.frequency, 1});
    return out;
  }
  struct Group {
    int16_t channel;
    double frequency;
    std::vector<int> values;
  };
  std::vector<Group> groups;
  for (const auto& r : raw) {
    Group* found = nullptr;
    for (auto& g : groups) {
      if (std::fabs(g.frequency - r.frequency) < 0.00005) {
        found = &g;
        break;
      }
    }
    if (!found) found = &groups.emplace_back(Group{r.channel, r.frequency, {}});
    found->values.push_back(r.rssi);
  }
  for (const auto& g : groups) {
    const int n = int(g.values.size());
    double f = g.frequency > 250000 ? g.frequency - 250000 : g.frequency;
    double lambda = 114 / f;
    double s = d / n;
    int step = 512;
    if (s >= 0.000001) step = int(std::clamp(std::floor(lambda / s) - 1, 0.0, 512.0));
    long sum = 0;
    int count = 0;
    if (n * lambda > d) {
      int last = 0;
      sum = g.values[0];
      count = 1;
      for (int i = step; i < n;) {
        if ((i - last) * s > lambda) {
          sum += g.values[size_t(i)];
          ++count;
          last = i;
          i += step;
        }
        i += 1;
      }
    } else {
      for (int v : g.values) sum += v;
      count = n;
    }
    long mean = sum / count;
    if (mean < -120) continue;
    out.push_back({g.channel, int16_t(mean), g.frequency, uint16_t(count)});
  }
  return out;
}

}  // namespace

TEST(KlfReader, GroupingMatchesTheRulesOnRandomLogs) {
  std::mt19937 rng(20240611);
  const KlfBandFields fine{222207990, 0, 1, 0};  // 1/256 kHz steps near 868 MHz
  for (int trial = 0; trial < 40; ++trial) {
    // Codes crowded within a few channel steps (many closer than 50 Hz) plus far ones.
    std::array<int32_t, 10> codesA{}, codesB{};
    for (size_t s = 0; s < 10; ++s) {
      codesA[s] = 222208000 + int32_t(rng() % (trial % 2 ? 40 : 4000));
      codesB[s] = 222208000 + int32_t(rng() % 60);
    }
    auto frequency = [](int32_t code, int r) { return double(code) * 1.0 / 256000.0 + (r ? 250000.0 : 0.0); };
    CKlfWriter w;
    w.Band(3, fine, fine).ChannelList(codesA, codesB);
    std::vector<std::vector<RawReading>> expectedRaw;
    std::vector<double> lats;
    double lat = kLat;
    const int points = 12;
    for (int p = 0; p <= points; ++p) {
      w.Fix(FixAt(p, lat));
      lats.push_back(CKlfWriter::FixCoordinate(lat));
      if (p == points) break;
      std::vector<RawReading> raw;
      const int scans = int(rng() % 30);
      for (int k = 0; k < scans; ++k) {
        const int r = int(rng() % 2);
        const size_t slots = 1 + rng() % 10;
        std::vector<int8_t> levels;
        for (size_t s = 0; s < slots; ++s) {
          int8_t v = int8_t(-40 - int(rng() % 88));
          levels.push_back(v);
          const int32_t code = r ? codesB[s] : codesA[s];
          raw.push_back({int16_t(code - fine.firstCode + 1), frequency(code, r), v});
        }
        w.Scan(r, levels);
      }
      expectedRaw.push_back(raw);
      // Between 0.6 m and 60 m on.
      lat += (6 + double(rng() % 540)) / 1e6;
    }
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.gpsPoints.size(), size_t(points));
    for (int p = 0; p < points; ++p) {
      const double d = GroundDistance(lats[size_t(p)], kLon, lats[size_t(p) + 1], kLon);
      const auto expected = ReferenceGroups(expectedRaw[size_t(p)], d);
      const auto& got = r.doc.gpsPoints[size_t(p)].readings;
      ASSERT_EQ(got.size(), expected.size()) << "trial " << trial << " point " << p;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].channelNumber, expected[i].channelNumber);
        EXPECT_EQ(got[i].frequencyMHz, expected[i].frequencyMHz);
        EXPECT_EQ(got[i].rssi, expected[i].rssi) << "trial " << trial << " point " << p << " group " << i;
        EXPECT_EQ(got[i].sampleCount, expected[i].sampleCount);
      }
      EXPECT_EQ(r.doc.gpsPoints[size_t(p)].block.readingTotal, got.size());
    }
  }
}

TEST(KlfReader, ReadsASimulatedDrive) {
  CKlfDrivePlan plan = TownDrive(45.0, -75.0, 300);
  CKlfWriter w;
  SimulateKlfDrive(plan, w);
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  // One point per second but for the stop, the last open point and the first one.
  EXPECT_GT(r.doc.gpsPoints.size(), 250u);
  EXPECT_LT(r.doc.gpsPoints.size(), 300u);
  size_t readings = 0;
  for (const auto& p : r.doc.gpsPoints) {
    EXPECT_EQ(p.block.readingTotal, p.readings.size());
    EXPECT_LE(p.readings.size(), 16u);
    readings += p.readings.size();
  }
  EXPECT_GT(readings, 250u * 10);
  EXPECT_EQ(r.doc.fileTimeText, "6/15/2006, 9:30:00");
}

namespace {

// A drive's points by a plain walk of its blocks: the band and channel list give the
// slots, each scan adds a reading per slot to the open point, and a later fix
// that moved closes the point (at the fix's distance) and opens the next; a fix
// that did not move leaves it open. The drive never jumps in time or position.
std::vector<CDataPoint> PlainDrivePoints(const std::vector<uint8_t>& file) {
  struct Slot {
    int16_t channel = 0;
    double frequency = 0;
  };
  std::array<KlfBandFields, 2> bands{};
  std::array<std::vector<Slot>, 2> slots;
  std::vector<CDataPoint> points;
  std::optional<CDataPoint> open;
  std::vector<RawReading> raw;
  for (size_t at = 6; at + 2 <= file.size();) {
    const size_t length = le::U16(&file[at]);
    const uint8_t* r = &file[at + 2];
    at += 2 + length;
    switch (r[0]) {
      case CKlfWriter::kBand:
        for (size_t b = 0; b < 2; ++b)
          bands[b] = {le::I32(r + 2 + 12 * b), 0, le::U16(r + 10 + 12 * b), le::U16(r + 12 + 12 * b)};
        break;
      case CKlfWriter::kChannelList:
        for (size_t b = 0; b < 2; ++b) {
          slots[b].clear();
          for (size_t s = 0; s < 10; ++s) {
            const int32_t code = le::I32(r + 1 + 40 * b + 4 * s);
            double f = double(code) * bands[b].stepUnits / 256000.0;
            if (b == 1) f += kSecondReceiverOffsetMHz;
            slots[b].push_back({int16_t(code - bands[b].firstCode + 1), f});
          }
        }
        break;
      case CKlfWriter::kScanA:
      case CKlfWriter::kScanB:
        if (open) {
          const size_t b = r[0] - CKlfWriter::kScanA;
          for (size_t s = 0; s + 2 < length; ++s) {
            if (slots[b][s].frequency > 0.01) raw.push_back({slots[b][s].channel, slots[b][s].frequency, int8_t(r[1 + s])});
          }
        }
        break;
      case CKlfWriter::kGpsFix: {
        POINTBLOCK b;
        b.latitude = (r[7] == 'S' ? -1 : 1) * (le::U16(r + 8) + le::U32(r + 10) / 1e6);
        b.longitude = (r[14] == 'W' ? -1 : 1) * (le::U16(r + 15) + le::U32(r + 17) / 1e6);
        b.second = r[1];
        b.minute = r[2];
        b.hour = r[3];
        b.day = r[4];
        b.month = uint8_t(r[5] + 1);
        b.year = uint16_t(r[6] + 1900);
        b.height = -100000;
        b.fixKind = 3;
        if (open) {
          const POINTBLOCK& cur = open->block;
          const int elapsed =
              (b.hour * 3600 + b.minute * 60 + b.second + 86400 - cur.hour * 3600 - cur.minute * 60 - cur.second) % 86400;
          EXPECT_GE(elapsed, 1);
          EXPECT_LE(elapsed, 100);
          if (cur.latitude == b.latitude && cur.longitude == b.longitude) break;  // stood still: stays open
          const double d = GroundDistance(b.latitude, b.longitude, cur.latitude, cur.longitude);
          b.speed = int16_t(std::trunc(d / elapsed * 100));
          open->readings = ReferenceGroups(raw, d);
          open->block.readingTotal = uint16_t(open->readings.size());
          points.push_back(*open);
        }
        open = CDataPoint(b);
        raw.clear();
        break;
      }
      default:
        break;
    }
  }
  return points;
}

}  // namespace

TEST(KlfReader, SimulatedDriveMatchesAPlainWalkOfItsBlocks) {
  // Fifteen minutes with three stops: thinned and whole groups, points held open.
  CKlfWriter w;
  SimulateKlfDrive(TownDrive(45.0, -75.0, 900), w);
  const std::vector<uint8_t> file = w.PlainFile();
  ReadLog r;
  Read(r, file);
  ASSERT_TRUE(r.ok);
  const std::vector<CDataPoint> expected = PlainDrivePoints(file);
  ASSERT_GT(expected.size(), 800u);
  ASSERT_TRUE(SamePoints(r.doc.gpsPoints, expected));
  EXPECT_GT(CountReadings(expected, [](int32_t samples) { return samples > 10; }), 0u);
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{int32_t(expected.size())});
}

TEST(KlfReader, LongPointsOfExtremeLevelsKeepExactSums) {
  // Slot sums are kept in narrow lanes between folds: a thousand scans at the ends of
  // the RSSI range in one point must still add up exactly.
  CKlfWriter w = SetUpWriter();
  w.Fix(FixAt(0, kLat));
  std::vector<RawReading> raw;
  for (int k = 0; k < 1000; ++k) {
    const int8_t low = int8_t(k % 2 ? -128 : -100);
    w.Scan(0, {low, 127});
    w.Scan(1, {-119});
    raw.push_back({761, 869.0, low});
    raw.push_back({801, 870.0, 127});
    raw.push_back({761, 869.0 + kSecondReceiverOffsetMHz, -119});
  }
  const double lat2 = kLat + 0.045;  // 5 km in a minute
  w.Fix(FixAt(60, lat2));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const double d = GroundDistance(CKlfWriter::FixCoordinate(lat2), kLon, CKlfWriter::FixCoordinate(kLat), kLon);
  const auto expected = ReferenceGroups(raw, d);
  const auto& got = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(got.size(), 3u);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].rssi, expected[i].rssi) << i;
    EXPECT_EQ(got[i].sampleCount, 1000) << i;
  }
  EXPECT_EQ(got[0].rssi, -114);
  EXPECT_EQ(got[1].rssi, 127);
}

TEST(KlfReader, RecordsReadTheSameWhereverTheReadWindowEnds) {
  // Some megabytes of scans followed by records that look back at the latest scan, read
  // again behind fillers of a few sizes so the reader's window ends elsewhere.
  std::mt19937 rng(4242);
  CKlfWriter body;
  body.Band(3, kBand, kBand);
  body.ChannelList({kCode869, kCode870, kCode869 + 1, kCode869 + 2, kCode869 + 3, kCode869 + 4},
                   {kCode870, kCode869, kCode870 + 1});
  double lat = kLat;
  for (int second = 0; body.Blocks().size() < (5u << 19); ++second) {
    // An indexed record right after a scan weighs its reading against the scan's slot 4
    // (it wins), which decides slot 4's channel number in the next point's groups.
    body.Fix(FixAt(second, lat));
    lat += 0.0001;
    std::vector<int8_t> scan(8);
    for (auto& v : scan) v = int8_t(-20 - int(rng() % 100));
    scan[4] = -120;
    body.Scan(0, scan);
    std::array<KlfIndexedEntry, 4> entries;
    for (auto& e : entries) e = {0, uint16_t(rng() % 1000), -70};
    body.IndexedReadings(entries);
    const unsigned kind = rng() % 4;
    if (kind == 0) {
      body.SparseReadings({{uint8_t(rng() % 2), uint8_t(rng() % 8), int8_t(-30 - int(rng() % 90))}});
    } else if (kind == 1) {
      std::vector<int8_t> rssi(1 + rng() % 12);
      for (auto& v : rssi) v = int8_t(-20 - int(rng() % 100));
      body.Scan(int(rng() % 2), rssi);
    }
  }
  std::vector<CTesselData> docs;
  // The fillers step through the length of a fix, scan and indexed record.
  for (size_t filler : {0u, 5u, 14u, 24u, 34u, 47u}) {
    CKlfWriter w;
    if (filler) w.Record(CKlfWriter::kFiller, std::vector<uint8_t>(filler, 0));
    w.RawBytes(body.Blocks());
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok) << filler;
    docs.push_back(std::move(r.doc));
  }
  ASSERT_GT(docs[0].gpsPoints.size(), 100u);
  for (size_t i = 1; i < docs.size(); ++i) {
    ASSERT_EQ(docs[i].gpsPoints.size(), docs[0].gpsPoints.size()) << i;
    for (size_t p = 0; p < docs[0].gpsPoints.size(); ++p) {
      const CDataPoint& a = docs[0].gpsPoints[p];
      const CDataPoint& b = docs[i].gpsPoints[p];
      ASSERT_EQ(a.block, b.block) << i << " point " << p;
      ASSERT_EQ(a.readings.size(), b.readings.size()) << i << " point " << p;
      for (size_t k = 0; k < a.readings.size(); ++k) {
        ASSERT_EQ(a.readings[k].channelNumber, b.readings[k].channelNumber) << i << " point " << p;
        ASSERT_EQ(a.readings[k].rssi, b.readings[k].rssi) << i << " point " << p;
        ASSERT_EQ(a.readings[k].frequencyMHz, b.readings[k].frequencyMHz) << i << " point " << p;
        ASSERT_EQ(a.readings[k].sampleCount, b.readings[k].sampleCount) << i << " point " << p;
      }
    }
  }
}

TEST(KlfReader, ABindingIsCarriedIntoTheNextPointOnlyWhenNothingChanged) {
  // A receiver's slots mostly bind to groups as they did in the point before; each
  // case changes what that binding rests on between two points.
  const KlfBandFields highA{10034000, 0, 6400, 0};  // channel 761 is 250 869 MHz, as B's 869
  struct Case {
    const char* what;
    std::function<void(CKlfWriter&)> write;  // after the first fix
    CDssData expected;                       // the only reading of the second point
  };
  const Case cases[] = {
      {"the other receiver grouped the frequency first",
       [&](CKlfWriter& w) {
         w.Band(3, highA, kBand);
         w.ChannelList({10034800, 10034760}, {kCode869});
         w.Fix(FixAt(0, kLat));
         w.Scan(0, {-50});  // slot 0 only: B's binding starts at the second group
         w.Scan(1, {-60});
         w.Fix(FixAt(1, kLat + 0.0001));
         w.SparseReadings({{0, 1, -70}});  // A's slot 1 is B's frequency
         w.Scan(1, {-80});
       },
       {761, -75, 869.0 + kSecondReceiverOffsetMHz, 2}},
      {"the band's step changed, not the channel numbers",
       [&](CKlfWriter& w) {
         w.Band(3, kBand, kBand);
         w.ChannelList({kCode869}, {});
         w.Fix(FixAt(0, kLat));
         w.Scan(0, {-50});
         w.Fix(FixAt(1, kLat + 0.0001));
         w.Band(3, KlfBandFields{34000, 0, 12800, 0}, kBand);
         w.ChannelList({kCode869}, {});
         w.Scan(0, {-60});
       },
       {761, -60, 1738.0, 1}},
      {"an indexed record cleared the channel numbers",
       [&](CKlfWriter& w) {
         const std::array<KlfIndexedEntry, 4> onB{KlfIndexedEntry{1, 0, -90}, {1, 1, -90}, {1, 2, -90}, {1, 3, -90}};
         w.Band(3, kBand, kBand);
         w.Fix(FixAt(0, kLat));
         w.IndexedReadings(onB);  // its frequencies are known from here on
         w.ChannelList({kCode869}, {});
         w.Scan(0, {-50});
         w.Fix(FixAt(1, kLat + 0.0001));
         w.Scan(0, {-55});
         w.IndexedReadings(onB);
         w.Fix(FixAt(2, kLat + 0.0002));
         w.Scan(0, {-60});
       },
       {0, -60, 869.0, 1}},
  };
  for (const Case& c : cases) {
    CKlfWriter w;
    c.write(w);
    w.Fix(FixAt(50, kLat + 0.01));
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok) << c.what;
    ASSERT_GE(r.doc.gpsPoints.size(), 2u) << c.what;
    const auto& got = r.doc.gpsPoints.back().readings;
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].channelNumber, c.expected.channelNumber) << c.what;
    EXPECT_EQ(got[0].rssi, c.expected.rssi) << c.what;
    EXPECT_EQ(got[0].frequencyMHz, c.expected.frequencyMHz) << c.what;
    EXPECT_EQ(got[0].sampleCount, c.expected.sampleCount) << c.what;
  }
}

TEST(KlfReader, ReadingsCloserThanAMicrometreUseSteps) {
  // Below 1e-6 m between readings the walk steps 512 readings at a time. Points closed
  // by GPS messages can be 1 milliarcsecond (3 cm) apart; a carrier near 1e6 MHz has
  // lambda' of about 0.1 mm, and 32 000 readings are 1e-6 m apart.
  const KlfBandFields high{3906310, 0, 65535, 0};
  CKlfWriter w;
  w.Band(1, high, high);
  w.GpsMessage(MessageAt(9, 0, 0, kLat));
  std::vector<RawReading> raw;
  const double f = double(int64_t(7) + high.firstCode - 1) * 65535.0 / 256000.0;
  for (int i = 0; i < 32000; i += 4) {
    std::array<KlfIndexedEntry, 4> entries;
    for (int q = 0; q < 4; ++q) {
      int8_t v = int8_t(-20 - (i + q) * 7 % 90);
      entries[size_t(q)] = {0, 6, v};
      raw.push_back({7, f, v});
    }
    w.IndexedReadings(entries);
  }
  w.GpsMessage(MessageAt(9, 0, 1, kLat + 1 / 3600000.0));
  ReadLog r;
  Read(r, w.PlainFile());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const double d = GroundDistance(r.doc.gpsPoints[0].block.latitude, kLon,
                                  CKlfWriter::MessageCoordinate(kLat + 1 / 3600000.0), kLon);
  ASSERT_LT(d / 32000, 0.000001);
  const auto expected = ReferenceGroups(raw, d);
  const auto& got = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(got[0].sampleCount, expected[0].sampleCount);
  EXPECT_EQ(got[0].rssi, expected[0].rssi);
  EXPECT_GT(got[0].sampleCount, 1);
}

TEST(KlfReader, GroundDistanceIsSymmetric) {
  // The reader uses the distance it computed for a fix's speed as the length of the
  // point it closes; both directions must agree to the bit.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lat(-89.9, 89.9), lon(-180, 180), near(-0.01, 0.01);
  for (int i = 0; i < 20000; ++i) {
    const double a = lat(rng), b = lon(rng);
    const double c = i % 2 ? lat(rng) : a + near(rng), d = i % 2 ? lon(rng) : b + near(rng);
    ASSERT_EQ(GroundDistance(a, b, c, d), GroundDistance(c, d, a, b)) << a << " " << b << " " << c << " " << d;
  }
}

TEST(KlfReader, GroupingMatchesTheRulesWithEveryRecordKind) {
  // Scans, sparse and indexed readings and channel changes interleaved within points,
  // on crowded frequencies, against a model of the slot tables written from the rules.
  std::mt19937 rng(424242);
  const KlfBandFields fine{222207990, 0, 1, 0};
  auto frequencyOf = [&](int64_t code) { return double(code) * 1.0 / 256000.0; };
  for (int trial = 0; trial < 60; ++trial) {
    CKlfWriter w;
    w.Band(3, fine, fine);
    // The model: per receiver and slot, code (0 = none) and channel number.
    int32_t code[2][32] = {};
    int16_t channel[2][32] = {};
    int8_t level[2][32] = {};
    auto setSlot = [&](int r, int s, int32_t c) {
      code[r][s] = c;
      channel[r][s] = int16_t(int64_t(c) - fine.firstCode + 1);
    };
    auto randomCode = [&] { return 222208000 + int32_t(rng() % (trial % 3 == 0 ? 4000 : 30)); };
    auto channelList = [&] {
      std::array<int32_t, 10> a{}, b{};
      for (int s = 0; s < 10; ++s) {
        a[size_t(s)] = rng() % 8 ? randomCode() : 0;
        b[size_t(s)] = rng() % 8 ? randomCode() : 0;
        setSlot(0, s, a[size_t(s)]);
        setSlot(1, s, b[size_t(s)]);
      }
      w.ChannelList(a, b);
    };
    auto valid = [&](int r, int s) { return code[r][s] != 0 && frequencyOf(code[r][s]) > 0.01; };
    auto slotFrequency = [&](int r, int s) { return frequencyOf(code[r][s]) + (r ? 250000.0 : 0.0); };
    channelList();

    std::vector<std::vector<RawReading>> expectedRaw;
    std::vector<double> lats;
    double lat = kLat;
    const int points = 10;
    for (int p = 0; p <= points; ++p) {
      w.Fix(FixAt(p, lat));
      lats.push_back(CKlfWriter::FixCoordinate(lat));
      if (p == points) break;
      std::vector<RawReading> raw;
      const int actions = int(rng() % 40);
      for (int a = 0; a < actions; ++a) {
        const int kind = int(rng() % 10);
        if (kind < 5) {  // a scan
          const int r = int(rng() % 2);
          const size_t slots = 1 + rng() % 12;
          std::vector<int8_t> levels;
          for (size_t s = 0; s < slots; ++s) {
            const int8_t v = int8_t(-40 - int(rng() % 88));
            levels.push_back(v);
            level[r][s] = v;
            if (valid(r, int(s))) raw.push_back({channel[r][s], slotFrequency(r, int(s)), v});
          }
          w.Scan(r, levels);
        } else if (kind < 7) {  // sparse readings, some naming no slot
          std::vector<KlfSparseEntry> entries;
          for (int e = 0; e < 5; ++e) {
            const uint8_t r = uint8_t(rng() % 3), s = uint8_t(rng() % 13 == 0 ? 40 : rng() % 12);
            const int8_t v = int8_t(-40 - int(rng() % 88));
            entries.push_back({r, s, v});
            if (r < 2 && s < 32) {
              level[r][s] = v;
              if (valid(r, s)) raw.push_back({channel[r][s], slotFrequency(r, s), v});
            }
          }
          w.SparseReadings(entries);
        } else if (kind < 9) {  // indexed readings
          std::array<KlfIndexedEntry, 4> entries;
          for (auto& row : channel) std::fill(std::begin(row), std::end(row), int16_t(0));
          for (int q = 0; q < 4; ++q) {
            const uint8_t r = uint8_t(rng() % 2);
            const uint16_t k = uint16_t(rng() % 40);
            const int8_t v = int8_t(-40 - int(rng() % 88));
            entries[size_t(q)] = {r, k, v};
            const int n = k + 1;
            channel[r][q] = int16_t(n);
            level[r][q] = v;
            if (channel[r][4] >= n || v >= level[r][4]) {
              channel[r][4] = int16_t(n);
              level[r][4] = v;
            }
            raw.push_back({int16_t(n), frequencyOf(int64_t(n) + fine.firstCode - 1) + (r ? 250000.0 : 0.0), v});
          }
          w.IndexedReadings(entries);
        } else if (rng() % 2) {
          channelList();
        } else {
          const int32_t a = randomCode(), b = randomCode();
          for (int s = 0; s < 16; ++s) {
            setSlot(0, s, a);
            setSlot(1, s, b);
          }
          w.SingleChannel(a, b);
        }
      }
      expectedRaw.push_back(raw);
      lat += (6 + double(rng() % 300)) / 1e6;
    }
    ReadLog r;
    Read(r, w.PlainFile());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.gpsPoints.size(), size_t(points));
    for (int p = 0; p < points; ++p) {
      const double d = GroundDistance(lats[size_t(p)], kLon, lats[size_t(p) + 1], kLon);
      const auto expected = ReferenceGroups(expectedRaw[size_t(p)], d);
      const auto& got = r.doc.gpsPoints[size_t(p)].readings;
      ASSERT_EQ(got.size(), expected.size()) << "trial " << trial << " point " << p;
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].channelNumber, expected[i].channelNumber) << "trial " << trial << " point " << p;
        ASSERT_EQ(got[i].frequencyMHz, expected[i].frequencyMHz) << "trial " << trial << " point " << p;
        ASSERT_EQ(got[i].rssi, expected[i].rssi) << "trial " << trial << " point " << p << " group " << i;
        ASSERT_EQ(got[i].sampleCount, expected[i].sampleCount) << "trial " << trial << " point " << p;
      }
    }
  }
}
