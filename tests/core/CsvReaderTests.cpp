// The delimited text reader: the layouts, delimiters, decimal marks and units it
// detects, and what it does with rows and files it cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "readers/CsvReader.h"
#include "readers/LogReaders.h"
#include "support/RecordingFeedback.h"
#include "tools/CsvWriter.h"
#include "tools/DriveSimulator.h"
#include "tools/KlfWriter.h"

namespace {

// One reading a case expects. The channel defaults to 0 and the samples to 1, which are what a
// reading carries when its file has no channel or samples column.
struct ExpectedReading {
  double frequencyMHz;
  int rssi;
  int channel = 0;
  int samples = 1;
};

// A point a case expects. The date and time fields are all zero for points from files without a
// time column.
struct ExpectedPoint {
  double latitude;
  double longitude;
  int year, month, day, hour, minute, second;
  std::vector<ExpectedReading> readings;
};

// One readable file: its text, the options passed with it (empty where detection must find
// everything), and the points expected in order.
struct FormatCase {
  const char* name;
  std::string text;
  CCsvOptions options;
  std::vector<ExpectedPoint> points;
};

// Wraps the text in an in-memory file so ReadCsvPoints reads it as it would a file on disk. When
// it returns false, result.refusal holds the reason that the assertions print.
bool ReadText(const std::string& text, const CCsvOptions& options, CCsvReadResult& result) {
  CBinaryFile file;
  file.OpenMemory(std::vector<uint8_t>(text.begin(), text.end()));
  return ReadCsvPoints(file, options, result);
}

// Parses a column specification. If parsing fails, the current test fails through EXPECT_TRUE, but
// the options are still returned so the remaining cases run.
CCsvOptions Columns(const std::string& columns) {
  CCsvOptions o;
  std::string error;
  EXPECT_TRUE(ParseCsvColumns(columns, o, error)) << error;
  return o;
}

// Options with only the level unit fixed; the layout, delimiter and decimal mark are left to
// detection.
CCsvOptions LevelIn(CsvLevelUnit unit) {
  CCsvOptions o;
  o.levelUnit = unit;
  return o;
}

// Two points of one drive, the second with two carriers.
const std::vector<ExpectedPoint> kTwoPoints = {
    {45.4012, -75.7011, 2024, 5, 1, 10, 20, 30, {{851.025, -85, 12, 3}}},
    {45.4013, -75.7012, 2024, 5, 1, 10, 20, 31, {{851.025, -86, 12, 2}, {851.05, -90, 13, 1}}},
};

std::vector<FormatCase> FormatCases() {
  // For files without channel or samples columns: every reading's channel becomes 0 and its
  // samples 1, so the 12, 13, 3 and 2 of kTwoPoints are not expected.
  auto plain = [](std::vector<ExpectedPoint> pts) {
    for (auto& p : pts)
      for (auto& r : p.readings) r.channel = 0, r.samples = 1;
    return pts;
  };
  // For files without a time column: the whole date and time of every point becomes 0.
  auto untimed = [](std::vector<ExpectedPoint> pts) {
    for (auto& p : pts) p.year = p.month = p.day = p.hour = p.minute = p.second = 0;
    return pts;
  };
  // Every case describes the same two points. The Unix second 1714558830 and the local time
  // 12:20:30+02:00 both stand for 2024-05-01 10:20:30 UTC. The Hz value 851025000 and the kHz
  // value 851025 both read as 851.025 MHz. In the dBµV file the expected levels are each value
  // less 107, so 22 becomes -85. An empty samples cell reads as 1. In wide files an empty cell
  // adds no reading for that carrier, and a header without a channel gives channel 0.
  return {
      {"long, comma, ISO times, MHz, channel and samples",
       "lat,lon,time,freq,level,channel,samples\n"
       "45.4012,-75.7011,2024-05-01T10:20:30Z,851.025,-85,12,3\n"
       "45.4013,-75.7012,2024-05-01T10:20:31Z,851.025,-86,12,2\n"
       "45.4013,-75.7012,2024-05-01T10:20:31Z,851.05,-90,13,\n",
       {}, kTwoPoints},
      {"long, semicolon, decimal comma, offset time, synonyms",
       "Latitude;Longitude;Timestamp;Frequency;RSSI;CH;Count\n"
       "45,4012;-75,7011;2024-05-01 12:20:30+02:00;851,025;-85;12;3\n"
       "45,4013;-75,7012;2024-05-01 12:20:31+02:00;851,025;-86;12;2\n"
       "45,4013;-75,7012;2024-05-01 12:20:31+02:00;851,05;-90;13;1\n",
       {}, kTwoPoints},
      {"long, tab, Unix seconds, Hz from the header",
       "lat\tlng\tdatetime\tfreq_hz\tdbm\n"
       "45.4012\t-75.7011\t1714558830\t851025000\t-85\n"
       "45.4013\t-75.7012\t1714558831\t851025000\t-86\n"
       "45.4013\t-75.7012\t1714558831\t851050000\t-90\n",
       {}, plain(kTwoPoints)},
      {"long, '|', quoted, BOM, CR LF, comments and blank lines, kHz by magnitude, dBuV header",
       "\xEF\xBB\xBF# exported by a receiver\r\n"
       "\"lat\"|\"long\"|\"time\"|\"frequency\"|\"level (dB\xC2\xB5V)\"\r\n"
       "\r\n"
       "\"45.4012\"|-75.7011|2024-05-01T10:20:30.250Z|851025|22\r\n"
       "# a comment between rows\r\n"
       "45.4013|\"-75.7012\"|2024-05-01T10:20:31Z|851025|21\r\n"
       "45.4013|-75.7012|2024-05-01T10:20:31Z|851050|17\r\n",
       {}, plain(kTwoPoints)},
      {"wide, comma, channel and unit in the headers, an empty cell",
       "lat,lon,time,CH12 851.0250,851.0500 MHz\n"
       "45.4012,-75.7011,2024-05-01T10:20:30Z,-85,\n"
       "45.4013,-75.7012,2024-05-01T10:20:31Z,-86,-90\n",
       {},
       {{45.4012, -75.7011, 2024, 5, 1, 10, 20, 30, {{851.025, -85, 12, 1}}},
        {45.4013, -75.7012, 2024, 5, 1, 10, 20, 31, {{851.025, -86, 12, 1}, {851.05, -90, 0, 1}}}}},
      {"wide, semicolon, decimal comma, kHz headers, no time",
       "latitude;longitude;851025 kHz;851050 kHz\n"
       "45,4012;-75,7011;-85;\n"
       "45,4013;-75,7012;-86;-90\n",
       {}, untimed(plain(kTwoPoints))},
      {"explicit columns by name and number, level unit given",
       "y,x,when,f,s,extra\n"
       "45.4012,-75.7011,1714558830,851.025,22,a\n"
       "45.4013,-75.7012,1714558831,851.025,21,b\n"
       "45.4013,-75.7012,1714558831,851.05,17,c\n",
       [] {
         // The columns are picked by header name (y), by 1-based position (2 is the second column,
         // x), and by a name that differs from the header only in case (F for f). The extra column
         // is ignored.
         CCsvOptions o = Columns("lat=y,lon=2,time=when,freq=F,level=s");
         // With the unit given, the s values 22, 21 and 17 read as -85, -86 and -90 dBm.
         o.levelUnit = CsvLevelUnit::Dbuv;
         return o;
       }(),
       plain(kTwoPoints)},
      {"a level unit given overrides the header",
       "lat,lon,freq,level_dbm\n45.4012,-75.7011,851.025,22\n", LevelIn(CsvLevelUnit::Dbuv),
       {{45.4012, -75.7011, 0, 0, 0, 0, 0, 0, {{851.025, -85}}}}},
      {"rows of one position without times form one point until it moves",
       "lat,lon,freq,level\n1,2,851.025,-85\n1,2,851.05,-86\n1,3,851.025,-87\n",
       {},
       {{1, 2, 0, 0, 0, 0, 0, 0, {{851.025, -85}, {851.05, -86}}}, {1, 3, 0, 0, 0, 0, 0, 0, {{851.025, -87}}}}},
  };
}

// Every case must be read whole, with no skipped rows, into exactly the expected points.
TEST(CsvReader, ReadsEveryLayoutDelimiterDecimalMarkAndUnit) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    CCsvReadResult result;
    // ASSERT_TRUE inside the loop ends the whole test at the first refused case, with the refusal
    // as the message.
    ASSERT_TRUE(ReadText(c.text, c.options, result)) << result.refusal;
    EXPECT_EQ(result.rowsSkipped, 0u);
    ASSERT_EQ(result.points.size(), c.points.size());
    for (size_t p = 0; p < c.points.size(); ++p) {
      const ExpectedPoint& e = c.points[p];
      const CDataPoint& got = result.points[p];
      const POINTBLOCK& b = got.block;
      EXPECT_DOUBLE_EQ(b.latitude, e.latitude);
      EXPECT_DOUBLE_EQ(b.longitude, e.longitude);
      EXPECT_EQ(b.year, e.year);
      EXPECT_EQ(b.month, e.month);
      EXPECT_EQ(b.day, e.day);
      EXPECT_EQ(b.hour, e.hour);
      EXPECT_EQ(b.minute, e.minute);
      EXPECT_EQ(b.second, e.second);
      // The test expects fixKind 3 on every point the text reader makes, in every layout.
      EXPECT_EQ(b.fixKind, 3);
      // The count in the point block must match the readings actually attached to the point.
      EXPECT_EQ(b.readingTotal, got.readings.size());
      ASSERT_EQ(got.readings.size(), e.readings.size()) << "point " << p;
      for (size_t r = 0; r < e.readings.size(); ++r) {
        // Frequencies pass through unit scaling and decimal-comma parsing, so they are compared
        // within 1e-9 MHz rather than exactly.
        EXPECT_NEAR(got.readings[r].frequencyMHz, e.readings[r].frequencyMHz, 1e-9);
        EXPECT_EQ(got.readings[r].rssi, e.readings[r].rssi);
        EXPECT_EQ(got.readings[r].channelNumber, e.readings[r].channel);
        EXPECT_EQ(got.readings[r].sampleCount, e.readings[r].samples);
      }
    }
  }
}

