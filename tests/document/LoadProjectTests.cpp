// The background load reading real survey logs: every reader in one project, per-file
// counts and time texts, unreadable and invalid files, and the CF-card repair.
#include <gtest/gtest.h>

#include <ctime>

#include "document/TesselDoc.h"
#include "readers/LogReaders.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/CsdWriter.h"
#include "tools/FileBytes.h"
#include "tools/KlfWriter.h"
#include "tools/TlfWriter.h"

namespace {

const KlfBandFields kBand{34000, 0, 6400, 0};
const TlfBandFields kTlfBand{0, 450, 1250, 125, 100, 400, 0};
// The creation stamp passed among the CSD file's header fields; CsdTime renders it for the
// expected time text.
constexpr int64_t kCsdCreated = 1150366147;

// A KLF log of GPS messages: 3 points, last message at 9:05:08.
std::vector<uint8_t> KlfLog() {
  CKlfWriter w;
  w.Identification().Band(1, kBand, kBand).ChannelList({34760, 34800}, {});
  // Four GPS messages at seconds 5 to 8, with latitude rising by 0.0001 each time; the first
  // point's latitude is 45 + 5 * 0.0001 = 45.0005.
  for (int s = 5; s <= 8; ++s) {
    KlfGpsMessage m;
    m.latitude = 45.0 + s * 0.0001;
    m.longitude = -75.0;
    m.year = 2006;
    m.month = 6;
    m.day = 15;
    m.hour = 9;
    m.minute = 5;
    m.second = s;
    w.GpsMessage(m).Scan(0, {-60, -70});
  }
  return w.PlainFile();
}

// A BOA log of fix records with a size header: 2 points, first fix at 10:00:00.
CKlfWriter BoaWriter() {
  CKlfWriter w;
  w.Band(2, kBand, kBand).ChannelList({}, {34760});
  // Three fixes at 10:00:00, :01 and :02, with latitude starting at 44.0; the time text uses the
  // first fix.
  for (int t = 0; t < 3; ++t) w.Fix({44.0 + t * 0.0001, -76.0, 2007, 2, 3, 10, 0, t}).Scan(1, {-80});
  // Returned as a writer so each test can choose the file layout or append raw bytes.
  return w;
}

// A TLF log: 4 points.
std::vector<uint8_t> TlfLog() {
  CTlfWriter w;
  w.Identification();
  // Five setups at seconds 0 to 4; the time text uses the last one, 8:07:04.
  for (int s = 0; s < 5; ++s) {
    TlfGpsHeader h;
    h.latitude = 51.5 + s * 0.0001;
    h.longitude = -0.1;
    h.year = 2008;
    h.month = 3;
    h.day = 9;
    h.hour = 8;
    h.minute = 7;
    h.second = s;
    w.Setup(h, {kTlfBand, kTlfBand, kTlfBand, kTlfBand}).Reading('c', 0, 300, 70);
  }
  return w.File();
}

// A CSD log of 2 locations.
std::vector<uint8_t> CsdLog() {
  CCsdWriter w;
  w.Location(CCsdWriter::GpsSegment(45, -75, 45.001, -75), {{18000, 0, {1, 2, 3}}});
  w.Location(CCsdWriter::GpsSegment(45.001, -75, 45.002, -75), {{18000, 0, {4, 5}}});
  return w.File({0, 0x43534420, 0, 0, 2, kCsdCreated, 25});
}

// Renders the creation stamp in local time in the std::ctime layout, trailing newline included, so
// the expected text matches in any time zone.
std::string CsdTime() {
  std::time_t t = kCsdCreated;
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &tm);
  return text;
}

class LoadRealLogs : public ::testing::Test {
 protected:
  CTempDir dir;
  CScriptedUi ui;
  CTesselDoc doc{ui};

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
  // Registers a file under its bare name, passing no isUsed argument.
  void Add(const std::string& path, int32_t type) { doc.dataFiles.emplace_back(PathFileName(path), path, type); }
  size_t EventIndex(const std::string& event) const {
    auto it = std::find(ui.events.begin(), ui.events.end(), event);
    // A missing event yields events.size(), which is past every real index.
    return size_t(it - ui.events.begin());
  }
};

}  // namespace

