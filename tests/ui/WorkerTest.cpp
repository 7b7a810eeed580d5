#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>
#include <QSplitter>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/MainFrame.h"
#include "app/ProgressDialog.h"
#include "app/QtUiServices.h"
#include "document/EditHistory.h"
#include "views/graph/TesselView.h"
#include "app/TesselApp.h"
#include "document/TesselDoc.h"

namespace {

// Processes events until the condition holds (or a generous time has passed).
template <class F>
bool WaitFor(F condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

}  // namespace

TEST(Worker, RunsOffTheUiThreadAndLocksTheWindowUntilItEnds) {
  CMainFrame frame;
  frame.show();
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  Qt::HANDLE workerThread = nullptr;
  frame.Document().ui.StartWorker([&] {
    workerThread = QThread::currentThreadId();
    IProgress& progress = frame.Document().ui.PanelProgress();
    progress.Show();
    progress.SetPosition(42);
    started = true;
    while (!release) QThread::msleep(5);
    progress.Hide();
    return 0;
  });
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  EXPECT_NE(workerThread, QThread::currentThreadId());
  EXPECT_FALSE(frame.centralWidget()->isEnabled());
  EXPECT_FALSE(frame.menuBar()->isEnabled());
  // The worker's progress reaches the bar through the event queue.
  auto* bar = frame.PanelProgress().findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(WaitFor([&] { return bar->value() == 42; }));
  EXPECT_TRUE(WaitFor([&] { return frame.PanelProgress().isVisible(); }));

  release = true;
  EXPECT_TRUE(WaitFor([&] { return frame.centralWidget()->isEnabled(); }));
  EXPECT_TRUE(frame.menuBar()->isEnabled());
  EXPECT_FALSE(frame.PanelProgress().isVisible());
}

TEST(Worker, CancelHidesTheWindowAndRaisesTheFlagUntilReset) {
  CMainFrame frame;
  CProgressDialog& progress = frame.GraphProgress();
  progress.Show();
  ASSERT_TRUE(progress.isVisible());
  auto* cancel = progress.findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_FALSE(progress.isVisible());
  progress.ResetCancelled();
  EXPECT_FALSE(progress.IsCancelled());
}

TEST(Worker, FiltersBecomeQtNameFilters) {
  // A description that names its patterns already is not given them twice.
  EXPECT_EQ(QtFilterFromText("KLF (*.KLF)|*.KLF|Data Log File (klf.boa)|*.klf;*.boa||"),
            QString("KLF (*.KLF);;Data Log File (klf.boa) (*.klf *.boa)"));
  EXPECT_EQ(QtFilterFromText("VWS (*.vws)|*.vws|All Files (*.*)|*.*||"), QString("VWS (*.vws);;All Files (*)"));
  // The graph image's filter has no pattern of its own: its brackets give it, so the
  // dialog lists bitmaps only.
  EXPECT_EQ(QtFilterFromText("BMP - Bitmap picture (*.bmp)|"), QString("BMP - Bitmap picture (*.bmp)"));
  EXPECT_EQ(QtFilterFromText("KML (Goolge Earth) File (*.kml)|*.kml|All files (*.*)|*.*||"),
            QString("KML (Goolge Earth) File (*.kml);;All files (*)"));
}

TEST(Worker, FileDialogsRememberTheirFolderPerKindOfFile) {
  EXPECT_EQ(FileKindOfFilter("BMP - Bitmap picture (*.bmp)|", ""), "bmp");
  EXPECT_EQ(FileKindOfFilter("Corvida Log File (*.KLF)|*.KLF||", "KLF"), "klf");
  EXPECT_EQ(FileKindOfFilter("Veltrano Work Space (vws)|*.vws|VWS (*.vws)|*.vws|All Files (*.*)|*.*||", ""), "vws");
  EXPECT_EQ(FileKindOfFilter("All Files (*.*)|*.*||", "txt"), "txt");
  QTemporaryDir dir;
  QSettings().remove("Folders/kml");
  // At first the current folder; a proposed full path is kept as it is.
  EXPECT_EQ(DialogStartPath("kml", "Site.kml"), QDir::current().filePath("Site.kml"));
  EXPECT_EQ(DialogStartPath("bmp", "/data/Site.bmp"), "/data/Site.bmp");
  QSettings().setValue("Folders/kml", dir.path());
  EXPECT_EQ(DialogStartPath("kml", "Site.kml"), QDir(dir.path()).filePath("Site.kml"));
  EXPECT_EQ(DialogStartPath("kml", ""), dir.path());
  // A folder that has gone since falls back to the current one.
  QSettings().setValue("Folders/kml", dir.path() + "/gone");
  EXPECT_EQ(DialogStartPath("kml", ""), QDir::currentPath());
  QSettings().remove("Folders/kml");
}

TEST(MainFrame, HasTheTitleMenusAndTwoPanes) {
  CMainFrame frame;
  EXPECT_EQ(frame.windowTitle(), "Veltrano Analyzer");
  QStringList menus;
  for (QAction* a : frame.menuBar()->actions()) menus << a->text();
  // Undo and redo have their own menu after File.
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "Window", "&Help"}));
  auto* splitter = qobject_cast<QSplitter*>(frame.centralWidget());
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->count(), 2);
  EXPECT_EQ(splitter->widget(0)->objectName(), "controlView");
  EXPECT_EQ(splitter->widget(1)->objectName(), "graphView");
}