// One file the reader either refuses or reads while skipping rows.
struct BadCase {
  const char* name;
  std::string text;
  // True when ReadCsvFile is expected to return false and report the file as invalid.
  bool refused;
  // Refused: part of the message; read: the message's list of skipped lines.
  std::string message;
  // For read files, how many rows the message's opening sentence reports as skipped.
  size_t skipped = 0;
};

// A row whose level cell is 3 << 20 = 3145728 nines long. It must be skipped as too long, and the
// good row after it must still be read.
std::string LongLine() { return "1,2,851.025," + std::string(3 << 20, '9') + "\n"; }

std::vector<BadCase> BadCases() {
  const std::string header = "lat,lon,freq,level\n";
  const std::string good = "45,-75,851.025,-85\n";
  return {
      {"a missing field", header + good + "45,-75,851.025\n", false, "\nline 3: missing field (level)", 1},
      {"text in a number", header + good + "45,-75,abc,-85\n", false, "\nline 3: text in a number (frequency)", 1},
      {"latitude outside 90", header + good + "90.5,-75,851.025,-85\n", false,
       "\nline 3: latitude outside \xC2\xB1" "90", 1},
      {"longitude outside 180", header + good + "45,-180.01,851.025,-85\n", false,
       "\nline 3: longitude outside \xC2\xB1" "180", 1},
      {"frequency of 0", header + good + "45,-75,0,-85\n", false, "\nline 3: frequency not above 0", 1},
      {"level below -200 dBm", header + good + "45,-75,851.025,-200.5\n", false,
       "\nline 3: level outside -200 \xE2\x80\xA6 +50 dBm", 1},
      {"level above +50 dBm", header + good + "45,-75,851.025,51\n", false,
       "\nline 3: level outside -200 \xE2\x80\xA6 +50 dBm", 1},
      {"an unclosed quote", header + good + "45,\"-75,851.025,-85\n", false, "\nline 3: quote not closed", 1},
      {"a line of three megabytes", header + good + LongLine() + good, false, "\nline 3: line too long", 1},
      {"seven bad rows list the first five",
       header + good + "x,1,1,1\n" + "1,x,1,1\n" + "1,1,x,1\n" + "1,1,1,x\n" + "100,1,1,1\n" + "1,200,1,1\n" +
           "1,1,-1,1\n",
       false,
       "; the first:\nline 3: text in a number (latitude)\nline 4: text in a number (longitude)\n"
       "line 5: text in a number (frequency)\nline 6: text in a number (level)\nline 7: latitude outside \xC2\xB1"
       "90",
       7},
      {"an empty file", "", true, "it has no header row."},
      {"only comments", "# nothing\n\n# here\n", true, "it has no header row."},
      {"a first row of numbers", "45,-75,851.025,-85\n46,-75,851.025,-85\n", true, "it has no header row"},
      {"no position columns", "a,b,freq,level\n1,2,851.025,-85\n", true,
       "no latitude and longitude columns were found in its header."},
      {"no level column", "lat,lon,freq\n1,2,851.025\n", true, "no level column was found in its header."},
      {"neither frequencies nor carriers", "lat,lon,speed\n1,2,3\n", true, "no frequency and level columns"},
      {"two latitude columns", "lat,latitude,lon,freq,level\n1,1,2,851.025,-85\n", true,
       "the columns \"lat\" and \"latitude\" could both be the latitude."},
      {"no usable row", header + "1,2,x,-85\n100,2,851.025,-85\n", true,
       "none of its rows could be read.\nline 2: text in a number (frequency)\nline 3: latitude outside"},
  };
}

