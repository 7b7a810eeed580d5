// The CSD reader: header checks, location and marker entries, channel sample
// blocks, the geo-referenced map rule and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <numeric>

#include "core/ReaderTestSupport.h"
#include "model/ByteIo.h"
#include "tools/CsdWriter.h"

namespace {

// Every message text below begins with this path, taken from the project's current file.
const std::string kPath = "/surveys/floor2.csd";

// CSD logs are read with the project's current file set to the log.
struct CsdReadLog : ReadLog {
  CsdReadLog() { doc.currentFilePath = kPath; }
};

// Runs ReadCsdFile on the bytes through the shared reader helper, whose results the tests read
// from r.ok, r.doc and r.feedback.
void Read(ReadLog& r, const std::vector<uint8_t>& bytes) { ReadWith(ReadCsdFile, r, bytes); }

// Consecutive int16 values from start, so each sample shows which block it landed in. For example,
// Ramp(130, -200) is −200..−71.
std::vector<int16_t> Ramp(int count, int start = 0) {
  std::vector<int16_t> v(static_cast<size_t>(count));
  std::iota(v.begin(), v.end(), int16_t(start));
  return v;
}

// The single message raised for a rejected header or record size.
const std::string kUnsupported = kPath + ": Unsupported CSD Filetype. May be for a different product.";

}  // namespace

TEST(CsdReader, ReadsLocationsAndSplitsSamplesIntoBlocksOf64) {
  CCsdWriter w;
  LOCATIONBLOCK a = CCsdWriter::PixelSegment(10, 20, 300, 20);
  a.startLon = 1.5;  // unused for pixel positions, but carried verbatim
  // Three channels with 130 samples, exactly 64 samples and none. The channel word is read back
  // divided by 20 as the frequency: 18000 gives 900 MHz and 17380 gives 869 MHz.
  w.Location(a, {{18000, -7, Ramp(130, -200)}, {17380, 3, Ramp(64)}, {17400, 4, {}}});
  w.Location(CCsdWriter::PixelSegment(300, 20, 300, 400), {{0xFFFFFFFFu, 1, Ramp(1, 42)}});
  CsdReadLog r;
  // The third and fourth header words land in csdHeaderWord1 and csdHeaderWord2. The fifth is the
  // version and the last, 25, is the data offset.
  Read(r, w.File({0, 0x43534420, 11, -12, 2, 0, 25}));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.feedback.messages.empty());
  // One count is appended per file read, equal to the number of locations that file yielded.
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{2});
  EXPECT_EQ(r.doc.csdHeaderWord1, 11);
  EXPECT_EQ(r.doc.csdHeaderWord2, -12);
  ASSERT_EQ(r.doc.csdLocations.size(), 2u);

  const CDataLocation& first = r.doc.csdLocations[0];
  LOCATIONBLOCK expected = a;
  expected.channelCount = 3;
  // The block comes back field for field as written, with channelCount 3 for the three channels
  // given.
  EXPECT_EQ(first.block, expected);
  // 130 samples: 64, 64 and 2; 64 samples: one block; none: no block.
  ASSERT_EQ(first.samples.size(), 4u);
  EXPECT_EQ(first.samples[0].sampleCount, 64);
  EXPECT_EQ(first.samples[1].sampleCount, 64);
  EXPECT_EQ(first.samples[2].sampleCount, 2);
  EXPECT_EQ(first.samples[3].sampleCount, 64);
  EXPECT_EQ(first.samples[0].frequencyMHz, 900.0);
  EXPECT_EQ(first.samples[0].channelWord, -7);
  EXPECT_EQ(first.samples[0].samplesRaw[0], -200);
  // The blocks continue the ramp: the second starts 64 values on at −136 and ends at −73, leaving
  // −72 and −71 for the two-sample block.
  EXPECT_EQ(first.samples[1].samplesRaw[0], -136);
  EXPECT_EQ(first.samples[1].samplesRaw[63], -73);
  EXPECT_EQ(first.samples[2].samplesRaw[0], -72);
  EXPECT_EQ(first.samples[2].samplesRaw[1], -71);
  EXPECT_EQ(first.samples[2].frequencyMHz, 900.0);
  EXPECT_EQ(first.samples[3].frequencyMHz, 869.0);
  EXPECT_EQ(first.samples[3].channelWord, 3);

  const CDataLocation& second = r.doc.csdLocations[1];
  ASSERT_EQ(second.samples.size(), 1u);
  // All ones read as unsigned is 4294967295, and 4294967295 / 20 = 214748364.75.
  EXPECT_EQ(second.samples[0].frequencyMHz, 214748364.75);  // read as unsigned
  EXPECT_EQ(second.samples[0].sampleCount, 1);
  EXPECT_EQ(second.samples[0].samplesRaw[0], 42);
}

