// The main frame: settings, command routing and enabling, the right pane's switch,
// the metric dialog, the command line and the recent files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "app/AppDialogs.h"
#include "app/MainFrame.h"
#include "app/TesselApp.h"
#include "document/TesselDoc.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedUi.h"
#include "version/Version.h"
#include "tools/ProjectFixtures.h"
#include "views/graph/TesselView.h"
#include "views/panel/ControlView.h"
#include "views/table/TableView.h"

namespace {

// The shell's modal windows are closed with Escape after the act, as a user would.
constexpr auto kEscape = ModalAnswerer::Then::Escape;

// Empties the settings store that the app reads, so each test starts from the defaults and leaves
// nothing behind for the next.
void ClearSettings() {
  QSettings settings;
  settings.clear();
}

}  // namespace

TEST(Settings, AFirstStartUsesTheDefaults) {
  ClearSettings();
  CTesselApp app;
  app.ReadSettings();
  EXPECT_EQ(app.fontName, "Arial");
  EXPECT_EQ(app.fontSize, 120);
  EXPECT_EQ(app.fontFamily, 34);
  {
    QSettings settings;
    EXPECT_EQ(settings.organizationName(), "Kestrovan");
    // A family that doesn't parse as a number falls back to the default 34, as read below, while
    // the other two stored values are taken.
    settings.setValue("Settings/FontName", "Courier New");
    settings.setValue("Settings/FontSize", 100);
    settings.setValue("Settings/FontFamily", "not a number");
  }
  CTesselApp stored;
  stored.ReadSettings();
  EXPECT_EQ(stored.fontName, "Courier New");
  EXPECT_EQ(stored.fontSize, 100);
  EXPECT_EQ(stored.fontFamily, 34);
  ClearSettings();
}