// Each case is read into a document that already holds two points from earlier files. Exactly one
// message is expected, whichever way the file ends.
TEST(CsvReader, SkipsAndCountsBadRowsAndRefusesUnreadableFiles) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    CBinaryFile file;
    file.OpenMemory(std::vector<uint8_t>(c.text.begin(), c.text.end()));
    CTesselData doc;
    doc.currentFilePath = "/logs/drive.csv";
    doc.gpsPoints.resize(2);  // what earlier files gave
    CRecordingFeedback feedback;
    // Default options, so detection alone settles the layout of each bad file.
    const bool ok = ReadCsvFile(doc, file, feedback, CCsvOptions{});
    ASSERT_EQ(ok, !c.refused);
    ASSERT_EQ(feedback.messages.size(), 1u);
    const CMessage& m = feedback.messages[0];
    if (c.refused) {
      EXPECT_EQ(m.title, "Invalid File");
      EXPECT_EQ(m.icon, MsgIcon::Error);
      // rfind(x, 0) == 0 checks that the text starts with x, here the refusal sentence for this
      // path with an empty reason.
      EXPECT_EQ(m.text.rfind(CsvRefusedText("/logs/drive.csv", ""), 0), 0u) << m.text;
      EXPECT_NE(m.text.find(c.message), std::string::npos) << m.text;
      // A refused file leaves the document as it was: still two points and no per-file reading
      // count.
      EXPECT_EQ(doc.gpsPoints.size(), 2u);
      EXPECT_TRUE(doc.readingsPerFile.empty());
    } else {
      EXPECT_EQ(m.title, kCsvTitle);
      EXPECT_EQ(m.icon, MsgIcon::Information);
      // The expected opening sentence switches between singular and plural. For example, 7 skipped
      // gives "7 rows of ... could not be read and were skipped".
      const std::string start = std::to_string(c.skipped) + (c.skipped == 1 ? " row" : " rows") +
                                " of \"/logs/drive.csv\" could not be read and " + (c.skipped == 1 ? "was" : "were") +
                                " skipped";
      EXPECT_EQ(m.text.rfind(start, 0), 0u) << m.text;
      EXPECT_NE(m.text.find(c.message), std::string::npos) << m.text;
      // The good row added at least one point to the two earlier ones.
      EXPECT_GE(doc.gpsPoints.size(), 3u);
      ASSERT_EQ(doc.readingsPerFile.size(), 1u);
      // The per-file count is the number of points this file added: all points less the two from
      // earlier files.
      EXPECT_EQ(size_t(doc.readingsPerFile[0]), doc.gpsPoints.size() - 2);
    }
  }
}

