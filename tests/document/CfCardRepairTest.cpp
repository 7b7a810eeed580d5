/*
 * Checks that loading a project offers to cut a CF-card log down to its recorded real size. The
 * tests cover the question asked, the chunk sizes, repair in place and to a copy, refusal, cancel
 * and failure. Each test builds a RepairFixture whose stubbed klf reader reports a false size with
 * a real size of 25000 over a 29000-byte file. LoadProject is then driven through scripted answers
 * and save choices, and the test inspects both the disk and the document's file entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Fills n bytes with i*31+7 truncated to 8 bits, so each offset holds a known value and a wrong
// cut or a shifted chunk shows up as a byte mismatch; for example byte 0 is 7 and byte 1 is 38.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + 7);
  return v;
}

// A log of 25000 content bytes followed by 4000 bytes of a pulled card's leftovers.
struct RepairFixture {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CTempDir dir;
  std::vector<uint8_t> original = Pattern(29000);
  std::string logPath = dir.Write("card.klf", original);
  RepairFixture() {
    doc.dataKind = kDataGps;
    doc.dataFiles.emplace_back("card", logPath, kFileKlf, 1);
    // The stub reads no bytes from the file; it only sets the values the repair prompt relies on,
    // a nonzero cfCardFalseSize that raises the question and cfCardRealSize as the count of bytes
    // to keep.
    doc.logReaders.klf = [](CTesselData& d, CBinaryFile&, IFeedback&) {
      d.gpsPoints.emplace_back();
      d.readingsPerFile.push_back(1);
      d.cfCardFalseSize = 1;
      d.cfCardRealSize = 25000;
      return true;
    };
  }
};

}  // namespace

TEST(CfCardRepair, ChunksAreTenThousandBytesAndTheRemainder) {
  // 25000 splits into two full 10000-byte chunks plus a 5000-byte remainder. A size up to one
  // chunk gives a single entry, an exact multiple gets no empty tail, and zero gives no chunks at
  // all.
  EXPECT_EQ(CTesselDoc::RepairChunkSizes(25000), (std::vector<size_t>{10000, 10000, 5000}));
  EXPECT_EQ(CTesselDoc::RepairChunkSizes(7000), (std::vector<size_t>{7000}));
  EXPECT_EQ(CTesselDoc::RepairChunkSizes(20000), (std::vector<size_t>{10000, 10000}));
  EXPECT_TRUE(CTesselDoc::RepairChunkSizes(0).empty());
}

TEST(CfCardRepair, InPlaceLeavesExactlyTheContentAtTheLogsPath) {
  RepairFixture f;
  f.ui.answers = {MsgAnswer::Yes};
  f.ui.saveFiles = {ChoiceFor(f.logPath)};
  EXPECT_EQ(f.doc.LoadProject(), 0);
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.messages[0].text, "card is a CF card file with a false size. Change it to a real-size file?");
  EXPECT_EQ(f.ui.messages[0].title, "Change File");
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(f.ui.saveFilters[0], "Corvida Log File (*.KLF)|*.KLF||");

  std::vector<uint8_t> expected(f.original.begin(), f.original.begin() + 25000);
  EXPECT_EQ(ReadFileBytes(f.logPath), expected);
  // Repair in place goes through a staging file beside the log; afterwards that path must be gone
  // and the folder must hold only the log, so nothing is left over.
  EXPECT_FALSE(std::filesystem::exists(f.logPath + CTesselDoc::kRepairTempSuffix));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.Path()), {}), 1);
  // A finished repair leaves the document's false-size flag cleared.
  EXPECT_EQ(f.doc.cfCardFalseSize, 0);
  EXPECT_EQ(f.doc.dataFiles[0].filePath, f.logPath);
}

TEST(CfCardRepair, ACopyElsewhereLeavesTheLogAloneAndTakesTheNewName) {
  RepairFixture f;
  std::string copy = f.dir.File("fixed.KLF");
  f.ui.answers = {MsgAnswer::Yes};
  f.ui.saveFiles = {ChoiceFor(copy)};
  f.doc.LoadProject();
  // Saving to another path writes the first 25000 bytes there and leaves the 29000-byte original
  // untouched; the project entry then points at the copy and takes its name without the extension.
  EXPECT_EQ(ReadFileBytes(f.logPath), f.original);
  EXPECT_EQ(ReadFileBytes(copy), std::vector<uint8_t>(f.original.begin(), f.original.begin() + 25000));
  EXPECT_EQ(f.doc.dataFiles[0].filePath, copy);
  EXPECT_EQ(f.doc.dataFiles[0].fileName, "fixed");
}

TEST(CfCardRepair, NoOrCancelDoesNothing) {
  {
    RepairFixture f;
    f.ui.answers = {MsgAnswer::No};
    f.doc.LoadProject();
    // Answering No must not open the save dialog, yet the false-size flag is still cleared, so the
    // question is not asked again in this load.
    EXPECT_FALSE(f.ui.HasEvent("AskSaveFile: "));
    EXPECT_EQ(ReadFileBytes(f.logPath), f.original);
    EXPECT_EQ(f.doc.cfCardFalseSize, 0);
  }
  {
    RepairFixture f;
    f.ui.answers = {MsgAnswer::Yes};
    // A cancelled save dialog (nullopt) stops the repair, leaves the log as it was and raises no
    // second message.
    f.ui.saveFiles = {std::nullopt};
    f.doc.LoadProject();
    EXPECT_EQ(ReadFileBytes(f.logPath), f.original);
    EXPECT_EQ(f.ui.messages.size(), 1u);
  }
}

TEST(CfCardRepair, AFailedInPlaceRepairLeavesTheOriginalIntact) {
  RepairFixture f;
  // The staging file cannot be created: a folder already sits at its path.
  std::filesystem::create_directory(f.logPath + CTesselDoc::kRepairTempSuffix);
  f.ui.answers = {MsgAnswer::Yes};
  f.ui.saveFiles = {ChoiceFor(f.logPath)};
  EXPECT_EQ(f.doc.LoadProject(), 0);
  EXPECT_EQ(ReadFileBytes(f.logPath), f.original);
  // Two messages are expected: the question, then an error under the same title saying the log is
  // unchanged, while the entry keeps the original path.
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].title, "Change File");
  EXPECT_EQ(f.ui.messages[1].icon, MsgIcon::Error);
  EXPECT_NE(f.ui.messages[1].text.find("The original file is unchanged."), std::string::npos);
  EXPECT_EQ(f.doc.dataFiles[0].filePath, f.logPath);
}

TEST(CfCardRepair, ALogShorterThanItsRecordedSizeIsNotCut) {
  RepairFixture f;
  // Here the recorded real size of 40000 exceeds the 29000 bytes on disk, so the repair must
  // refuse, create no copy and report under the same title.
  f.doc.logReaders.klf = [](CTesselData& d, CBinaryFile&, IFeedback&) {
    d.readingsPerFile.push_back(0);
    d.cfCardFalseSize = 1;
    d.cfCardRealSize = 40000;  // more than the file holds
    return true;
  };
  std::string copy = f.dir.File("copy.klf");
  f.ui.answers = {MsgAnswer::Yes};
  f.ui.saveFiles = {ChoiceFor(copy)};
  f.doc.LoadProject();
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(ReadFileBytes(f.logPath), f.original);
  EXPECT_EQ(f.ui.messages.back().title, "Change File");
}