TEST_F(LoadRealLogs, ReadsEveryKindOfLogInOneProject) {
  Add(Write("drive.klf", KlfLog()), kFileKlf);
  Add(Write("drive.boa", BoaWriter().SizedFile()), kFileBoa);
  Add(Write("walk.tlf", TlfLog()), kFileTlf);
  Add(Write("floor.csd", CsdLog()), kFileCsd);
  // Placed as a GPS project: mixed placing would ask for the map this project lacks.
  doc.dataKind = kDataGps;

  // All four readers run in one load with no messages, and readingsPerFile gets one count per
  // file.
  EXPECT_EQ(doc.LoadProject(), 0);
  EXPECT_TRUE(ui.messages.empty()) << ui.MessageTexts().front();
  EXPECT_EQ(doc.readingsPerFile, (std::vector<int32_t>{3, 2, 4, 2}));
  // 9 = 3 KLF + 2 BOA + 4 TLF points; the CSD locations go to their own list.
  ASSERT_EQ(doc.gpsPoints.size(), 9u);
  ASSERT_EQ(doc.csdLocations.size(), 2u);
  // File order: the KLF points, then the BOA, then the TLF points.
  EXPECT_EQ(doc.gpsPoints[0].block.latitude, CKlfWriter::MessageCoordinate(45.0005));
  // Index 3 is the BOA's first fix, after the 3 KLF points, with latitude 44.0.
  EXPECT_EQ(doc.gpsPoints[3].block.latitude, 44.0);
  EXPECT_EQ(doc.gpsPoints[3].readings.at(0).frequencyMHz, 250869.0);
  // Index 5 = 3 + 2 is the first TLF point, with latitude 51.5.
  EXPECT_EQ(doc.gpsPoints[5].block.latitude, CTlfWriter::Coordinate(51.5));
  // The second CSD location carries two sample values, {4, 5}.
  EXPECT_EQ(doc.csdLocations[1].samples.at(0).sampleCount, 2);

  EXPECT_EQ(doc.dataFiles[0].timeText, "6/15/2006, 9:05:08");
  EXPECT_EQ(doc.dataFiles[1].timeText, "2/3/2007, 10:00:00");
  EXPECT_EQ(doc.dataFiles[2].timeText, "3/9/2008, 8:07:04");
  EXPECT_EQ(doc.dataFiles[3].timeText, CsdTime());
  for (const auto& f : doc.dataFiles) EXPECT_EQ(f.isUsed, 1);
  EXPECT_EQ(doc.needsReprocess, 0);
  // Four files share the range 0 to 30 at 30 / 4 = 7.5 per file, so the marks 7, 15 and 22 drop
  // the fraction; then 30, 70 and 100 follow.
  EXPECT_EQ(ui.panelProgress.positions, (std::vector<int>{0, 0, 7, 15, 22, 30, 70, 100}));
  EXPECT_FALSE(ui.panelProgress.visible);
  EXPECT_TRUE(ui.HasEvent("panel.RebuildTree"));

  // A second load starts from empty lists.
  EXPECT_EQ(doc.LoadProject(), 0);
  // The counts are the same, not doubled, because the reset clears the lists first.
  EXPECT_EQ(doc.gpsPoints.size(), 9u);
  EXPECT_EQ(doc.readingsPerFile, (std::vector<int32_t>{3, 2, 4, 2}));
}

TEST_F(LoadRealLogs, UntickedFilesAreSkippedAndMissingGpsLogsLeftOut) {
  const std::string missing = dir.File("gone.klf");
  Add(missing, kFileKlf);
  Add(Write("drive.klf", KlfLog()), kFileKlf);
  doc.dataFiles.back().isUsed = 0;
  Add(Write("walk.tlf", TlfLog()), kFileTlf);
  doc.dataKind = kDataGps;

  EXPECT_EQ(doc.LoadProject(), 0);
  // Only the missing KLF raises a message. The unused drive.klf is skipped silently, so its
  // timeText stays empty.
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"Could not open file \"" + missing + "\"."});
  EXPECT_EQ(ui.messages[0].title, "File Open Error");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(doc.dataFiles[0].isUsed, 0);
  EXPECT_EQ(doc.dataFiles[1].timeText, "");
  // Only walk.tlf's 4 points are counted.
  EXPECT_EQ(doc.readingsPerFile, std::vector<int32_t>{4});
  EXPECT_EQ(doc.gpsPoints.size(), 4u);
}