// A KLF drive's finished points written as text read back as the same points; the wide
// file equals the long file without its samples column.
TEST(CsvReader, TheTextOfAKlfDriveReadsBackAsItsPoints) {
  // Builds a simulated drive in memory and reads it back as a KLF log, giving realistic points to
  // write as text.
  CKlfWriter w;
  SimulateKlfDrive(TownDrive(45.0, -75.0, 120), w);
  CTesselData klf;
  CBinaryFile log;
  log.OpenMemory(w.PlainFile());
  CSilentFeedback quiet;
  ASSERT_TRUE(ReadKlfFile(klf, log, quiet));
  ASSERT_GT(klf.gpsPoints.size(), 50u);
  // Checks that at least one reading lies above 250000 MHz, so the frequency branch compared below
  // is exercised.
  bool receiverB = false;
  for (const auto& p : klf.gpsPoints)
    for (const auto& r : p.readings) receiverB = receiverB || r.frequencyMHz > 250000;
  EXPECT_TRUE(receiverB);

  // A point whose readings were all dropped has no row in a long file.
  std::vector<CDataPoint> kept;
  // Only points that still have readings are expected back, since a long file writes one row per
  // reading.
  for (const auto& p : klf.gpsPoints)
    if (!p.readings.empty()) kept.push_back(p);
  CCsvStyle longStyle;
  CCsvReadResult asLong;
  // Written in the default style and read with default options, so detection must recognise the
  // writer's own headers.
  ASSERT_TRUE(ReadText(WriteCsvText(klf.gpsPoints, longStyle), {}, asLong)) << asLong.refusal;
  ASSERT_EQ(asLong.points.size(), kept.size());
  for (size_t p = 0; p < kept.size(); ++p) {
    const CDataPoint& k = kept[p];
    const CDataPoint& c = asLong.points[p];
    EXPECT_EQ(c.block.latitude, k.block.latitude);
    EXPECT_EQ(c.block.longitude, k.block.longitude);
    // Only the second of the day and the day are compared; the year and month are not checked
    // here.
    EXPECT_EQ(c.block.hour * 3600 + c.block.minute * 60 + c.block.second,
              k.block.hour * 3600 + k.block.minute * 60 + k.block.second);
    EXPECT_EQ(c.block.day, k.block.day);
    ASSERT_EQ(c.readings.size(), k.readings.size());
    for (size_t r = 0; r < k.readings.size(); ++r) {
      const double f = k.readings[r].frequencyMHz;
      // A frequency above 250000 MHz is expected back lowered by 250000; every other frequency is
      // expected unchanged.
      EXPECT_EQ(c.readings[r].frequencyMHz, f > 250000 ? f - 250000 : f);
      EXPECT_EQ(c.readings[r].rssi, k.readings[r].rssi);
      EXPECT_EQ(c.readings[r].sampleCount, k.readings[r].sampleCount);
      EXPECT_EQ(c.readings[r].channelNumber, k.readings[r].channelNumber);
    }
  }

  // A wide file has no samples column, so it is compared with a long file written without samples
  // rather than with the KLF points.
  CCsvStyle wide;
  wide.wide = true;
  CCsvStyle noSamples;
  noSamples.samples = false;
  CCsvReadResult asWide, withoutSamples;
  ASSERT_TRUE(ReadText(WriteCsvText(klf.gpsPoints, wide), {}, asWide)) << asWide.refusal;
  ASSERT_TRUE(ReadText(WriteCsvText(klf.gpsPoints, noSamples), {}, withoutSamples));
  ASSERT_EQ(asWide.points.size(), withoutSamples.points.size());
  // Takes the readings by value and sorts a copy by frequency, because the wide file need not list
  // carriers in the long file's order.
  auto sorted = [](std::vector<CDssData> readings) {
    std::sort(readings.begin(), readings.end(),
              [](const CDssData& a, const CDssData& b) { return a.frequencyMHz < b.frequencyMHz; });
    return readings;
  };
  for (size_t p = 0; p < asWide.points.size(); ++p) {
    EXPECT_EQ(asWide.points[p].block, withoutSamples.points[p].block);
    const auto a = sorted(asWide.points[p].readings), b = sorted(withoutSamples.points[p].readings);
    ASSERT_EQ(a.size(), b.size());
    for (size_t r = 0; r < a.size(); ++r) {
      EXPECT_EQ(a[r].frequencyMHz, b[r].frequencyMHz);
      EXPECT_EQ(a[r].rssi, b[r].rssi);
      // Neither file carries sample counts, so every reading comes back with 1.
      EXPECT_EQ(a[r].sampleCount, 1);
      EXPECT_EQ(b[r].sampleCount, 1);
    }
  }
}