TEST(Worker, AFailingWorkerStillUnlocksTheWindowAndHidesItsProgress) {
  CMainFrame frame;
  frame.show();
  // The failure's message box is closed as a user would.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  closer.start(20);
  frame.Document().ui.StartWorker([&]() -> int {
    frame.Document().ui.GraphProgress().Show();
    throw std::runtime_error("worker failed");
  });
  EXPECT_TRUE(WaitFor([&] { return !frame.WorkerRunning(); }));
  EXPECT_TRUE(WaitFor([&] { return frame.centralWidget()->isEnabled() && frame.menuBar()->isEnabled(); }));
  EXPECT_TRUE(WaitFor([&] { return !frame.GraphProgress().isVisible(); }));
}

TEST(Worker, ACancelledRunUnlocksTheWindowToo) {
  CMainFrame frame;
  frame.show();
  std::atomic<bool> started{false};
  frame.Document().ui.StartWorker([&]() -> int {
    IProgress& progress = frame.Document().ui.GraphProgress();
    progress.ResetCancelled();
    progress.Show();
    started = true;
    try {
      while (true) {
        if (progress.IsCancelled()) throw CCancelException();
        QThread::msleep(5);
      }
    } catch (const CCancelException&) {
      progress.Hide();
      return 1;
    }
  });
  ASSERT_TRUE(WaitFor([&] { return started.load() && frame.GraphProgress().isVisible(); }));
  EXPECT_FALSE(frame.centralWidget()->isEnabled());
  frame.GraphProgress().findChild<QPushButton*>()->click();
  EXPECT_TRUE(WaitFor([&] { return !frame.WorkerRunning(); }));
  EXPECT_TRUE(frame.centralWidget()->isEnabled());
  EXPECT_FALSE(frame.GraphProgress().isVisible());
}

TEST(Splash, IsCentredOnItsParent) {
  QWidget parent;
  parent.setGeometry(100, 80, 800, 600);
  CSplash splash;
  splash.CreateSplash(&parent);
  ASSERT_NE(splash.Window(), nullptr);
  EXPECT_FALSE(splash.isVisible);
  splash.ShowSplash();
  EXPECT_TRUE(splash.isVisible);
  const QRect frame = parent.frameGeometry();
  const QSize size = splash.Window()->size();
  EXPECT_EQ(splash.Window()->pos(), QPoint(frame.left() + frame.width() / 2 - size.width() / 2,
                                           frame.top() + frame.height() / 2 - size.height() / 2));
  splash.HideSplash();
  EXPECT_FALSE(splash.isVisible);
  EXPECT_FALSE(splash.Window()->isVisible());
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Settings live in a folder of this run: a first start, and the user's own untouched.
  QTemporaryDir settingsDir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  CTesselApp::SetIdentity();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// A worker's calls to the panel and the graph wait until it has ended: the views read
// the document, which the worker owns until then. They are then carried out in order.
TEST(Worker, ViewCallsFromAWorkerAreAppliedOnTheUiThreadAfterIt) {
  CMainFrame frame;
  frame.show();
  CTesselView* graph = frame.GraphWidget();
  ASSERT_NE(graph, nullptr);
  graph->ViewState().vScrollPos = 7;
  std::atomic<bool> release{false};
  std::atomic<bool> called{false};
  frame.Document().ui.StartWorker([&] {
    IUiServices& ui = frame.Document().ui;
    ui.GraphView().ResetZoom();
    ui.ControlPanel().SetTransparency(40);
    called = true;
    while (!release) QThread::msleep(5);
    return 0;
  });
  ASSERT_TRUE(WaitFor([&] { return called.load(); }));
  // Nothing of the view has run beside the worker.
  QApplication::processEvents();
  EXPECT_EQ(graph->ViewState().vScrollPos, 7);
  release = true;
  ASSERT_TRUE(WaitFor([&] { return frame.centralWidget()->isEnabled(); }));
  EXPECT_EQ(graph->ViewState().vScrollPos, 0);
}

// The frame goes with unsaved edits and a title: the undo stack's last signals must not
// reach members already gone (this crashed on every close with a starred title).
TEST(MainFrame, ClosesWithUnsavedEditsAndATitle) {
  auto frame = std::make_unique<CMainFrame>();
  frame->SetDocumentPath("/tmp/area.vws", false);
  CTesselDoc& doc = frame->Document();
  CAPInfo bs;
  bs.points.resize(3);
  doc.baseStations.push_back(bs);
  doc.channels.emplace_back();
  doc.apFiles.emplace_back();
  doc.Edits().SelectChannel(0, true);
  ASSERT_TRUE(doc.IsModified());
  EXPECT_TRUE(frame->windowTitle().startsWith("area.vws*"));
  frame.reset();
}
