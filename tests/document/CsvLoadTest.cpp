// Delimited text logs in the project: picked (with the column choice when the header
// is unclear), loaded as GPS points beside other logs, refused without touching the
// project, and kept in workspaces with their own type.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document/CsvMapping.h"
#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/FileBytes.h"

namespace {

// Copies the text's characters as raw bytes for WriteFileBytes.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::string kDrive =
    "lat,lon,time,freq,level,channel\n"
    "45.0000,-75.0000,2024-05-01T10:00:00Z,851.025,-70,12\n"
    "45.0000,-75.0000,2024-05-01T10:00:00Z,851.050,-80,13\n"
    "45.0010,-75.0000,2024-05-01T10:00:01Z,851.025,-72,12\n"
    "45.0010,-75.0000,2024-05-01T10:00:01Z,851.050,oops,13\n"
    "45.0020,-75.0000,2024-05-01T10:00:02Z,851.025,-74,12\n";

class CsvProject : public ::testing::Test {
 protected:
  CTempDir dir;
  CScriptedUi ui;
  CTesselDoc doc{ui};

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteFileBytes(path, Bytes(text)));
    return path;
  }
  // New Project with these files picked through the picker.
  bool NewProject(const std::vector<std::string>& paths) {
    // The first OnNewDocument stands for the start-up request and has no picker queued. The second
    // runs the scripted picker, which opens and adds each path and counts as accepted only when at
    // least one file is ticked.
    doc.OnNewDocument();  // the start-up request
    ui.dataFileDialogs.push_back([this, paths](CDataFilePicker& picker) {
      picker.OnOpen();
      for (const auto& path : paths) {
        ui.openFiles.push_back(ChoiceFor(path));
        picker.AddFile(ui);
      }
      return picker.TickedCount() > 0;
    });
    return doc.OnNewDocument();
  }
};

}  // namespace

TEST_F(CsvProject, AClearFileIsTakenAsItIsAndLoadsAsGpsPoints) {
  const std::string path = Write("drive.csv", kDrive);
  ASSERT_TRUE(NewProject({path}));
  ASSERT_EQ(ui.csvLayoutsShown.size(), 1u);
  EXPECT_TRUE(ui.csvLayoutsShown[0].Usable());
  ASSERT_EQ(doc.dataFiles.size(), 1u);
  EXPECT_EQ(doc.dataFiles[0].fileType, kFileCsv);
  EXPECT_EQ(doc.dataKind, kDataGps);
  ASSERT_EQ(ui.workerResults, std::vector<int>{0});
  EXPECT_EQ(doc.gpsPoints.size(), 3u);
  EXPECT_EQ(doc.readingsPerFile, std::vector<int32_t>{3});
  // The file's time text is taken from the first row's timestamp and shown in month/day/year form.
  EXPECT_EQ(doc.dataFiles[0].timeText, "5/1/2024, 10:00:00");
  // Stations named by frequency and channel alone: no receiver suffix.
  ASSERT_EQ(doc.baseStations.size(), 2u);
  EXPECT_EQ(doc.baseStations[0].name, "");
  EXPECT_EQ(doc.baseStations[0].channelNumber, 12);
  EXPECT_EQ(doc.baseStations[0].rawReadings.size(), 3u);
  EXPECT_EQ(doc.baseStations[1].rawReadings.size(), 1u);
  // The skipped row is told once, after the load.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, kCsvTitle);
  EXPECT_EQ(ui.messages[0].text, "1 row of \"" + path + "\" could not be read and was skipped:\nline 5: text in a number (level)");
  // The skipped-row message must follow the tree rebuild, so both are found in the event log and
  // compared by position.
  const auto message = std::find(ui.events.begin(), ui.events.end(), "message: " + std::string(kCsvTitle) + ": " + ui.messages[0].text);
  const auto rebuilt = std::find(ui.events.begin(), ui.events.end(), "panel.RebuildTree");
  EXPECT_LT(rebuilt, message);
}