// None of these headers is recognised, so detection reports the layout as unusable and unclear. It
// still keeps the header cells, their key joined with '|', and preview rows as raw text, so the
// columns can be assigned by hand.
TEST(CsvReader, DetectionNamesWhatItCouldNotSettleAndExplicitColumnsSettleIt) {
  const std::string head = "when,y,x,f,s\n1714558830,45,-75,851.025,-85\n";
  CCsvLayout layout = DetectCsvLayout(head, {});
  EXPECT_FALSE(layout.Usable());
  EXPECT_TRUE(layout.unclear);
  EXPECT_EQ(layout.header, (std::vector<std::string>{"when", "y", "x", "f", "s"}));
  EXPECT_EQ(CsvHeaderKey(layout), "when|y|x|f|s");
  const auto preview = CsvPreviewRows(head, layout, 5);
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_EQ(preview[0][3], "851.025");

  // Mixes names with a 1-based position. The time=1 below resolves to column index 0, and
  // CsvColumnsText writes the specification back exactly as given.
  CCsvOptions o = Columns("lat=y,lon=x,freq=f,level=s,time=1");
  layout = DetectCsvLayout(head, o);
  EXPECT_TRUE(layout.Usable()) << layout.problem;
  EXPECT_EQ(layout.Column(CsvRole::Time), 0);
  EXPECT_EQ(CsvColumnsText(o), "lat=y,lon=x,freq=f,level=s,time=1");

  std::string error;
  CCsvOptions bad;
  // An unknown role and an entry without '=' are parse errors. A well-formed name that is missing
  // from the header is accepted by parsing but leaves the layout unusable.
  EXPECT_FALSE(ParseCsvColumns("height=3", bad, error));
  EXPECT_FALSE(ParseCsvColumns("lat", bad, error));
  EXPECT_FALSE(DetectCsvLayout(head, Columns("lat=nowhere")).Usable());
}

