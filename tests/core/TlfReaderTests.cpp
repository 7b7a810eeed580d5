// The TLF reader: records, point closing by the GPS header's second, grouping by
// channel and the reader's messages.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <random>

#include "core/ReaderTestSupport.h"
#include "mapping/GroundDistance.h"
#include "model/ByteIo.h"
#include "tools/DriveSimulator.h"
#include "tools/TlfWriter.h"

namespace {

// Start position of every log; later headers move north from it.
constexpr double kLat = 51.5;
constexpr double kLon = -0.12;
// Channel c is (c - 100) * 0.0125 + 450.125 MHz.
const TlfBandFields kBand{0, 450, 1250, 125, 100, 400, 0};
// Second band; the reading expectations place its channel 20 at 160 + 19 * 0.025 MHz.
const TlfBandFields kOtherBand{0, 160, 0, 250, 1, 999, 0};

// The date is fixed and `seconds` past 8:00:00 spreads over hour, minute and second, so 61 gives
// 8:01:01.
TlfGpsHeader HeaderAt(int seconds, double lat, double lon = kLon) {
  TlfGpsHeader h;
  h.latitude = lat;
  h.longitude = lon;
  h.year = 2008;
  h.month = 3;
  h.day = 9;
  h.hour = 8 + seconds / 3600;
  h.minute = seconds / 60 % 60;
  h.second = seconds % 60;
  return h;
}

// Identification and a set-up record (the first point) with bands for receivers 0, 1.
CTlfWriter SetUpWriter(int seconds = 0) {
  // Receivers 2 and 3 get default bands, so their readings carry frequency 0.
  CTlfWriter w;
  w.Identification();
  w.Setup(HeaderAt(seconds, kLat), {kBand, kOtherBand, TlfBandFields{}, TlfBandFields{}});
  return w;
}

void Read(ReadLog& r, const std::vector<uint8_t>& bytes) { ReadWith(ReadTlfFile, r, bytes); }

// Messages expected when the identification record is missing and when no set-up record is found;
// a file can raise both, in this order.
const char* const kOldVersion =
    "This file is generated from an old-version tamrack data log software. Please update the software.";
const char* const kNoReceivers =
    "This file has no information about the receivers. Please collect the data with Fast mode first.";

}  // namespace

TEST(TlfReader, ContentMessages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<std::string> messages;
  };
  std::vector<Case> cases;
  {
    CTlfWriter w;
    w.Reading('c', 0, 300, 60).Reading('c', 0, 301, 61);
    cases.push_back({"only reading records", w.File(), {kOldVersion, kNoReceivers}});
  }
  {
    CTlfWriter w;
    w.Identification().Reading('c', 0, 300, 60);
    cases.push_back({"no set-up record", w.File(), {kNoReceivers}});
  }
  {
    CTlfWriter w;
    w.Setup(HeaderAt(0, kLat), {kBand, kBand, kBand, kBand});
    cases.push_back({"no identification", w.File(), {kOldVersion}});
  }
  cases.push_back({"header only", CTlfWriter().File(), {kOldVersion, kNoReceivers}});
  // Three bytes cannot hold the file header; the reader still reports both messages and adds
  // nothing.
  cases.push_back({"shorter than its header", {1, 2, 3}, {kOldVersion, kNoReceivers}});

  for (const auto& c : cases) {
    ReadLog r;
    Read(r, c.file);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.feedback.Texts(), c.messages) << c.what;
    // Every message uses the same title, icon and buttons.
    for (const auto& m : r.feedback.messages) {
      EXPECT_EQ(m.title, "Invalid File");
      EXPECT_EQ(m.icon, MsgIcon::Error);
      EXPECT_EQ(m.buttons, MsgButtons::OkCancel);
    }
    EXPECT_TRUE(r.doc.gpsPoints.empty()) << c.what;
    EXPECT_TRUE(r.doc.readingsPerFile.empty()) << c.what;
  }
}