TEST(CsdReader, LocationCountLimitsTheEntries) {
  CCsdWriter w;
  for (int i = 0; i < 5; ++i) w.Location(CCsdWriter::PixelSegment(uint16_t(i), 0, uint16_t(i + 1), 0), {{18000, 0, Ramp(3)}});
  struct Case {
    uint32_t declared;
    size_t read;
  };
  // The declared count caps the loop. Zero reads nothing, and 0xFFFFFFFF stops at the five
  // locations the file holds.
  for (const Case c : {Case{3, 3}, Case{5, 5}, Case{0, 0}, Case{0xFFFFFFFFu, 5}}) {
    CsdReadLog r;
    Read(r, w.File({}, c.declared));
    ASSERT_TRUE(r.ok) << c.declared;
    EXPECT_EQ(r.doc.csdLocations.size(), c.read) << c.declared;
    EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{int32_t(c.read)});
  }
  // A file that holds only 2 of 3 declared locations yields 2 and succeeds.
  CCsdWriter two;
  for (int i = 0; i < 2; ++i) two.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {{18000, 0, Ramp(3)}});
  CsdReadLog r;
  Read(r, two.File({}, 3));
  // Running out of bytes at a record boundary ends the read normally.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.doc.csdLocations.size(), 2u);
}

TEST(CsdReader, MarkerEntriesCarryNothing) {
  // Markers are checked with both the minimum 53-byte record and a longer 60-byte one.
  for (uint32_t recordSize : {53u, 60u}) {
    CCsdWriter w(recordSize);
    w.Location(CCsdWriter::PixelSegment(0, 0, 5, 5), {{18000, 0, Ramp(2)}});
    std::array<uint8_t, 24> trailer;
    trailer.fill(0xAB);  // would be read as a location if not skipped
    w.Marker(CCsdWriter::PixelSegment(7, 7, 7, 7), trailer);
    w.Location(CCsdWriter::PixelSegment(5, 5, 9, 9), {{18020, 0, Ramp(3)}});
    CsdReadLog r;
    Read(r, w.File());
    ASSERT_TRUE(r.ok) << recordSize;
    ASSERT_EQ(r.doc.csdLocations.size(), 2u) << recordSize;
    // The marker is neither stored nor counted, so the third entry becomes the second location.
    EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{2});
    EXPECT_EQ(r.doc.csdLocations[1].block.startX, 5);
    ASSERT_EQ(r.doc.csdLocations[1].samples.size(), 1u);
    EXPECT_EQ(r.doc.csdLocations[1].samples[0].frequencyMHz, 901.0);
    EXPECT_EQ(r.doc.csdLocations[1].samples[0].sampleCount, 3);
  }
}