// Numbers take surrounding spaces and a leading '+'. They must use the given decimal mark, and
// they reject a thousands separator, nan, inf and empty text.
TEST(CsvReader, NumbersAndTimesNeedNoLocale) {
  double v = 0;
  EXPECT_TRUE(ParseCsvNumber(" +12.5 ", '.', v));
  EXPECT_EQ(v, 12.5);
  EXPECT_TRUE(ParseCsvNumber("-12,5", ',', v));
  EXPECT_EQ(v, -12.5);
  EXPECT_FALSE(ParseCsvNumber("12,5", '.', v));
  EXPECT_FALSE(ParseCsvNumber("1.234,5", ',', v));
  EXPECT_FALSE(ParseCsvNumber("nan", '.', v));
  EXPECT_FALSE(ParseCsvNumber("inf", '.', v));
  EXPECT_FALSE(ParseCsvNumber("", '.', v));
  // One day plus one second after the epoch: 86400 + 1 = 86401.
  EXPECT_TRUE(ParseCsvTime("1970-01-02T00:00:01Z", '.', v));
  EXPECT_EQ(v, 86401);
  // 2000-03-01 00:00 UTC is 951868800. Local 01:00 at -01:30 is 02:30 UTC, so 3600 + 5400 seconds
  // are added.
  EXPECT_TRUE(ParseCsvTime("2000-03-01 01:00:00-01:30", '.', v));
  EXPECT_EQ(v, 951868800 + 3600 + 5400);
  // A Unix time with a decimal comma keeps its fraction.
  EXPECT_TRUE(ParseCsvTime("1700000000,5", ',', v));
  EXPECT_EQ(v, 1700000000.5);
  // Month 13, free text and a negative number are all rejected as times.
  EXPECT_FALSE(ParseCsvTime("2024-13-01T00:00:00Z", '.', v));
  EXPECT_FALSE(ParseCsvTime("yesterday", '.', v));
  EXPECT_FALSE(ParseCsvTime("-5", '.', v));
}

}  // namespace