TEST(TlfReader, BadBlocksFailWithoutAMessage) {
  const CTlfWriter good = [] {
    CTlfWriter w = SetUpWriter();
    w.Reading('c', 0, 300, 60).Setup(HeaderAt(1, kLat + 0.0001), {kBand, kBand, kBand, kBand});
    return w;
  }();
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  // Each case appends one malformed block after a good log; the read must fail silently and leave
  // the three points and count already in the document.
  cases.push_back({"length 0", CTlfWriter(good).RawBytes({0, 0}).File()});
  // Length bytes 0x01, 0x10 read little-endian as 0x1001 = 4097, one more than the largest block
  // allowed.
  cases.push_back({"length 4097", CTlfWriter(good).RawBytes({0x01, 0x10}).RawBytes(std::vector<uint8_t>(4097, 0)).File()});
  // Claims 9 bytes but only two follow.
  cases.push_back({"block past the end", CTlfWriter(good).RawBytes({9, 0, 'c', 0}).File()});
  cases.push_back({"half a length", CTlfWriter(good).RawBytes({9}).File()});
  for (const auto& [what, file] : cases) {
    ReadLog r;
    r.doc.gpsPoints.resize(3);
    r.doc.readingsPerFile = {3};
    Read(r, file);
    EXPECT_FALSE(r.ok) << what;
    EXPECT_TRUE(r.feedback.messages.empty()) << what;
    EXPECT_EQ(r.doc.gpsPoints.size(), 3u) << what;
    EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{3}) << what;
  }
  // A block of exactly 4096 bytes is fine.
  ReadLog r;
  // The type byte plus 4095 payload bytes make a block of exactly 4096.
  Read(r, CTlfWriter(good).Record(0x55, std::vector<uint8_t>(4095, 0)).File());
  EXPECT_TRUE(r.ok);
}

TEST(TlfReader, FastRecordReadsPresentReceivers) {
  CTlfWriter w;
  w.Identification();
  TlfReceiverBlock first = TlfReceiverBlock::Steady(300, kBand, 80);
  TlfReceiverBlock third = TlfReceiverBlock::Steady(17, kOtherBand, 80);
  // The mean truncates, so 40959 / 512 = 79.998 gives 79.
  third.samples[0] = 79;  // 511 * 80 + 79 = 40959: magnitude 79
  // Receivers 0 and 2 are present and 1 and 3 absent; each present receiver adds one reading of
  // its sample mean with a sample count of 1.
  w.Fast(HeaderAt(0, kLat), {first, std::nullopt, third, std::nullopt});
  w.Setup(HeaderAt(1, kLat + 0.0001), {kBand, kOtherBand, kBand, kBand});
  w.Setup(HeaderAt(2, kLat + 0.0002), {kBand, kOtherBand, kBand, kBand});
  ReadLog r;
  Read(r, w.File());
  ASSERT_TRUE(r.ok);
  // Three point-opening records one second apart close two points; the last stays open.
  ASSERT_EQ(r.doc.gpsPoints.size(), 2u);
  const auto& readings = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0].channelNumber, 300);
  EXPECT_EQ(readings[0].rssi, -80);
  // (300 - 100) * 0.0125 + 450.125 = 452.625 MHz.
  EXPECT_EQ(readings[0].frequencyMHz, 452.625);
  EXPECT_EQ(readings[0].sampleCount, 1);
  EXPECT_EQ(readings[1].channelNumber, 17);
  EXPECT_EQ(readings[1].rssi, -79);
  EXPECT_EQ(readings[1].frequencyMHz, CTlfWriter::FrequencyOf(kOtherBand, 17));
  EXPECT_EQ(r.doc.gpsPoints[0].block.readingTotal, 2);
}

TEST(TlfReader, FastRecordStopsAtAChannelOutsideItsBand) {
  CTlfWriter w;
  w.Identification();
  // Receiver 0's channel lies outside 100..400: receiver 1 is not looked at, so its
  // band stays unset and its later reading has frequency 0.
  w.Fast(HeaderAt(0, kLat), {TlfReceiverBlock::Steady(401, kBand, 80), TlfReceiverBlock::Steady(17, kOtherBand, 70),
                             std::nullopt, std::nullopt});
  // These 'c' readings still land in the fast record's point; the fast record itself adds none, so
  // only these two appear.
  w.Reading('c', 1, 17, 65).Reading('c', 0, 300, 66);
  w.Setup(HeaderAt(1, kLat + 0.0001), {});
  ReadLog r;
  Read(r, w.File());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const auto& readings = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0].channelNumber, 17);
  EXPECT_EQ(readings[0].frequencyMHz, 0.0);
  EXPECT_EQ(readings[1].frequencyMHz, 452.625);  // receiver 0's band was set
}

