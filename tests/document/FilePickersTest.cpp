/*
 * Exercises the two file-selection dialogs through their public state. CDataFilePicker classifies
 * log paths, keeps a list of files and derives its button states from which files are ticked;
 * CProjectionFilePicker keeps up to four map projection files. A CScriptedUi answers each open
 * dialog from a queue of choices, where std::nullopt acts as a cancel, and records titles, filters
 * and messages so the tests can check them. Every test calls OnOpen before anything else, and the
 * checks right after it show that OnOpen sets the first control states and the map-kind flags.
 */
#include <gtest/gtest.h>

#include "document/FilePickers.h"
#include "model/ProjectData.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/CsdWriter.h"

// The table fixes the check order: KLF wins over TLF and CSD, and BOA over TLF, wherever each sits
// in the path. So "/x/y.TLF.klf" is KLF and "/a.boa/b.tlf" is BOA. A .csv or .tsv ending, in any
// case, gives CSV even when .klf appears earlier in the path.
TEST(DataFilePicker, TypeComesFromTheFirstMatchAnywhereInTheUpperCasedPath) {
  struct Case {
    const char* path;
    int32_t type;
  } cases[] = {
      {"/logs/drive.klf", kFileKlf},       {"/logs/DRIVE.Boa", kFileBoa},   {"/logs/walk.tlf", kFileTlf},
      {"/logs/floor.csd", kFileCsd},       {"/logs/notes.txt", kFileCsv},   {"/data.klf/walk.csd", kFileKlf},
      {"/a.boa/b.tlf", kFileBoa},          {"/x/y.TLF.klf", kFileKlf},
      // Delimited text by its extension, whatever the rest of the path holds.
      {"/logs/drive.csv", kFileCsv},       {"/logs/DRIVE.TSV", kFileCsv},   {"/data.klf/drive.Csv", kFileCsv},
      {"/logs/drive.csv.csd", kFileCsd},   {"/logs/csv", kFileCsd},
  };
  // Streaming the path into the failure message makes a failing row name itself.
  for (const auto& c : cases) EXPECT_EQ(CDataFilePicker::TypeFromPath(c.path), c.type) << c.path;
}

TEST(DataFilePicker, AddingFilesEnablesTheControlsAndRefusesDuplicates) {
  CScriptedUi ui;
  CDataFilePicker picker;
  picker.OnOpen();
  EXPECT_FALSE(picker.controls.okEnabled);
  EXPECT_FALSE(picker.controls.deleteEnabled);
  EXPECT_FALSE(picker.controls.mergeEnabled);
  EXPECT_FALSE(picker.controls.showSelectedVisible);
  EXPECT_EQ(picker.controls.selectButtonText, "Select");

  // Four queued answers, one for each AddFile call below: a new path, the same path again, a path
  // that differs only in case, then a cancel.
  ui.openFiles = {ChoiceFor("/s/a.klf"), ChoiceFor("/s/a.klf"), ChoiceFor("/s/A.klf"), std::nullopt};
  EXPECT_TRUE(picker.AddFile(ui));
  ASSERT_EQ(picker.files.size(), 1u);
  // The name is the stem, with no folder or extension, and a newly added file starts in use.
  EXPECT_EQ(picker.files[0].fileName, "a");
  EXPECT_EQ(picker.files[0].filePath, "/s/a.klf");
  EXPECT_EQ(picker.files[0].fileType, kFileKlf);
  EXPECT_EQ(picker.files[0].isUsed, 1);
  EXPECT_TRUE(picker.controls.okEnabled);
  EXPECT_TRUE(picker.controls.deleteEnabled);
  // Merge stays off with one file; it needs at least two ticked files.
  EXPECT_FALSE(picker.controls.mergeEnabled);
  // The select button reads Select while the list is empty and Add once it holds a file.
  EXPECT_EQ(picker.controls.selectButtonText, "Add");
  EXPECT_EQ(ui.openTitles[0], "Open a Data Log File");
  EXPECT_EQ(ui.openFilters[0], CDataFilePicker::kFilter);

  EXPECT_FALSE(picker.AddFile(ui));  // the exact same path
  // A refused duplicate shows exactly one error box and leaves the list as it was.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "This file has been selected!");
  EXPECT_EQ(ui.messages[0].title, "Invalid File");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(picker.files.size(), 1u);

  EXPECT_TRUE(picker.AddFile(ui));  // the comparison is case-sensitive
  EXPECT_EQ(picker.files.size(), 2u);
  // Adding the second file both enables the merge box and checks it.
  EXPECT_TRUE(picker.controls.mergeEnabled);
  EXPECT_TRUE(picker.controls.mergeChecked);

  EXPECT_FALSE(picker.AddFile(ui));  // cancelled
  EXPECT_EQ(picker.files.size(), 2u);
}