TEST(CsdReader, LongerRecordsUseTheirFirst53Bytes) {
  CCsdWriter w(60);
  w.Location(CCsdWriter::GpsSegment(45.1, -75.2, 45.2, -75.3), {{18000, 0, Ramp(5)}});
  w.Location(CCsdWriter::GpsSegment(45.2, -75.3, 45.3, -75.4), {});
  std::vector<uint8_t> file = w.File();
  // The 7 bytes after each block are not part of it.
  file[25 + 8 + 53] = 0x77;
  CsdReadLog r;
  Read(r, file);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.csdLocations.size(), 2u);
  EXPECT_EQ(r.doc.csdLocations[0].block.startLat, 45.1);
  EXPECT_EQ(r.doc.csdLocations[0].block.endLon, -75.3);
  // Five samples make a single block, and the empty second location is still read.
  EXPECT_EQ(r.doc.csdLocations[0].samples.size(), 1u);
  EXPECT_EQ(r.doc.csdLocations[1].block.startLat, 45.2);
}

TEST(CsdReader, HeaderChecks) {
  CCsdWriter w;
  w.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {{18000, 0, Ramp(2)}});
  struct Case {
    const char* what;
    CsdHeader header;
    bool ok;
  };
  // Versions 0 to 2 pass with either accepted magic value, while 3 and 255 do not. A data offset
  // beyond 25 is followed rather than rejected.
  const std::vector<Case> cases = {
      {"magic CSD space", {0, 0x43534420, 0, 0, 2, 0, 25}, true},
      {"magic CSD star", {0, 0x4353442A, 0, 0, 0, 0, 25}, true},
      {"version 1", {0, 0x43534420, 0, 0, 1, 0, 25}, true},
      {"version 3", {0, 0x43534420, 0, 0, 3, 0, 25}, false},
      {"version 255", {0, 0x43534420, 0, 0, 255, 0, 25}, false},
      {"other magic", {0, 0x43534421, 0, 0, 2, 0, 25}, false},
      {"magic byte-swapped", {0, 0x20445343, 0, 0, 2, 0, 25}, false},
      {"data section further on", {0, 0x43534420, 0, 0, 2, 0, 100}, true},
  };
  for (const auto& c : cases) {
    CsdReadLog r;
    Read(r, w.File(c.header));
    EXPECT_EQ(r.ok, c.ok) << c.what;
    if (c.ok) {
      EXPECT_TRUE(r.feedback.messages.empty()) << c.what;
      EXPECT_EQ(r.doc.csdLocations.size(), 1u) << c.what;
    } else {
      // A rejection raises exactly one Invalid File error and adds neither locations nor a count.
      ASSERT_EQ(r.feedback.messages.size(), 1u) << c.what;
      EXPECT_EQ(r.feedback.messages[0].text, kUnsupported);
      EXPECT_EQ(r.feedback.messages[0].title, "Invalid File");
      EXPECT_EQ(r.feedback.messages[0].icon, MsgIcon::Error);
      EXPECT_TRUE(r.doc.csdLocations.empty()) << c.what;
      EXPECT_TRUE(r.doc.readingsPerFile.empty()) << c.what;
    }
  }
}

TEST(CsdReader, ShortHeadersFailWithoutAMessage) {
  CCsdWriter w;
  w.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {});
  const std::vector<uint8_t> full = w.File();
  // Each of these lengths stops before the first record at byte 33, and such a file fails silently
  // with no count recorded.
  for (size_t length : {size_t(0), size_t(24), size_t(25), size_t(29), size_t(32)}) {
    CsdReadLog r;
    Read(r, std::vector<uint8_t>(full.begin(), full.begin() + long(length)));
    EXPECT_FALSE(r.ok) << length;
    EXPECT_TRUE(r.feedback.messages.empty()) << length;
    EXPECT_TRUE(r.doc.readingsPerFile.empty()) << length;
  }
  // A data offset past the end of the file.
  std::vector<uint8_t> far = full;
  // Byte 21 holds the 32-bit data offset. Pointing it past the end fails without a message.
  le::PutU32(&far[21], 0x7FFFFFF0);
  CsdReadLog r;
  Read(r, far);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.feedback.messages.empty());
}