TEST(TlfReader, GpsHeaderFields) {
  struct Case {
    uint8_t flags;
    uint8_t fixKind;
  };
  // Flag bit 0x80 gives fix kind 2, else bit 0x40 gives 1, else 0, as the plain walk below decodes
  // it.
  for (const Case c : {Case{0x80, 2}, Case{0xC0, 2}, Case{0x40, 1}, Case{0x3F, 0}}) {
    CTlfWriter w;
    w.Identification();
    TlfGpsHeader h = HeaderAt(0, 51.512345, -0.123456);
    h.heightCm = 12345;
    h.speedCmS = 1000;
    h.fixFlags = c.flags;
    h.hour = 7;
    h.minute = 4;
    h.second = 9;
    w.Setup(h, {kBand, kBand, kBand, kBand});
    TlfGpsHeader last = HeaderAt(0, 51.5124, -0.1235);
    last.year = 2008;
    last.hour = 7;
    last.minute = 4;
    last.second = 10;
    w.Setup(last, {kBand, kBand, kBand, kBand});
    ReadLog r;
    Read(r, w.File());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
    const POINTBLOCK& b = r.doc.gpsPoints[0].block;
    EXPECT_EQ(b.latitude, CTlfWriter::Coordinate(51.512345));
    EXPECT_EQ(b.longitude, CTlfWriter::Coordinate(-0.123456));
    EXPECT_EQ(b.year, 2008);
    EXPECT_EQ(b.month, 3);
    EXPECT_EQ(b.day, 9);
    EXPECT_EQ(b.hour, 7);
    EXPECT_EQ(b.minute, 4);
    EXPECT_EQ(b.second, 9);
    // Centimetres divided by 100 truncate, so 12345 becomes 123; speed 1000 * 22356 / 1000000 =
    // 22.356 truncates to 22.
    EXPECT_EQ(b.height, 123);
    EXPECT_EQ(b.speed, 22);
    EXPECT_EQ(b.fixKind, c.fixKind);
    EXPECT_EQ(b.reserved23, 0);
    EXPECT_EQ(b.groundSpeed, 0);
    EXPECT_EQ(b.heading, 0);
    // The file time comes from the last header, 7:04:10, not the point's 7:04:09, with no leading
    // zero on month or day.
    EXPECT_EQ(r.doc.fileTimeText, "3/9/2008, 7:04:10");
    // cfCardRealSize is the byte size of the whole file read.
    EXPECT_EQ(r.doc.cfCardRealSize, int32_t(w.File().size()));
  }
}

TEST(TlfReader, NegativeHeightRoundsTowardsZero) {
  CTlfWriter w;
  w.Identification();
  TlfGpsHeader h = HeaderAt(0, kLat);
  h.heightCm = -12399;
  w.Setup(h, {}).Setup(HeaderAt(1, kLat + 0.0001), {});
  ReadLog r;
  Read(r, w.File());
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  // -12399 / 100 in integer division is -123, towards zero, not -124.
  EXPECT_EQ(r.doc.gpsPoints[0].block.height, -123);
}

TEST(TlfReader, PointClosingBySecond) {
  struct Case {
    int first, second;
    size_t points;
  };
  // With 0 read as 60 and the difference taken modulo 256, a header closes the open point only
  // when 0 to 2 seconds later: 59 to 0 is 1, 10 to 13 is 3, and 58 to 1 wraps to 199.
  const std::vector<Case> cases = {{59, 0, 1}, {10, 13, 0}, {10, 12, 1}, {0, 2, 1}, {20, 20, 1}, {58, 1, 0}};
  for (const auto& c : cases) {
    CTlfWriter w;
    w.Identification();
    w.Setup(HeaderAt(c.first, kLat), {kBand}).Reading('c', 0, 300, 60);
    w.Setup(HeaderAt(60 + c.second, kLat + 0.0001), {kBand});
    ReadLog r;
    Read(r, w.File());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc.gpsPoints.size(), c.points) << c.first << " then " << c.second;
    // Each closed point adds one to the file's count.
    EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{int32_t(c.points)});
  }
}

