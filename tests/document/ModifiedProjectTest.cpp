// Unsaved work is never lost without a word: the project's own modified flag (apart
// from the undo history) and the "Save changes?" question before New, Open and Close.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "tools/ProjectFixtures.h"

namespace {

using Choice = IUiServices::SaveChoice;

struct Project {
  CScriptedUi ui;
  CTesselDoc doc{ui};
  CTempDir dir;
  Project() {
    CProjectFixtureOptions o;
    o.results = true;
    FillSampleProject(doc, o);
    doc.projectStarted = 1;
    ui.saveFiles.push_back(ChoiceFor(dir.File("area.vws")));
    EXPECT_TRUE(doc.SaveWorkspaceAs());
    ui.events.clear();
  }
};

}  // namespace

TEST(ModifiedProject, SavedIsUnmodifiedAndSaveAsNamesTheNewFile) {
  Project p;
  EXPECT_FALSE(p.doc.IsModified());
  EXPECT_EQ(p.ui.pathName, p.dir.File("area.vws"));
  p.doc.Edits().SelectChannel(0, !p.doc.baseStations[0].isSelected);
  EXPECT_TRUE(p.doc.IsModified());
  ASSERT_TRUE(p.doc.Edits().Undo());
  EXPECT_FALSE(p.doc.IsModified());  // back at the saved state

  p.ui.saveFiles.push_back(ChoiceFor(p.dir.File("other.vws")));
  p.doc.SetModified();
  ASSERT_TRUE(p.doc.SaveWorkspaceAs());
  EXPECT_FALSE(p.doc.IsModified());
  EXPECT_EQ(p.ui.pathName, p.dir.File("other.vws"));  // the title follows Save As
}

TEST(ModifiedProject, ANewHistoryIsNotASave) {
  Project p;
  p.doc.Edits().SelectChannel(0, !p.doc.baseStations[0].isSelected);
  p.doc.FinishClustering();  // "Done" clears the history
  EXPECT_EQ(p.doc.Edits().Stack().count(), 0);
  EXPECT_TRUE(p.doc.IsModified());
}

TEST(ModifiedProject, NewOpenAndRecentFilesAskFirstAndCancelKeepsEverything) {
  struct Case {
    const char* what;
    std::function<bool(Project&)> run;  // true when the command went on past the question
  };
  const Case cases[] = {
      {"New",
       [](Project& p) {
         bool dialog = false;
         p.ui.dataFileDialogs.push_back([&](CDataFilePicker&) { return dialog = true, false; });
         p.doc.OnNewDocument();
         return dialog;
       }},
      {"Open",
       [](Project& p) {
         p.doc.OpenWorkspace();
         return !p.ui.openTitles.empty();
       }},
      {"recent file",
       [](Project& p) { return p.doc.OpenDocument(p.dir.File("area.vws")); }},
  };
  for (const Case& c : cases) {
    Project p;
    p.doc.Edits().SelectChannel(0, !p.doc.baseStations[0].isSelected);
    const auto ticks = p.doc.baseStations[0].isSelected;
    p.ui.saveChangesAnswers.push_back(Choice::Cancel);
    EXPECT_FALSE(c.run(p)) << c.what;
    EXPECT_EQ(p.ui.saveChangesAsked, std::vector<std::string>{"area.vws"}) << c.what;
    EXPECT_EQ(p.doc.baseStations[0].isSelected, ticks) << c.what;
    EXPECT_TRUE(p.doc.IsModified()) << c.what;

    // Discard lets the command go on; an unmodified project is not asked about.
    Project q;
    q.doc.Edits().SelectChannel(0, !q.doc.baseStations[0].isSelected);
    q.ui.saveChangesAnswers.push_back(Choice::Discard);
    c.run(q);
    EXPECT_EQ(q.ui.saveChangesAsked.size(), 1u) << c.what;
    Project r;
    c.run(r);
    EXPECT_TRUE(r.ui.saveChangesAsked.empty()) << c.what;
  }
}

TEST(ModifiedProject, SaveAnswerWritesTheProjectBeforeItGoes) {
  Project p;
  p.doc.Edits().SelectChannel(0, !p.doc.baseStations[0].isSelected);
  const auto before = std::filesystem::last_write_time(p.dir.File("area.vws"));
  std::filesystem::last_write_time(p.dir.File("area.vws"), before - std::chrono::hours(1));
  p.ui.saveChangesAnswers.push_back(Choice::Save);
  EXPECT_TRUE(p.doc.SaveModified());
  EXPECT_FALSE(p.doc.IsModified());
  EXPECT_GT(std::filesystem::last_write_time(p.dir.File("area.vws")), before - std::chrono::hours(1));

  // A save that does not happen (its dialog cancelled on a project never saved) keeps
  // the project: the command does not go on.
  Project q;
  q.doc.savedOnce = 0;
  q.doc.SetModified();
  q.ui.saveChangesAnswers.push_back(Choice::Save);
  q.ui.saveFiles.push_back(std::nullopt);
  EXPECT_FALSE(q.doc.SaveModified());
  EXPECT_TRUE(q.doc.IsModified());
}