TEST(DataFilePicker, TicksDriveMergeDeleteAndOk) {
  CDataFilePicker picker;
  // The files are set before OnOpen, so OnOpen must derive the controls from the existing list:
  // Show Selected is visible and the button already reads Add.
  picker.files = {CDataFile("a", "/a.klf", kFileKlf), CDataFile("b", "/b.klf", kFileKlf),
                  CDataFile("c", "/c.tlf", kFileTlf)};
  picker.OnOpen();
  EXPECT_TRUE(picker.controls.showSelectedVisible);
  EXPECT_TRUE(picker.controls.mergeEnabled);
  EXPECT_EQ(picker.controls.selectButtonText, "Add");

  // With only file 2 still ticked, merge turns off but OK stays on. Unticking that last file also
  // turns OK and Delete off.
  picker.SetTicked(0, false);
  picker.SetTicked(1, false);
  EXPECT_FALSE(picker.controls.mergeEnabled);
  EXPECT_TRUE(picker.controls.okEnabled);
  picker.SetTicked(2, false);
  EXPECT_FALSE(picker.controls.okEnabled);
  EXPECT_FALSE(picker.controls.deleteEnabled);
  picker.SetAllTicked(true);
  EXPECT_TRUE(picker.controls.mergeEnabled);

  // Merge was on, so a single toggle clears both the stored flag and the check mark.
  picker.ToggleMerge();
  EXPECT_EQ(picker.merge, 0);
  EXPECT_FALSE(picker.controls.mergeChecked);

  // Only file 1 is unticked, so DeleteTicked drops files 0 and 2 and keeps /b.klf. It removes the
  // ticked entries, not the unticked ones.
  picker.SetTicked(1, false);
  picker.DeleteTicked();
  ASSERT_EQ(picker.files.size(), 1u);
  EXPECT_EQ(picker.files[0].filePath, "/b.klf");
  EXPECT_EQ(picker.controls.selectButtonText, "Add");
  EXPECT_FALSE(picker.controls.okEnabled);  // the one left is unticked

  // Deleting every file returns the controls to the empty state that OnOpen showed.
  picker.SetAllTicked(true);
  picker.DeleteTicked();
  EXPECT_TRUE(picker.files.empty());
  EXPECT_FALSE(picker.controls.okEnabled);
  EXPECT_FALSE(picker.controls.mergeEnabled);
  EXPECT_EQ(picker.controls.selectButtonText, "Select");

  // With no files there is nothing to show, so the Show Selected button is disabled.
  picker.ShowSelected();
  EXPECT_FALSE(picker.controls.showSelectedEnabled);
}

TEST(DataFilePicker, FloorPlanProjectsTakeOnlyCsdLogs) {
  CScriptedUi ui;
  CDataFilePicker picker;
  picker.mapKind = kMapFloorPlan;
  picker.OnOpen();
  // A floor-plan project sets gpsData to 0 on open and offers only CSD logs, through kCsdFilter.
  EXPECT_EQ(picker.gpsData, 0);
  ui.openFiles = {ChoiceFor("/w.csd")};
  picker.AddFile(ui);
  EXPECT_EQ(ui.openFilters[0], CDataFilePicker::kCsdFilter);

  // Without a map, adding a CSD log leaves gpsData at 0.
  CDataFilePicker noMap;
  noMap.OnOpen();
  ui.openFiles = {ChoiceFor("/walk.csd")};
  noMap.AddFile(ui);
  EXPECT_EQ(noMap.gpsData, 0);  // CSD without a map must be placed on one

  CDataFilePicker geoMap;
  geoMap.mapKind = kMapGeo;
  geoMap.OnOpen();
  ui.openFiles = {ChoiceFor("/walk.csd")};
  geoMap.AddFile(ui);
  // On a geo map gpsData is 1 here even though /walk.csd does not exist. A file that cannot be
  // read keeps the GPS setting, as the table test below also shows.
  EXPECT_EQ(geoMap.gpsData, 1);
}