TEST_F(LoadRealLogs, AMissingTlfOrCsdLogEndsTheLoad) {
  for (int32_t type : {kFileTlf, kFileCsd}) {
    // A fresh UI and document for each type, so messages and file lists do not mix between runs.
    CScriptedUi local;
    CTesselDoc project(local);
    const std::string klf = Write("drive.klf", KlfLog());
    const std::string missing = dir.File(type == kFileTlf ? "gone.tlf" : "gone.csd");
    project.dataFiles = {CDataFile("drive", klf, kFileKlf), CDataFile("gone", missing, type),
                         CDataFile("walk", Write("walk.tlf", TlfLog()), kFileTlf)};
    EXPECT_EQ(project.LoadProject(), 1);
    EXPECT_EQ(local.MessageTexts(), std::vector<std::string>{"Could not open file \"" + missing + "\"."});
    EXPECT_EQ(project.dataFiles[1].isUsed, 0);
    // walk.tlf stays in use but is never read, because the load stops at the missing file.
    EXPECT_EQ(project.dataFiles[2].isUsed, 1);
    EXPECT_EQ(project.readingsPerFile, std::vector<int32_t>{3});  // records read so far stay
    EXPECT_EQ(project.gpsPoints.size(), 3u);
    EXPECT_EQ(local.panelProgress.positions.back(), 100);
    EXPECT_FALSE(local.panelProgress.visible);
    EXPECT_FALSE(local.HasEvent("panel.RebuildTree"));
  }
}

TEST_F(LoadRealLogs, RejectedFilesEndTheLoad) {
  struct Case {
    const char* what;
    std::string name;
    int32_t type;
    std::vector<uint8_t> bytes;
    int32_t mapKind;
    std::vector<std::string> readerMessages;  // with %s for the path
    std::string invalidText;
    std::vector<int32_t> readingsPerFile;
    size_t csdLocations;
  };
  // A BOA-built writer with two zero bytes appended, later written in the plain layout.
  CKlfWriter badKlf = BoaWriter();
  badKlf.RawBytes({0, 0});
  CTlfWriter noIdent;
  noIdent.Reading('c', 0, 300, 60);
  CCsdWriter pixels;
  // A GPS location followed by a pixel one. On a geo map the pixel location is refused, and the
  // one GPS location before it is kept.
  pixels.Location(CCsdWriter::GpsSegment(45, -75, 45.001, -75), {});
  pixels.Location(CCsdWriter::PixelSegment(1, 2, 3, 4), {});
  std::vector<uint8_t> badMagic = CsdLog();
  // Zeroing byte 4 makes the reader report an unsupported filetype.
  badMagic[4] = 0;
  const std::vector<Case> cases = {
      {"KLF with a zero-length block", "bad.klf", kFileKlf, badKlf.PlainFile(), kMapNone, {},
       "File is not a valid KLF or BOA file: \"%s\".", {3}, 0},
      {"TLF of reading records only", "bad.tlf", kFileTlf, noIdent.File(), kMapNone,
       {"This file is generated from an old-version tamrack data log software. Please update the software.",
        "This file has no information about the receivers. Please collect the data with Fast mode first."},
       "File is not a valid TLF file: \"%s\".", {}, 0},
      {"CSD of another product", "bad.csd", kFileCsd, badMagic, kMapNone,
       {"%s: Unsupported CSD Filetype. May be for a different product."}, "File is not a valid CSD file: \"%s\".",
       {3}, 0},
      {"CSD with map pixels on a geo-referenced map", "pixels.csd", kFileCsd, pixels.File(), kMapGeo,
       {"%s: non GPS-projected CSD File."}, "File is not a valid CSD file: \"%s\".", {3}, 1},
  };
  for (const auto& c : cases) {
    CScriptedUi local;
    CTesselDoc project(local);
    project.mapKind = c.mapKind;
    const std::string bad = Write(c.name, c.bytes);
    // Each case loads drive.klf, then the bad file, then walk.tlf; the load must stop at the bad
    // file.
    project.dataFiles = {CDataFile("drive", Write("drive.klf", KlfLog()), kFileKlf), CDataFile("bad", bad, c.type),
                         CDataFile("walk", Write("walk.tlf", TlfLog()), kFileTlf)};
    EXPECT_EQ(project.LoadProject(), 1) << c.what;

    std::vector<std::string> expected;
    // The reader's own messages come first, each with the path filled in, followed by the
    // invalid-file notice.
    for (const auto& m : c.readerMessages) expected.push_back(FormatText(m.c_str(), bad));
    expected.push_back(FormatText(c.invalidText.c_str(), bad));
    EXPECT_EQ(local.MessageTexts(), expected) << c.what;
    for (const auto& m : local.messages) {
      EXPECT_EQ(m.title, "Invalid File") << c.what;
      EXPECT_EQ(m.icon, MsgIcon::Error) << c.what;
    }
    EXPECT_EQ(project.dataFiles[1].isUsed, 0) << c.what;
    EXPECT_EQ(project.dataFiles[2].timeText, "") << c.what;  // never read
    // The earlier file's points stay, nothing of the rejected file is added.
    EXPECT_EQ(project.gpsPoints.size(), 3u) << c.what;
    // The expected per-file counts differ by case: {3} keeps drive.klf's count, while the TLF case
    // expects an empty list.
    EXPECT_EQ(project.readingsPerFile, c.readingsPerFile) << c.what;
    EXPECT_EQ(project.csdLocations.size(), c.csdLocations) << c.what;
    EXPECT_EQ(local.panelProgress.positions.back(), 100) << c.what;
    EXPECT_FALSE(local.panelProgress.visible) << c.what;
    EXPECT_FALSE(local.HasEvent("panel.RebuildTree")) << c.what;
  }
}

