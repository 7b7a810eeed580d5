// What the user meets around the work itself, through the real frame: file dialogs that
// propose a name and remember their folder, the status bar's notes, the group-name
// dialog, numbers shown from their start, a panel that grows with the splitter, and a
// graph that keeps its window through a report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "app/ExportDialogs.h"
#include "app/MainFrame.h"
#include "app/QtUiServices.h"
#include "document/TesselDoc.h"
#include "export/HtmlReport.h"
#include "export/KmlExport.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedUi.h"
#include "support/SurveyFixtures.h"
#include "tools/ProjectFixtures.h"
#include "views/graph/GraphDialogs.h"
#include "views/graph/TesselView.h"
#include "views/panel/ControlView.h"
#include "views/table/TableView.h"

namespace {

template <class F>
bool WaitFor(F condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

// Takes the "open" of a finished report instead of the desktop: a text browser's
// setSource slot receives the report's address.
class ReportCatcher {
 public:
  ReportCatcher() { QDesktopServices::setUrlHandler("file", &browser, "setSource"); }
  ~ReportCatcher() { QDesktopServices::unsetUrlHandler("file"); }
  QString Opened() const { return browser.source().toLocalFile(); }

 private:
  QTextBrowser browser;
};

}  // namespace

TEST(DialogsThatHelp, SaveDialogsProposeTheNameAndOpenInTheFolderLastUsedForTheirKind) {
  QTemporaryDir kmlFolder, otherFolder;
  QSettings().setValue("Folders/kml", kmlFolder.path());
  QSettings().remove("Folders/bmp");
  CMainFrame frame;
  QString directory, proposed, title;
  QStringList filters;
  QString answer;
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    title = dialog->windowTitle();
    directory = dialog->directory().absolutePath();
    proposed = dialog->selectedFiles().value(0);
    filters = dialog->nameFilters();
    ChooseFile(dialog, answer);
  });
  // The KML: its proposal in the folder of the last KML.
  answer = QDir(otherFolder.path()).filePath("Chosen.kml");
  auto kml = frame.Ui().AskSaveFileNamed("kml", kKmlFilter, "", "Site");
  ASSERT_TRUE(kml);
  EXPECT_EQ(kml->path, answer.toStdString());
  EXPECT_EQ(directory, QDir(kmlFolder.path()).absolutePath());
  EXPECT_EQ(QFileInfo(proposed).fileName(), "Site.kml");
  EXPECT_EQ(filters.value(0), "KML (Goolge Earth) File (*.kml)");
  // The folder chosen is the KML's folder from now on.
  EXPECT_EQ(QSettings().value("Folders/kml").toString(), QDir(otherFolder.path()).absolutePath());
  // Its picture: beside the KML, under a title that says what it is for.
  answer = QDir(otherFolder.path()).filePath("Chosen.bmp");
  auto picture = frame.Ui().AskSaveFileNamed("bmp", kKmlPictureFilter, kKmlPictureTitle, answer.toStdString());
  ASSERT_TRUE(picture);
  EXPECT_EQ(title, kKmlPictureTitle);
  EXPECT_EQ(QFileInfo(proposed).absoluteFilePath(), QFileInfo(answer).absoluteFilePath());
  EXPECT_EQ(filters.value(0), "BMP File (*.bmp)");
  // The graph image lists bitmaps only.
  answer = QDir(otherFolder.path()).filePath("graph.bmp");
  ASSERT_TRUE(frame.Ui().AskSaveFile("", "BMP - Bitmap picture (*.bmp)|", "Save picture as a Bitmap file"));
  EXPECT_EQ(filters, QStringList{"BMP - Bitmap picture (*.bmp)"});
  EXPECT_EQ(directory, QDir(otherFolder.path()).absolutePath());  // the last bitmap's folder
  QSettings().remove("Folders/kml");
  QSettings().remove("Folders/bmp");
}

TEST(DialogsThatHelp, TheStatusBarSaysWhereAnExportWent) {
  CMainFrame frame;
  frame.Ui().ShowStatus("Saved the table to /tmp/t.txt");
  EXPECT_TRUE(WaitFor([&] { return frame.statusBar()->currentMessage() == "Saved the table to /tmp/t.txt"; }));
}