TEST(ProjectionFilePicker, TakesAtMostFourFilesAndRefusesDuplicateNames) {
  CScriptedUi ui;
  CProjectionFilePicker picker;
  picker.OnOpen();
  // Five queued answers for five dialogs: a.gpf, a same-named a.gpf in another folder, b.CPF,
  // c.dpf and d.map. The sixth AddFile opens no dialog at all.
  ui.openFiles = {ChoiceFor("/m/a.gpf"), ChoiceFor("/other/a.gpf"), ChoiceFor("/m/b.CPF"), ChoiceFor("/m/c.dpf"),
                  ChoiceFor("/m/d.map")};
  EXPECT_TRUE(picker.AddFile(ui));
  // Here fileName holds the full path and filePath the bare name, the reverse of the data picker.
  EXPECT_EQ(picker.files[0].fileName, "/m/a.gpf");  // full path
  EXPECT_EQ(picker.files[0].filePath, "a.gpf");     // file name
  // The type comes from the extension: .gpf gives 0, .CPF gives 1 (so the match ignores case), and
  // anything else gives 2.
  EXPECT_EQ(picker.files[0].fileType, 0);
  EXPECT_EQ(ui.openTitles[0], "Open A Projection File");

  EXPECT_FALSE(picker.AddFile(ui));  // same file name in another folder
  EXPECT_EQ(ui.messages.back().text, "This file has been selected!");

  EXPECT_TRUE(picker.AddFile(ui));
  EXPECT_EQ(picker.files[1].fileType, 1);
  EXPECT_TRUE(picker.AddFile(ui));
  EXPECT_EQ(picker.files[2].fileType, 2);
  EXPECT_TRUE(picker.AddFile(ui));
  EXPECT_EQ(picker.files[3].fileType, 2);  // neither .GPF nor .CPF
  ASSERT_EQ(picker.files.size(), 4u);

  // Counting dialog titles shows whether a dialog was opened, which proves the four-file limit is
  // checked before the dialog.
  size_t asked = ui.openTitles.size();
  EXPECT_FALSE(picker.AddFile(ui));
  EXPECT_EQ(ui.openTitles.size(), asked);  // no dialog for a fifth file
  EXPECT_EQ(ui.messages.back().text,
            "Veltrano Analyzer can take at most 4 projection files. Please delete one file to take this one.");
  // The limit notice carries no icon, unlike the duplicate error.
  EXPECT_EQ(ui.messages.back().icon, MsgIcon::None);

  // Clicking entry 2 puts that file's full path into the path field.
  picker.ClickFile(2);
  EXPECT_EQ(picker.pathField, "/m/c.dpf");
}

TEST(ProjectionFilePicker, FloorPlanProjectsDoNotAllowGpf) {
  CProjectionFilePicker picker;
  picker.mapKind = kMapFloorPlan;
  picker.OnOpen();
  // Floor-plan projects clear allowGpf; with the default map kind it stays 1.
  EXPECT_EQ(picker.allowGpf, 0);
  CProjectionFilePicker geo;
  geo.OnOpen();
  EXPECT_EQ(geo.allowGpf, 1);
}

TEST(DataFilePicker, AFloorPlanWalkPickedOverAGeoMapAsksForAFloorPlan) {
  // After a GPS project the geo map stays; a walk without GPS positions cannot be placed
  // on it, while a GPS-positioned CSD log can.
  CTempDir dir;
  // One CSD log whose single location is in map pixels, and one whose location is a GPS segment.
  const auto walk = CCsdWriter().Location(CCsdWriter::PixelSegment(1, 2, 3, 4), {}).File();
  const auto drive = CCsdWriter().Location(CCsdWriter::GpsSegment(10, 20, 10.001, 20.001), {}).File();
  // Each row gives a log path, the project's map kind, and the gpsData the picker must settle on
  // after adding that log.
  const struct {
    std::string path;
    int32_t mapKind;
    int32_t gpsData;
  } cases[] = {
      {dir.Write("walk.csd", walk), kMapGeo, 0},
      {dir.Write("drive.csd", drive), kMapGeo, 1},
      {dir.File("missing.csd"), kMapGeo, 1},  // the load says what is wrong with it
      {dir.Write("walk2.csd", walk), kMapNone, 0},
  };
  for (const auto& c : cases) {
    // A fresh UI and picker for each row, so no queued choice or flag carries over.
    CScriptedUi ui;
    CDataFilePicker picker;
    picker.mapKind = c.mapKind;
    picker.OnOpen();
    ui.openFiles = {ChoiceFor(c.path)};
    EXPECT_TRUE(picker.AddFile(ui));
    EXPECT_EQ(picker.gpsData, c.gpsData) << c.path;
  }
}