TEST(CsdReader, RecordSizesOutsideTheFormatAreRejected) {
  // Sizes below the 53-byte block, or above 2^20, are rejected with the unsupported-filetype
  // message.
  for (uint32_t recordSize : {0u, 52u, (1u << 20) + 1, 0xFFFFFFFFu}) {
    CCsdWriter w(recordSize < 53 ? 53 : 53);
    w.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {});
    std::vector<uint8_t> file = w.File();
    le::PutU32(&file[25], recordSize);
    CsdReadLog r;
    Read(r, file);
    EXPECT_FALSE(r.ok) << recordSize;
    EXPECT_EQ(r.feedback.Texts(), std::vector<std::string>{kUnsupported}) << recordSize;
  }
  // Large but possible: the record simply ends with the file.
  CCsdWriter w;
  w.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {});
  std::vector<uint8_t> file = w.File();
  // Exactly 2^20 is accepted. The single record is cut short by the end of the file, so nothing is
  // stored and a count of 0 is appended.
  le::PutU32(&file[25], 1u << 20);
  CsdReadLog r;
  Read(r, file);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.doc.csdLocations.empty());
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{0});
}

TEST(CsdReader, NonGpsLocationsAndTheMapKind) {
  CCsdWriter w;
  w.Location(CCsdWriter::GpsSegment(45, -75, 45.001, -75), {{18000, 0, Ramp(2)}});
  w.Location(CCsdWriter::PixelSegment(1, 2, 3, 4), {{18000, 0, Ramp(2)}});
  w.Location(CCsdWriter::GpsSegment(45.001, -75, 45.002, -75), {{18000, 0, Ramp(2)}});
  // Without a map or on a floor plan pixel positions are fine.
  for (int32_t mapKind : {kMapNone, kMapFloorPlan}) {
    CsdReadLog r;
    r.doc.mapKind = mapKind;
    Read(r, w.File());
    EXPECT_TRUE(r.ok) << mapKind;
    EXPECT_EQ(r.doc.csdLocations.size(), 3u) << mapKind;
  }
  // On a geo-referenced map the first pixel location ends the read with a message;
  // the locations before it stay and no count is recorded.
  CsdReadLog r;
  r.doc.mapKind = kMapGeo;
  r.doc.readingsPerFile = {4};
  Read(r, w.File());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.feedback.Texts(), std::vector<std::string>{kPath + ": non GPS-projected CSD File."});
  EXPECT_EQ(r.feedback.messages[0].title, "Invalid File");
  EXPECT_EQ(r.feedback.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(r.doc.csdLocations.size(), 1u);
  EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{4});
}

TEST(CsdReader, AFileEndingInsideARecordKeepsWhatWasRead) {
  CCsdWriter w;
  w.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {{18000, 0, Ramp(3)}});
  w.Location(CCsdWriter::PixelSegment(1, 1, 2, 2), {{18000, 0, Ramp(130)}, {18020, 0, Ramp(3)}});
  const std::vector<uint8_t> full = w.File();
  // The second record starts after the 25-byte header, the 8 following bytes, the 53-byte first
  // block, its 10-byte channel header and 3 two-byte samples.
  const size_t secondStart = 25 + 8 + 53 + 10 + 6;
  struct Case {
    const char* what;
    size_t length;
    size_t locations;
    size_t blocksOfSecond;
  };
  // A location is kept once its block is whole, and a sample block only once all its samples are
  // read. Cutting 256 + 2 bytes into the second location's first channel keeps its two full
  // 64-sample blocks (128 samples at 2 bytes each) and drops the partial two-sample one.
  const std::vector<Case> cases = {
      {"inside the second block", secondStart + 20, 1, 0},
      {"inside the channel header", secondStart + 53 + 4, 2, 0},
      {"inside the first sample block", secondStart + 53 + 10 + 100, 2, 0},
      {"inside the remainder", secondStart + 53 + 10 + 256 + 2, 2, 2},
      {"inside the second channel", full.size() - 2, 2, 3},
      {"complete", full.size(), 2, 4},
  };
  for (const auto& c : cases) {
    CsdReadLog r;
    Read(r, std::vector<uint8_t>(full.begin(), full.begin() + long(c.length)));
    ASSERT_TRUE(r.ok) << c.what;
    ASSERT_EQ(r.doc.csdLocations.size(), c.locations) << c.what;
    // The read succeeds and the count equals the locations kept, whether or not the file was cut.
    EXPECT_EQ(r.doc.readingsPerFile, std::vector<int32_t>{int32_t(c.locations)}) << c.what;
    if (c.locations == 2) {
      EXPECT_EQ(r.doc.csdLocations[1].samples.size(), c.blocksOfSecond) << c.what;
    }
  }
}