TEST(TlfReader, ReadingRecords) {
  CTlfWriter w = SetUpWriter();
  w.Reading('c', 0, 300, 60);
  w.Reading('v', 1, 20, 61);
  w.PairedReading('r', 0, 1, 301, 62);  // mode 1 adds nothing
  w.PairedReading('r', 0, 2, 302, 63);
  w.PairedReading('r', 2, 2, 303, 64);  // receiver 2 has no band: frequency 0 is not above 0
  w.PairedReading('s', 0, 1, 304, 65);  // mode 1 adds nothing
  w.PairedReading('s', 2, 0, 305, 200); // added, even at frequency 0 and -200 dBm
  w.Reading('c', 4, 306, 67);           // no receiver 4
  w.Record('x', {0, 1, 2, 3, 4, 5});     // unknown
  w.Record('c', {0, 1});                 // too short
  w.Setup(HeaderAt(1, kLat + 0.0001), {kBand});
  ReadLog r;
  Read(r, w.File());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const auto& readings = r.doc.gpsPoints[0].readings;
  // Kept are the 'c' on receiver 0, the 'v' on receiver 1, the 'r' on channel 302 and the 's' on
  // channel 305; the other records add nothing.
  ASSERT_EQ(readings.size(), 4u);
  EXPECT_EQ(readings[0].channelNumber, 300);
  EXPECT_EQ(readings[0].rssi, -60);
  EXPECT_EQ(readings[1].channelNumber, 20);
  EXPECT_EQ(readings[1].frequencyMHz, 160.0 + 19 * 0.025);
  EXPECT_EQ(readings[2].channelNumber, 302);
  EXPECT_EQ(readings[2].rssi, -63);
  EXPECT_EQ(readings[3].channelNumber, 305);
  // The magnitude byte is negated, so 200 becomes -200 dBm.
  EXPECT_EQ(readings[3].rssi, -200);
  EXPECT_EQ(readings[3].frequencyMHz, 0.0);
}

TEST(TlfReader, GroupsByChannelNumber) {
  CTlfWriter w = SetUpWriter();
  // Channel 300 on two receivers with different frequencies is one group; it keeps
  // the first reading's frequency.
  w.Reading('c', 1, 300, 70).Reading('c', 0, 301, 50).Reading('c', 0, 300, 81);
  w.Reading('c', 0, 350, 210).Reading('c', 0, 350, 220);  // no group is dropped for a low level
  // 0.0002 degrees of latitude is about 22 m, far more than n * 114 / f for these groups, so every
  // reading counts and none is thinned.
  w.Setup(HeaderAt(1, kLat + 0.0002), {});
  ReadLog r;
  Read(r, w.File());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.gpsPoints.size(), 1u);
  const auto& readings = r.doc.gpsPoints[0].readings;
  ASSERT_EQ(readings.size(), 3u);
  EXPECT_EQ(readings[0].channelNumber, 300);
  // Receiver 1 read channel 300 first, so the group takes kOtherBand's frequency.
  EXPECT_EQ(readings[0].frequencyMHz, CTlfWriter::FrequencyOf(kOtherBand, 300));
  EXPECT_EQ(readings[0].rssi, -75);  // (-70 - 81) / 2 truncated towards zero
  EXPECT_EQ(readings[0].sampleCount, 2);
  EXPECT_EQ(readings[1].channelNumber, 301);
  EXPECT_EQ(readings[2].rssi, -215);
}

TEST(TlfReader, AppendsAfterEarlierFiles) {
  CTlfWriter w = SetUpWriter();
  w.Reading('c', 0, 300, 70).Setup(HeaderAt(1, kLat + 0.0002), {});
  ReadLog r;
  r.doc.gpsPoints.resize(5);
  r.doc.readingsPerFile = {5};
  Read(r, w.File());
  ASSERT_TRUE(r.ok);
  // New points follow the five already present, and the file adds its own entry to
  // readingsPerFile.
  EXPECT_EQ(r.doc.gpsPoints.size(), 6u);
  EXPECT_EQ(r.doc.readingsPerFile, (std::vector<int32_t>{5, 1}));
}