TEST(MainFrame, CommandsAreEnabledAndRoutedByTheRules) {
  CMainFrame frame;
  // No results yet: neither window can be chosen.
  EXPECT_FALSE(frame.Action(32810)->isEnabled());
  EXPECT_FALSE(frame.Action(32811)->isEnabled());
  EXPECT_TRUE(frame.Action(57600)->isEnabled());
  EXPECT_TRUE(frame.Action(32794)->isEnabled());
  // CommandHandler names the object that takes a command, and an empty string means none takes it
  // now. That is why OnCommand(32811) returns false below.
  EXPECT_EQ(frame.CommandHandler(57600), "document");
  EXPECT_EQ(frame.CommandHandler(32794), "document");
  EXPECT_EQ(frame.CommandHandler(32811), "");
  EXPECT_EQ(frame.CommandHandler(190), "panel");
  EXPECT_EQ(frame.CommandHandler(57664), "frame");
  EXPECT_EQ(frame.CommandHandler(32783), "");  // zoom comes with the graph's interaction
  EXPECT_FALSE(frame.OnCommand(32811));

  // Menu texts, accelerators and prompts.
  EXPECT_EQ(frame.Action(57600)->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(frame.Action(57607)->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(frame.Action(57600)->toolTip(), "New");
  EXPECT_EQ(frame.Action(57600)->statusTip(), "Create a new document");
  EXPECT_EQ(frame.Action(32775)->toolTip(), "Ruler");
  EXPECT_EQ(frame.Action(57664)->toolTip(), "About");
  EXPECT_EQ(frame.ToolBar()->actions().size(), 25);  // 21 buttons and 4 separators
}

// Showing the table is a view's business: no flag of the project changes, and the way
// back to the graph is always open (a project reloaded meanwhile must not trap the user).
TEST(MainFrame, TheTableWindowAndBackLeaveTheProjectsFlagsAlone) {
  CMainFrame frame;
  CTesselDoc& doc = frame.Document();
  doc.resultsValid = 1;
  doc.coverageReady = 1;
  doc.hasResults = 1;
  doc.graph.showMap = 1;
  doc.panel.channelSectionExpanded = 1;
  doc.panel.reliabilityExpanded = 1;
  frame.UpdateCommandStates();
  // With the graph shown, the way back to it is off and the table command is on.
  EXPECT_FALSE(frame.Action(32810)->isEnabled());
  EXPECT_TRUE(frame.Action(32811)->isEnabled());

  frame.Action(32811)->trigger();
  ASSERT_NE(frame.TableWidget(), nullptr);
  EXPECT_EQ(frame.GraphWidget(), nullptr);
  EXPECT_EQ(doc.activeViewKind, 1);
  EXPECT_EQ(doc.resultsValid, 1);
  EXPECT_EQ(doc.coverageReady, 1);
  EXPECT_EQ(doc.hasResults, 1);
  EXPECT_EQ(doc.panel.channelSectionExpanded, 1);
  EXPECT_EQ(doc.panel.reliabilityExpanded, 1);
  EXPECT_TRUE(frame.Action(32810)->isEnabled());
  EXPECT_FALSE(frame.Action(32811)->isEnabled());
  EXPECT_FALSE(frame.Action(32794)->isEnabled());  // the metric only with the graph
  EXPECT_FALSE(frame.Action(32774)->isEnabled());  // nor a new map
  EXPECT_EQ(frame.CommandHandler(32794), "");
  EXPECT_TRUE(frame.ControlView().PaintedLabels().isEmpty());
  frame.GraphView().Redraw();  // workers may still call the graph: nothing happens

  // The results went away while the table was shown (a new load): the graph is still
  // reachable.
  doc.resultsValid = 0;
  // The way back stays enabled even with resultsValid cleared, so the table view never strands the
  // user.
  frame.UpdateCommandStates();
  EXPECT_TRUE(frame.Action(32810)->isEnabled());

  frame.Action(32810)->trigger();
  ASSERT_NE(frame.GraphWidget(), nullptr);
  EXPECT_EQ(frame.TableWidget(), nullptr);
  EXPECT_EQ(doc.activeViewKind, 0);
  // Returning to the graph leaves resultsValid at 0 and the other flags as they were.
  EXPECT_EQ(doc.resultsValid, 0);  // not marked processed by the way back
  EXPECT_EQ(doc.coverageReady, 1);
  EXPECT_EQ(doc.graph.showMap, 1);
  EXPECT_EQ(doc.panel.channelSectionExpanded, 1);
  EXPECT_FALSE(frame.Action(32810)->isEnabled());
  EXPECT_FALSE(frame.Action(32811)->isEnabled());
  EXPECT_TRUE(frame.Action(57600)->isEnabled());
}

// Each export is greyed while it has nothing to write, and offered once it has.
TEST(MainFrame, ExportsAreEnabledOnlyWithSomethingToExport) {
  CMainFrame frame;
  CTesselDoc& doc = frame.Document();
  // Five export commands, all disabled for an empty project.
  const int exports[] = {32798, 32791, 32803, 33001, 33002};
  frame.UpdateCommandStates();
  for (int id : exports) EXPECT_FALSE(frame.Action(id)->isEnabled()) << id;

  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.baseStations.emplace_back();
  frame.UpdateCommandStates();
  EXPECT_TRUE(frame.Action(32798)->isEnabled());
  EXPECT_TRUE(frame.Action(32791)->isEnabled());
  EXPECT_TRUE(frame.Action(32803)->isEnabled());
  EXPECT_FALSE(frame.Action(33001)->isEnabled());  // no combined coverage yet
  EXPECT_FALSE(frame.Action(33002)->isEnabled());

  doc.graph.showMap = 1;  // a KML overlay is painted without the map layer
  doc.coverageReady = 1;
  frame.UpdateCommandStates();
  // With showMap set, 32791 is turned off, while the two coverage exports come on once
  // coverageReady is set.
  EXPECT_FALSE(frame.Action(32791)->isEnabled());
  EXPECT_TRUE(frame.Action(33001)->isEnabled());
  EXPECT_TRUE(frame.Action(33002)->isEnabled());
  EXPECT_EQ(frame.CommandHandler(33001), "frame");
}

TEST(MainFrame, TheMetricDialogOpensOnTheUnitAndAppliesWhatIsSelectedHoweverClosed) {
  CMainFrame frame;
  CTesselDoc& doc = frame.Document();
  doc.showRawReadings = 1;
  doc.apFiles.resize(1);
  doc.apFiles[0].height = "10";
  int openedOn = -1;
  {
    // The answerer acts while the dialog is open, then presses Escape. The unit selected in combo
    // 1079 is applied even though the dialog is closed this way.
    ModalAnswerer answer([&](QWidget* dialog) {
      auto* list = dialog->findChild<QComboBox*>("1079");
      ASSERT_NE(list, nullptr);
      openedOn = list->currentIndex();
      // Index 0 is the unit in force at the start, which gives 0.3048 metres per unit.
      list->setCurrentIndex(1);  // "Meter", then Escape
    }, kEscape);
    frame.Action(32794)->trigger();
    EXPECT_EQ(answer.titles, QStringList{"Metric Selection"});
  }
  EXPECT_EQ(openedOn, 0);
  EXPECT_EQ(doc.metresPerUnit, 1.0);
  // The stored height of "10" is shown converted: 10 * 0.3048 = 3.048, shown as " 3.05" with a
  // leading space.
  EXPECT_EQ(CTesselDoc::HeightBoxText(doc.apFiles[0].height), " 3.05");
  {
    // Closed without a change, the dialog keeps the unit at 1.0.
    ModalAnswerer answer({}, kEscape);  // closed at once: the unit in force stays
    frame.Action(32794)->trigger();
  }
  EXPECT_EQ(doc.metresPerUnit, 1.0);
  {
    // Going back to index 0 restores 0.3048, and the stored height string stays "10", so unit
    // changes only alter what is shown.
    ModalAnswerer answer([](QWidget* dialog) { dialog->findChild<QComboBox*>("1079")->setCurrentIndex(0); },
                         kEscape);
    frame.Action(32794)->trigger();
  }
  EXPECT_EQ(doc.metresPerUnit, 0.3048);
  EXPECT_EQ(doc.apFiles[0].height, "10");
}

TEST(MainFrame, TheCommandLineOpensEitherVariantAndFallsBackToAnEmptyProject) {
  ClearSettings();
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.vws");
  {
    CScriptedUi ui;
    CTesselDoc writer(ui);
    FillSampleProject(writer, CProjectFixtureOptions{});
    writer.workspacePath = plain.toStdString();
    ASSERT_TRUE(writer.WriteWorkspace(false));  // "VWS1", as the plain Save writes
  }
  {
    CMainFrame frame;
    // The answerer records the title of each modal window it closes. An empty list means the open
    // raised no message.
    ModalAnswerer answer({}, kEscape);
    frame.StartProject(plain);
    EXPECT_TRUE(answer.titles.isEmpty());
    // The default fixture options give three stations.
    EXPECT_EQ(frame.Document().baseStations.size(), 3u);
    EXPECT_EQ(frame.RecentFiles(), QStringList{plain});
    EXPECT_EQ(frame.windowTitle(), "plain.vws - Veltrano Analyzer");
  }
  {
    CMainFrame frame;
    ModalAnswerer answer({}, kEscape);
    // A missing file shows a single error box, and an empty project is still started.
    frame.StartProject(dir.filePath("missing.vws"));
    EXPECT_EQ(answer.titles, QStringList{"File Open Error"});
    EXPECT_TRUE(frame.Document().baseStations.empty());
    EXPECT_EQ(frame.Document().projectStarted, 1);
  }
  ClearSettings();
}

TEST(TesselApp, TheCommandLineNamesTheWorkspaceAsAPathOrAFileUri) {
  struct Case {
    QStringList arguments;
    QString project;
  } cases[] = {
      {{"veltrano"}, ""},
      {{"veltrano", "/data/a survey.vws"}, "/data/a survey.vws"},
      {{"veltrano", "relative.vws"}, "relative.vws"},
      {{"veltrano", "--no-splash", "--screenshot", "shot.png", "x.vws"}, "x.vws"},
      {{"veltrano", "file:///data/a%20survey%23.vws"}, "/data/a survey#.vws"},
      {{"veltrano", "FILE:///data/b.vws"}, "/data/b.vws"},
      {{"veltrano", "file://localhost/data/c.vws"}, "/data/c.vws"},
      {{"veltrano", "--screenshot", "file:///shot.png"}, ""},
  };
  // As the cases show, options are skipped along with the value that --screenshot takes. A file
  // URI is percent-decoded, its scheme is matched in any case and a localhost host is dropped. A
  // file URI given as the --screenshot value is not taken as the project.
  for (const Case& c : cases)
    EXPECT_EQ(CTesselApp::ProjectArgument(c.arguments), c.project) << c.arguments.join(' ').toStdString();
}

TEST(MainFrame, RecentFilesKeepTheFourNewestAndDropOnesThatFail) {
  ClearSettings();
  QTemporaryDir dir;
  CMainFrame frame;
  // After five paths are set, the list keeps the newest first and holds four, so p1 falls off.
  for (int i = 1; i <= 5; ++i) frame.SetDocumentPath(dir.filePath(QString("p%1.vws").arg(i)), true);
  EXPECT_EQ(frame.RecentFiles(), (QStringList{dir.filePath("p5.vws"), dir.filePath("p4.vws"),
                                              dir.filePath("p3.vws"), dir.filePath("p2.vws")}));
  ModalAnswerer answer({}, kEscape);
  // p4 is only named, never written, so opening it fails with an error box and it is removed from
  // the list, leaving three.
  EXPECT_FALSE(frame.OpenRecentFile(dir.filePath("p4.vws")));
  EXPECT_EQ(answer.titles, QStringList{"File Open Error"});
  EXPECT_EQ(frame.RecentFiles().size(), 3);
  EXPECT_FALSE(frame.RecentFiles().contains(dir.filePath("p4.vws")));
  ClearSettings();
}

TEST(MainFrame, ThePositionPaneTakesTheTextsWidth) {
  CMainFrame frame;
  // The pane is found by its object name.
  auto* pane = frame.findChild<QLabel*>("pane61446");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->text(), "Mouse Position");
  const QString text = "X: 1234.56 ft  Y: 789.01 ft  -67 dBm";
  frame.SetStatusPaneText(text);
  EXPECT_EQ(frame.StatusPaneText(), text);
  // The pane's minimum width grows to at least the text's advance, so the text isn't clipped.
  EXPECT_GE(pane->minimumWidth(), pane->fontMetrics().horizontalAdvance(text));
}

TEST(MainFrame, AboutAndHelpShowTheirWindows) {
  CMainFrame frame;
  {
    QStringList texts;
    ModalAnswerer answer([&](QWidget* dialog) {
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    }, kEscape);
    frame.Action(57664)->trigger();
    EXPECT_EQ(answer.titles, QStringList{"About Veltrano Analyzer"});
    // The release, and from a checkout the same git description that --version prints.
    QStringList expected{"Veltrano Analyzer Version 3.0.4"};
    // A second label is expected only when the git description is non-empty.
    if (*VeltranoGitDescription()) expected << QString("git ") + VeltranoGitDescription();
    EXPECT_EQ(texts, expected);
    // An rfind at position 0 equal to 0 is a starts-with test on the version text.
    EXPECT_EQ(VeltranoVersionText().rfind("3.0.4", 0), 0u) << VeltranoVersionText();
  }
  // The help window is built directly rather than through a modal, and its text browser is
  // searched for a known phrase.
  CHelpWindow help;
  auto* browser = help.findChild<QWidget*>("helpBrowser");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(help.findChild<QTextBrowser*>()->toPlainText().contains("Plot Contour"));
}

TEST(MainFrame, StationAnalysisOpensFromTheViewMenuAndTheTreesTextMenu) {
  CMainFrame frame;
  QAction* entry = nullptr;
  // The menu entry is matched by its text, '&' mnemonic included, and the last match is kept.
  for (QAction* a : frame.findChildren<QAction*>())
    if (a->text() == "Station &Analysis...") entry = a;
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isEnabled());
  entry->trigger();
  QWidget* window = nullptr;
  // The analysis window is a visible top-level widget, found by its title.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Station Analysis" && w->isVisible()) window = w;
  ASSERT_NE(window, nullptr);
  window->hide();
  // The tree's request (its text's context menu) shows the window again.
  emit frame.findChild<CControlView*>()->stationAnalysisRequested(0);
  EXPECT_TRUE(window->isVisible());
  window->hide();
}

TEST(MainFrame, TheGisExportsAreOfferedInTheFileMenu) {
  CMainFrame frame;
  QStringList texts;
  // Every action's text is gathered, so the check holds wherever in the menus the entries are
  // placed.
  for (QAction* a : frame.findChildren<QAction*>()) texts << a->text();
  EXPECT_TRUE(texts.contains("Export Coverage as GeoTIFF..."));
  EXPECT_TRUE(texts.contains("Export Results as GeoPackage..."));
}