TEST(CsdReader, HugeCountsReadOnlyWhatIsThere) {
  CCsdWriter w;
  // A channel announcing 2^31 - 1 samples with three present, in a location with
  // 65535 channels, in a file announcing 2^32 - 1 locations.
  LOCATIONBLOCK b = CCsdWriter::PixelSegment(0, 0, 1, 1);
  b.channelCount = 0xFFFF;
  // LocationAsIs keeps the 0xFFFF channel count. The fourth value declares 0x7FFFFFFF samples
  // while only three follow.
  w.LocationAsIs(b, {{18000, 0, Ramp(3), 0x7FFFFFFF}});
  CsdReadLog r;
  Read(r, w.File({}, 0xFFFFFFFFu));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.doc.csdLocations.size(), 1u);
  // The location survives with no samples, because three samples are fewer than the first
  // 64-sample block needs.
  EXPECT_TRUE(r.doc.csdLocations[0].samples.empty());
  // Negative counts read no samples.
  CCsdWriter n;
  // The first channel declares −130 samples and gives no block. The next channel's one sample is
  // still read correctly, so the negative count takes up no sample bytes.
  n.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {{18000, 0, {}, -130}, {18000, 0, Ramp(1)}});
  CsdReadLog rn;
  Read(rn, n.File());
  ASSERT_TRUE(rn.ok);
  ASSERT_EQ(rn.doc.csdLocations.size(), 1u);
  EXPECT_EQ(rn.doc.csdLocations[0].samples.size(), 1u);
}

TEST(CsdReader, TimeTextIsTheLocalTimeText) {
  CCsdWriter w;
  const int64_t created = 1150366147;  // mid-June 2006
  CsdReadLog r;
  Read(r, w.File({0, 0x43534420, 0, 0, 2, created, 25}));
  ASSERT_TRUE(r.ok);
  std::time_t t = std::time_t(created);
  std::tm tm{};
  ASSERT_TRUE(localtime_r(&t, &tm));
  char expected[64];
  // The expected text is the asctime-style local time: 24 characters plus a trailing newline.
  std::strftime(expected, sizeof expected, "%a %b %e %H:%M:%S %Y\n", &tm);
  EXPECT_EQ(r.doc.fileTimeText, expected);
  EXPECT_EQ(r.doc.fileTimeText.size(), 25u);
  // A time with no calendar date gives no text rather than failing the read.
  CsdReadLog far;
  Read(far, w.File({0, 0x43534420, 0, 0, 2, INT64_MAX, 25}));
  EXPECT_TRUE(far.ok);
  EXPECT_EQ(far.doc.fileTimeText, "");
}

TEST(CsdReader, AppendsAfterEarlierFiles) {
  CCsdWriter w;
  w.Location(CCsdWriter::PixelSegment(0, 0, 1, 1), {});
  CsdReadLog r;
  Read(r, w.File());
  // The same log reads a second file, so its location follows the first file's and a second count
  // of 1 is appended.
  Read(r, w.File());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.doc.csdLocations.size(), 2u);
  EXPECT_EQ(r.doc.readingsPerFile, (std::vector<int32_t>{1, 1}));
}