namespace {

// Reference grouping: readings of one channel form a group in order of first appearance, keep the
// first reading's frequency and are averaged with integer division; a list of 0 or 1 readings is
// returned unchanged.
std::vector<CDssData> ReferenceTlfGroups(const std::vector<CDssData>& raw, double d) {
  if (raw.size() <= 1) return raw;
  struct Group {
    int16_t channel;
    double frequency;
    std::vector<int> values;
  };
  std::vector<Group> groups;
  for (const auto& r : raw) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.channel == r.channelNumber; });
    if (it == groups.end()) it = groups.insert(groups.end(), Group{r.channelNumber, r.frequencyMHz, {}});
    it->values.push_back(r.rssi);
  }
  std::vector<CDssData> out;
  for (const auto& g : groups) {
    const int n = int(g.values.size());
    // 114 / f is the least spacing between counted readings, and s is the distance per reading
    // over the point's ground distance d.
    const double lambda = 114 / g.frequency;
    const double s = d / n;
    long sum = g.values[0];
    int count = 1;
    // When d is shorter than n spacings the group is thinned: after the first, a reading counts
    // only once its distance from the last counted one exceeds 114 / f. For d = 1, n = 10 and f =
    // 450.125, s = 0.1 and 114 / f is about 0.253, so readings 0, 3, 6 and 9 count.
    if (d < n * lambda) {
      int last = 0;
      for (int m = 1; m < n; ++m) {
        if ((m - last) * s > lambda) {
          sum += g.values[size_t(m)];
          ++count;
          last = m;
        }
      }
    } else {
      for (int m = 1; m < n; ++m) sum += g.values[size_t(m)];
      count = n;
    }
    // Sum over count truncates towards zero; the sample count is the number of readings averaged.
    out.push_back({g.channel, int16_t(sum / count), g.frequency, uint16_t(count)});
  }
  return out;
}

}  // namespace

TEST(TlfReader, GroupingMatchesTheRulesOnRandomLogs) {
  // A fixed seed makes every run build the same logs.
  std::mt19937 rng(77);
  for (int trial = 0; trial < 30; ++trial) {
    CTlfWriter w;
    w.Identification();
    std::vector<std::vector<CDssData>> raws;
    std::vector<double> lats;
    double lat = kLat;
    const int points = 10;
    for (int p = 0; p <= points; ++p) {
      // Eleven headers one second apart: each closes the point before it, giving ten points, and
      // the last only closes.
      w.Setup(HeaderAt(p, lat), {kBand, kOtherBand, kBand, kOtherBand});
      // Stored as the file's coordinate, so the reference distance uses the same rounded value the
      // reader sees.
      lats.push_back(CTlfWriter::Coordinate(lat));
      if (p == points) break;
      std::vector<CDssData> raw;
      // Up to 59 readings a point on channels 100 to 105, which lie inside both bands.
      const int count = int(rng() % 60);
      for (int k = 0; k < count; ++k) {
        const uint8_t receiver = uint8_t(rng() % 4);
        const uint16_t channel = uint16_t(100 + rng() % 6);
        const uint8_t magnitude = uint8_t(rng() % 256);
        w.Reading('c', receiver, channel, magnitude);
        // Even receivers use kBand and odd ones kOtherBand, matching the bands written in each
        // header.
        const TlfBandFields& band = receiver % 2 ? kOtherBand : kBand;
        raw.push_back({int16_t(channel), int16_t(-magnitude), CTlfWriter::FrequencyOf(band, channel), 1});
      }
      raws.push_back(raw);
      lat += double(rng() % 300) / 3600000.0;  // 0 to 9 m, in whole milliarcseconds
    }
    ReadLog r;
    Read(r, w.File());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.gpsPoints.size(), size_t(points));
    for (int p = 0; p < points; ++p) {
      // Distance to the next header's position is the d this point's groups are thinned by.
      const double d = GroundDistance(lats[size_t(p)], kLon, lats[size_t(p) + 1], kLon);
      const auto expected = ReferenceTlfGroups(raws[size_t(p)], d);
      const auto& got = r.doc.gpsPoints[size_t(p)].readings;
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].channelNumber, expected[i].channelNumber);
        EXPECT_EQ(got[i].frequencyMHz, expected[i].frequencyMHz);
        EXPECT_EQ(got[i].rssi, expected[i].rssi) << "trial " << trial << " point " << p;
        EXPECT_EQ(got[i].sampleCount, expected[i].sampleCount) << "trial " << trial << " point " << p;
      }
    }
  }
}