TEST_F(LoadRealLogs, TlfMessagesComeAfterTheProjectIsReset) {
  CTlfWriter noIdent;
  noIdent.Reading('c', 0, 300, 60);
  const std::string bad = Write("bad.tlf", noIdent.File());
  Add(bad, kFileTlf);
  // These flags are set so the test can show that the load clears them before the reader runs.
  doc.showRawReadings = doc.canSelectPoints = doc.hasResults = doc.resultsValid = 1;
  EXPECT_EQ(doc.LoadProject(), 1);
  const size_t collapse = EventIndex("panel.CollapseSections");
  const size_t update = EventIndex("UpdateAllViews");
  const size_t first = EventIndex(
      "message: Invalid File: This file is generated from an old-version tamrack data log software. Please "
      "update the software.");
  const size_t last = EventIndex("message: Invalid File: File is not a valid TLF file: \"" + bad + "\".");
  ASSERT_LT(last, ui.events.size());
  // The expected order is panel collapse, then redraw, then the reader's first message, then the
  // invalid-file notice.
  EXPECT_LT(collapse, update);
  EXPECT_LT(update, first);
  EXPECT_LT(first, last);
  // Both of the reader's messages offer OK and Cancel.
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(ui.messages[1].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(doc.showRawReadings, 0);
  EXPECT_EQ(doc.hasResults, 0);
}

TEST_F(LoadRealLogs, FalseSizeCfCardLogIsRepaired) {
  CKlfWriter w = BoaWriter();
  const std::vector<uint8_t> sized = w.SizedFile();
  // SizedFile(4096, 0xFF) gives the false-size card form of the same log; the repair must reduce
  // it to the bytes of sized.
  const std::string log = Write("card.klf", w.SizedFile(4096, 0xFF));
  Add(log, kFileKlf);
  const std::string copy = dir.File("real.klf");
  // Scripted answers: Yes to the repair question, then the path to save the real-size copy to.
  ui.answers.push_back(MsgAnswer::Yes);
  ui.saveFiles.push_back(ChoiceFor(copy));

  EXPECT_EQ(doc.LoadProject(), 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "card.klf is a CF card file with a false size. Change it to a real-size file?");
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(ReadFileBytes(copy), sized);
  // The project now points at the copy, and cfCardRealSize holds the copy's byte count.
  EXPECT_EQ(doc.dataFiles[0].filePath, copy);
  EXPECT_EQ(doc.cfCardFalseSize, 0);
  EXPECT_EQ(doc.cfCardRealSize, int32_t(sized.size()));

  // The repaired copy reads to the same points without the question.
  CScriptedUi again;
  CTesselDoc reread(again);
  reread.dataFiles = {CDataFile("real", copy, kFileKlf)};
  // Rereading the copy asks no question and gives the same points.
  EXPECT_EQ(reread.LoadProject(), 0);
  EXPECT_TRUE(again.messages.empty());
  ASSERT_EQ(reread.gpsPoints.size(), doc.gpsPoints.size());
  EXPECT_EQ(reread.gpsPoints[1].block, doc.gpsPoints[1].block);
}
