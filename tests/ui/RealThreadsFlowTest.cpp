// A whole project through the real window and its UI services, with real worker threads:
// load, "Done", Plot Contour and a GeoTIFF export run on workers while the window is
// resized and repainted; then undo and redo, and a close with unsaved edits. Built with
// ThreadSanitizer (make tsan) this is where a worker and a view would meet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/MainFrame.h"
#include "app/QtUiServices.h"
#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "tools/SurveySimulator.h"
#include "views/graph/TesselView.h"

namespace {

// The acts answer the message boxes and file dialogs themselves.
constexpr auto kAnswered = ModalAnswerer::Then::Nothing;

// While the worker runs, the window is resized and repainted as a user would.
bool WaitForWorkerWhileResizing(CMainFrame& frame) {
  QElapsedTimer timer;
  timer.start();
  int step = 0;
  while (frame.WorkerRunning() && timer.elapsed() < 60000) {
    frame.resize(900 + 40 * (step % 5), 600 + 30 * (step % 3));
    if (frame.GraphWidget()) frame.GraphWidget()->repaint();
    ++step;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // The deferred view calls run when the worker's thread has finished.
  QApplication::processEvents();
  return !frame.WorkerRunning();
}

void Press(QWidget* modal, QMessageBox::StandardButton which) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    if (QAbstractButton* b = box->button(which)) b->click();
  }
}

}  // namespace

TEST(RealThreads, AProjectFromLoadToCloseWithWorkersAndARepaintingWindow) {
  CTempDir dir;
  CSimulatedSurvey survey;
  std::string error;
  ASSERT_TRUE(SimulateSurvey(SurveyKind::Gps, SurveyScale::Small, 1, dir.Path().string(), survey, error)) << error;

  auto frame = std::make_unique<CMainFrame>();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  frame->StartProject(QString());
  CTesselDoc& doc = frame->Document();

  // The load (the data-file dialog's answer put in place).
  for (const std::string& log : survey.logs) doc.dataFiles.emplace_back(log, dir.File(log), kFileKlf, 1);
  doc.dataKind = kDataGps;
  doc.mergeData = 1;
  doc.StartLoad();
  ASSERT_TRUE(WaitForWorkerWhileResizing(*frame));
  ASSERT_FALSE(doc.baseStations.empty());
  EXPECT_EQ(doc.showRawReadings, 1);

  // "Done", answered Yes.
  {
    ModalAnswerer yes([](QWidget* m) { Press(m, QMessageBox::Yes); }, kAnswered);
    doc.FinishClustering();
    ASSERT_TRUE(WaitForWorkerWhileResizing(*frame));
  }
  ASSERT_EQ(doc.resultsValid, 1);

  // Plot Contour with every station ticked.
  doc.Edits().SelectChannel(-1, true);
  frame->OnCommand(190);
  ASSERT_TRUE(WaitForWorkerWhileResizing(*frame));
  ASSERT_TRUE(doc.coverageReady && doc.hasResults);

  // The GeoTIFF is written on a worker once its file is chosen.
  const std::string tif = dir.File("coverage.tif");
  {
    ModalAnswerer fill([&](QWidget* m) {
      if (auto* files = qobject_cast<QFileDialog*>(m)) {
        ChooseFile(files, QString::fromStdString(tif));
      }
    }, kAnswered);
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->OnCommand(33001));
    ASSERT_TRUE(WaitForWorkerWhileResizing(*frame));
  }
  EXPECT_TRUE(std::filesystem::exists(tif));

  // Undo and redo of a tick after the run.
  doc.Edits().SelectChannel(0, false);
  EXPECT_EQ(doc.coverageReady, 0);
  ASSERT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(doc.coverageReady, 1);  // the results of this very selection
  ASSERT_TRUE(doc.Edits().Redo());
  frame->GraphWidget()->repaint();
  EXPECT_TRUE(doc.IsModified());

  // Close: unsaved work is asked about; Cancel keeps the window, Discard closes it.
  {
    ModalAnswerer cancel([](QWidget* m) { Press(m, QMessageBox::Cancel); }, kAnswered);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(cancel.titles.contains("Veltrano Analyzer"));
  }
  {
    ModalAnswerer discard([](QWidget* m) { Press(m, QMessageBox::Discard); }, kAnswered);
    EXPECT_TRUE(frame->close());
  }
  frame.reset();
}