namespace {

// A drive's points by a plain walk of its blocks: every set-up or 'F' record opens a
// point (closing the open one when its second is at most two on), an 'F' record adds
// the mean of each present receiver's fast samples, and 'c' and 'v' records add their
// reading.
std::vector<CDataPoint> PlainDrivePoints(const std::vector<uint8_t>& file) {
  // Receiver bands, replaced by each set-up record and by each present receiver of an 'F' record.
  std::array<TlfBandFields, 4> bands{};
  auto bandAt = [](const uint8_t* p) {
    return TlfBandFields{p[0], le::U16(p + 1), le::U16(p + 3), le::U16(p + 5), le::U16(p + 7), le::U16(p + 9), p[11]};
  };
  std::vector<CDataPoint> points;
  std::optional<CDataPoint> open;
  std::vector<CDssData> raw;
  // Blocks start after a 6-byte file header; each is a little-endian 2-byte length and then that
  // many bytes, the first being the record type. The walk stops once no full length remains.
  for (size_t at = 6; at + 2 <= file.size();) {
    const size_t length = le::U16(&file[at]);
    const uint8_t* r = &file[at + 2];
    at += 2 + length;
    if (r[0] == 'S' || r[0] == 'F') {
      // Time bytes from offset 2, fix flags at 8, then big-endian latitude and longitude in
      // milliarcseconds, height in centimetres and a speed scaled by 22356 / 1000000.
      POINTBLOCK b;
      b.second = r[2];
      b.minute = r[3];
      b.hour = r[4];
      b.day = r[5];
      b.month = r[6];
      b.year = uint16_t(2000 + r[7]);
      b.fixKind = (r[8] & 0x80) ? 2 : (r[8] & 0x40) ? 1 : 0;
      b.latitude = be::I32(r + 9) / 3600000.0;
      b.longitude = be::I32(r + 13) / 3600000.0;
      b.height = be::I32(r + 17) / 100;
      b.speed = int16_t(int64_t(be::U16(r + 21)) * 22356 / 1000000);
      // A second of 0 follows 59 and is read as 60; the byte cast makes a backwards step large, so
      // only 0 to 2 seconds on closes the open point.
      const int second = b.second == 0 ? 60 : b.second;
      if (open && uint8_t(second - open->block.second) < 3) {
        const double d = GroundDistance(open->block.latitude, open->block.longitude, b.latitude, b.longitude);
        // The ground distance from the open point to the new header decides how its groups are
        // thinned.
        open->readings = ReferenceTlfGroups(raw, d);
        open->block.readingTotal = uint16_t(open->readings.size());
        points.push_back(*open);
      }
      // Every set-up or 'F' record opens a new point whether or not the previous one closed; an
      // unclosed point's readings are dropped.
      open = CDataPoint(b);
      raw.clear();
      if (r[0] == 'S') {
        // Four 12-byte band fields start at offset 36 of a set-up record.
        for (size_t i = 0; i < 4; ++i) bands[i] = bandAt(r + 36 + 12 * i);
        continue;
      }
      // Present flags sit at 32 to 35; each receiver block is 708 bytes, with the channel first,
      // the band from offset 2 and 512 samples from offset 22, averaged with truncation.
      for (size_t i = 0; i < 4; ++i) {
        if (!r[32 + i]) continue;
        const uint8_t* block = r + 36 + 708 * i;
        bands[i] = bandAt(block + 2);
        const uint16_t channel = le::U16(block);
        int sum = 0;
        for (size_t k = 0; k < 512; ++k) sum += block[22 + k];
        raw.push_back({int16_t(channel), int16_t(-(sum / 512)), CTlfWriter::FrequencyOf(bands[i], channel), 1});
      }
    } else if (r[0] == 'c' || r[0] == 'v') {
      const uint16_t channel = le::U16(r + 2);
      // Readings before the first point-opening record are dropped.
      if (open) raw.push_back({int16_t(channel), int16_t(-r[4]), CTlfWriter::FrequencyOf(bands[r[1]], channel), 1});
    }
  }
  return points;
}

}  // namespace

TEST(TlfReader, SimulatedDriveMatchesAPlainWalkOfItsBlocks) {
  // Fifteen minutes with three stops: thinned and whole groups.
  CTlfWriter w;
  // 900 seconds of a simulated drive starting at 45, -75.
  SimulateTlfDrive(TownDrive(45.0, -75.0, 900), w);
  const std::vector<uint8_t> file = w.File();
  ReadLog r;
  Read(r, file);
  ASSERT_TRUE(r.ok);
  const std::vector<CDataPoint> expected = PlainDrivePoints(file);
  ASSERT_EQ(expected.size(), 899u);  // the last open point never reaches the document
  ASSERT_TRUE(SamePoints(r.doc.gpsPoints, expected));
  // A sample count under 10 marks a group that was small or thinned; at least one must occur.
  EXPECT_GT(CountReadings(expected, [](int32_t samples) { return samples < 10; }), 0u);
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{int32_t(expected.size())});
  EXPECT_EQ(r.doc.fileTimeText, "6/15/2006, 9:44:59");
}