TEST(DialogsThatHelp, GroupNamesAreAskedInTheInputNameDialog) {
  CMainFrame frame;
  {
    QString label;
    ModalAnswerer answerer([&](QWidget* modal) {
      auto* dialog = qobject_cast<CNewClusNameDialog*>(modal);
      if (!dialog) return;
      for (QLabel* l : dialog->findChildren<QLabel*>()) label += l->text();
      EXPECT_EQ(dialog->NameBox()->text(), "BS 3");
      dialog->NameBox()->setText("Lobby");
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(frame.Ui().AskName("BS 3"), std::optional<std::string>("Lobby"));
    EXPECT_EQ(answerer.titles, QStringList{"Input Name"});
    EXPECT_EQ(label, "Please input the name for the \n for this group:");
  }
  // Cancel gives no name.
  ModalAnswerer cancel([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_FALSE(frame.Ui().AskName("BS 3"));
}

TEST(DialogsThatHelp, CommandPromptsAreTheSystemsOwn) {
  CMainFrame frame;
  EXPECT_EQ(frame.Action(32813)->statusTip(), "View map information");
  EXPECT_EQ(frame.Action(32798)->statusTip(), "Save the graph as a bitmap");
}

namespace {

// The frame with a processed geographic project and the panel's sections open.
struct FrameFixture {
  CMainFrame frame;
  CTesselDoc& doc = frame.Document();
  FrameFixture() {
    frame.resize(1200, 900);
    frame.show();
    (void)QTest::qWaitForWindowExposed(&frame);
    CProjectFixtureOptions options;
    FillSampleProject(doc, options);
    doc.dataKind = kDataGps;
    doc.planarPositions = 0;
    doc.resultsValid = 1;
    doc.showRawReadings = 0;
    doc.activeViewKind = 0;
    doc.panel.channelSectionExpanded = 1;
    doc.panel.reliabilityExpanded = 1;
    doc.panel.selectedBsIndex = 0;
    for (auto& bs : doc.baseStations) bs.isSelected = 1;
    CAPInfo& first = doc.baseStations[0];
    first.isLocated = 1;
    first.position = CDataGeo(51.0447312, -114.0914712);
    frame.ControlView().RebuildTree();
    frame.ControlView().RefreshFromDocument();
    QApplication::processEvents();
  }
  QLineEdit* Box(int id) { return qobject_cast<QLineEdit*>(frame.ControlView().Control(id)); }
};

}  // namespace

TEST(DialogsThatHelp, NumberBoxesShowTheStartOfLongNumbers) {
  FrameFixture f;
  QLineEdit* lon = f.Box(115);
  ASSERT_TRUE(lon && lon->isVisible());
  EXPECT_EQ(lon->text(), "-114.09147");
  EXPECT_EQ(lon->cursorPosition(), 0);
  // Every pass writes the box again, here with the text it holds.
  f.frame.ControlView().RefreshFromDocument();
  EXPECT_EQ(lon->cursorPosition(), 0);
  // The radius the "<-" arrow writes, through the panel's own path.
  f.frame.ControlView().SetRadiusText("2879.9092");
  QLineEdit* radius = f.Box(153);
  ASSERT_TRUE(WaitFor([&] { return radius->text() == "2879.9092"; }));
  EXPECT_EQ(radius->cursorPosition(), 0);
  // Typing keeps its place; a box the user leaves shows its start again.
  f.frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
  radius->setFocus();
  radius->setCursorPosition(radius->text().size());
  QTest::keyClicks(radius, "12");
  EXPECT_EQ(radius->text(), "2879.909212");
  EXPECT_EQ(radius->cursorPosition(), radius->text().size());
  f.frame.ControlView().Control(148)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(radius->cursorPosition(), 0);
}

TEST(DialogsThatHelp, ThePanelGrowsWithTheSplitter) {
  FrameFixture f;
  auto* splitter = f.frame.findChild<QSplitter*>();
  ASSERT_TRUE(splitter);
  QWidget* tree = f.frame.ControlView().Control(165);
  const int treeBefore = tree->width();
  const int lonBefore = f.Box(115)->width();
  const int panelBefore = f.frame.ControlView().width();
  ASSERT_GE(panelBefore, 237);
  splitter->setSizes({panelBefore + 150, splitter->sizes().value(1) - 150});
  QApplication::processEvents();
  const int grown = f.frame.ControlView().width() - panelBefore;
  ASSERT_GT(grown, 100);
  EXPECT_EQ(tree->width(), treeBefore + grown);
  EXPECT_EQ(f.Box(115)->width(), lonBefore + grown);
  EXPECT_LE(f.Box(115)->geometry().right(), f.frame.ControlView().width());
}

TEST(DialogsThatHelp, TheTablesLonAndLatColumnsHoldTheirValues) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  AddGpsFile(doc, "drive.klf", {MakeGpsPoint(51.0447312, -114.0914712, {MakeReading(900.5, -70)})});
  doc.dataKind = kDataGps;
  CTableView table(doc);
  const QFontMetrics metrics(table.font());
  for (int column : {2, 3}) {
    const QString text = table.item(0, column)->text();
    EXPECT_GE(table.columnWidth(column), metrics.horizontalAdvance(text)) << text.toStdString();
  }
  EXPECT_EQ(table.item(0, 2)->text(), "-114.09147");
}

TEST(DialogsThatHelp, TheGraphKeepsItsWindowThroughAReport) {
  FrameFixture f;
  QTemporaryDir folder;
  ReportCatcher browser;
  const QString reportPath = QDir(folder.path()).filePath("site.html");
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      ChooseFile(files, reportPath);
    } else if (qobject_cast<CReportOptionsDialog*>(modal)) {
      // The sample's coverage lists are not a real run's: the path and tables only.
      for (QCheckBox* box : modal->findChildren<QCheckBox*>())
        if (box->text() == "Show Coverage" || box->text() == "Show Channel Overlap") box->setChecked(false);
      modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
    }
  });
  f.doc.hasResults = 0;
  f.frame.GraphWidget()->repaint();
  const CDataGeo origin = f.doc.viewOrigin, span = f.doc.viewSpan;
  ASSERT_TRUE(CreateHtmlReport(f.doc, "site.vws", folder.path().toStdString(), 0));
  ASSERT_TRUE(WaitFor([&] { return !f.frame.Ui().WorkerRunning(); }));
  ASSERT_TRUE(WaitFor([&] { return !browser.Opened().isEmpty(); }));
  EXPECT_EQ(browser.Opened(), reportPath);
  EXPECT_EQ(f.doc.viewOrigin, origin);
  EXPECT_EQ(f.doc.viewSpan, span);
  EXPECT_TRUE(WaitFor([&] { return f.frame.statusBar()->currentMessage() == "Saved the report to " + reportPath; }));
}