TEST_F(CsvProject, AnUnclearHeaderAsksForTheColumnsAndAFileNoChoiceSettlesIsRefused) {
  // Semicolons, comma decimals and one-letter headers: detection finds the delimiter and the
  // decimal mark but cannot map the columns, so the layout is unclear and the column dialog is
  // shown.
  const std::string odd = Write("odd.txt", "y;x;f;s\n45,0;-75,0;851,025;-70\n45,001;-75,0;851,025;-71\n");
  CDataFilePicker picker;
  picker.OnOpen();

  // Cancelled: nothing is added and nothing said.
  ui.openFiles.push_back(ChoiceFor(odd));
  // A column dialog that returns false acts as a cancel.
  ui.csvColumnDialogs.push_back([](CCsvMapping&) { return false; });
  EXPECT_FALSE(picker.AddFile(ui));
  EXPECT_TRUE(picker.files.empty());
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(ui.csvLayoutsShown.size(), 1u);
  EXPECT_TRUE(ui.csvLayoutsShown[0].unclear);
  EXPECT_EQ(ui.csvLayoutsShown[0].delimiter, ';');
  EXPECT_EQ(ui.csvLayoutsShown[0].decimal, ',');

  // OK without settling it: refused with the reason.
  ui.openFiles.push_back(ChoiceFor(odd));
  // Returning true without choosing columns leaves the mapping unsettled, and AddFile refuses the
  // file with the reason.
  ui.csvColumnDialogs.push_back([](CCsvMapping&) { return true; });
  EXPECT_FALSE(picker.AddFile(ui));
  EXPECT_TRUE(picker.files.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            CsvRefusedText(odd, "no latitude and longitude columns were found in its header."));
  EXPECT_EQ(ui.messages[0].title, "Invalid File");

  // The columns chosen go with the file into the project and its load.
  ui.openFiles.push_back(ChoiceFor(odd));
  ui.csvColumnDialogs.push_back([](CCsvMapping& m) {
    EXPECT_EQ(m.HeaderKey(), "y|x|f|s");
    EXPECT_EQ(m.Preview().size(), 2u);
    std::string error;
    // Maps each role to a header letter and Resolve applies it; the mapping then goes with the
    // picked file, and its text form comes back unchanged.
    EXPECT_TRUE(ParseCsvColumns("lat=y,lon=x,freq=f,level=s", m.options, error));
    m.Resolve();
    return true;
  });
  ASSERT_TRUE(picker.AddFile(ui));
  ASSERT_EQ(picker.files.size(), 1u);
  EXPECT_EQ(CsvColumnsText(picker.files[0].csv), "lat=y,lon=x,freq=f,level=s");
  // A gpsData of 1 shows the picker took the file as GPS data.
  EXPECT_EQ(picker.gpsData, 1);

  doc.dataFiles = picker.files;
  doc.dataKind = kDataGps;
  // The load uses the chosen columns: two rows give two points at one frequency, so one station
  // with two readings.
  EXPECT_EQ(doc.LoadProject(), 0);
  EXPECT_EQ(doc.gpsPoints.size(), 2u);
  ASSERT_EQ(doc.baseStations.size(), 1u);
  EXPECT_EQ(doc.baseStations[0].rawReadings.size(), 2u);
}

TEST_F(CsvProject, ARefusedFileLeavesTheProjectAsItWas) {
  ASSERT_TRUE(NewProject({Write("drive.csv", kDrive)}));
  const size_t points = doc.gpsPoints.size();
  const size_t stations = doc.baseStations.size();
  ui.messages.clear();

  // A latitude of 95 is out of range, so the only row fails and the file has no readable rows.
  const std::string bad = Write("bad.csv", "lat,lon,freq,level\n95,-75,851.025,-70\n");
  doc.dataFiles.emplace_back("bad", bad, kFileCsv);
  // LoadProject returns 1 for the refusal. The points and stations counted before stay as they
  // were, the bad entry is marked unused and the progress is hidden.
  EXPECT_EQ(doc.LoadProject(), 1);
  EXPECT_EQ(doc.gpsPoints.size(), points);
  EXPECT_EQ(doc.baseStations.size(), stations);
  EXPECT_EQ(doc.dataFiles[1].isUsed, 0);
  EXPECT_FALSE(ui.panelProgress.visible);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            CsvRefusedText(bad, "none of its rows could be read.") + "\nline 2: latitude outside \xC2\xB1" "90");
}

TEST_F(CsvProject, TheTypeIsKeptInWorkspacesAndReopeningNeedsNoText) {
  const std::string path = Write("drive.csv", kDrive);
  ASSERT_TRUE(NewProject({path}));
  const auto points = doc.gpsPoints.size();
  // Both workspace variants are written and then reopened in a fresh document after the CSV is
  // deleted, so the readings must come from the workspace. The file is written back at the end of
  // each pass, so the next variant starts from the same state.
  for (bool variantG : {false, true}) {
    SCOPED_TRACE(variantG ? "variant G" : "variant C");
    doc.workspacePath = dir.File(variantG ? "g.vws" : "c.vws");
    ASSERT_TRUE(doc.WriteWorkspace(variantG));
    CScriptedUi ui2;
    CTesselDoc reopened(ui2);
    std::filesystem::remove(path);  // the readings are in the workspace
    ui2.openFiles.push_back(ChoiceFor(doc.workspacePath));
    reopened.OpenWorkspace();
    EXPECT_TRUE(ui2.messages.empty());
    ASSERT_EQ(reopened.dataFiles.size(), 1u);
    EXPECT_EQ(reopened.dataFiles[0].fileType, kFileCsv);
    EXPECT_EQ(reopened.gpsPoints.size(), points);
    WriteFileBytes(path, Bytes(kDrive));
  }
}
