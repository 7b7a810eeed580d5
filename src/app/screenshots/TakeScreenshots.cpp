// Takes the README's pictures of the main window on the sample survey: the raw
// readings after the load, the project after "Done" and after "Plot Contour"; and the
// "Delimited Text Columns" dialog over a receiver's export whose header names no role.
// Usage: veltrano-screenshots SURVEY_DIR OUT_DIR   (SURVEY_DIR holds drive.klf and town.gpf)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>

#include "app/CsvColumnsDialog.h"
#include "app/MainFrame.h"
#include "app/TesselApp.h"
#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "mapping/ProjectionFiles.h"
#include "views/analysis/ModelCalibrationWindow.h"
#include "views/panel/ApTreeCtrl.h"
#include "views/panel/ControlView.h"

namespace {

void Wait(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void WaitForWorkers(CMainFrame& frame) {
  Wait(200);
  QElapsedTimer timer;
  timer.start();
  while (frame.WorkerRunning() && timer.elapsed() < 300000) Wait(50);
  Wait(500);
}

bool Save(CMainFrame& frame, const QString& path) {
  const bool saved = frame.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CTesselApp::SetIdentity();
  if (argc < 3) {
    std::fprintf(stderr, "usage: veltrano-screenshots SURVEY_DIR OUT_DIR\n");
    return 2;
  }
  const QDir survey(argv[1]);
  const QDir out(argv[2]);
  CMainFrame frame;
  frame.resize(1400, 900);
  frame.move(0, 0);
  frame.StartProject({});
  frame.show();
  Wait(300);

  // Questions are answered as a user would: Yes to "Done".
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (QAbstractButton* yes = box->button(QMessageBox::Yes))
        yes->click();
      else
        box->accept();
    }
  });
  answer.start(50);

  CTesselDoc& doc = frame.Document();
  // The map, read as "Load the map of the measured area" reads the file it is given.
  {
    const std::string path = survey.absoluteFilePath("town.gpf").toStdString();
    const int32_t type = ProjectionTypeFromPath(path);
    CBinaryFile file;
    if (!file.Open(path, CBinaryFile::Mode::Read) || !CheckProjectionMagic(type, file) ||
        !doc.ReadProjection(type, file)) {
      std::fprintf(stderr, "could not read %s\n", path.c_str());
      return 1;
    }
    doc.projectionPath = path;
    doc.mapKind = kMapGeo;
  }
  CDataFile log;
  log.fileName = "drive";
  log.filePath = survey.absoluteFilePath("drive.klf").toStdString();
  log.fileType = kFileKlf;
  log.isUsed = 1;
  doc.dataFiles = {log};
  doc.dataKind = kDataGps;
  SetMetresPerUnit(doc, 1.0);
  doc.StartLoad();
  WaitForWorkers(frame);
  // Show one station in the clustering form.
  doc.SelectChannelInTree(0, true);
  frame.ControlView().RebuildTree();
  Wait(300);
  bool ok = Save(frame, out.filePath("app-raw.png"));

  frame.ControlView().OnCommand(234);  // "Done"
  WaitForWorkers(frame);
  frame.ControlView().OnCommand(247);  // open "View Options"
  frame.ControlView().OnCommand(171);  // and "Channel Selection & Analysis"
  doc.SelectChannelInTree(1, true);
  frame.ControlView().RebuildTree();
  frame.UpdateAllViews();
  Wait(300);
  ok = Save(frame, out.filePath("app-done.png")) && ok;

  doc.SelectChannelInTree(-1, true);
  frame.ControlView().RebuildTree();
  frame.ControlView().OnCommand(247);  // close "View Options" to show the contour controls
  frame.ControlView().OnCommand(190);  // "Plot Contour"
  WaitForWorkers(frame);
  frame.UpdateAllViews();
  Wait(300);
  ok = Save(frame, out.filePath("app-contour.png")) && ok;

  // The calibration of the same stations, with the antenna details a crew notes down.
  doc.apFiles.resize(doc.baseStations.size());
  for (CApFile& ap : doc.apFiles) {
    ap.power = "43";
    ap.antenna = "10";
    ap.height = "30";
  }
  frame.ShowModelCalibration();
  if (auto* calibration = frame.findChild<CModelCalibrationWindow*>("modelCalibration")) {
    calibration->resize(1100, 820);
    calibration->Calibrate();
    Wait(300);
    const bool saved = calibration->grab().save(out.filePath("calibration.png"));
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(out.filePath("calibration.png")));
    ok = saved && ok;
    calibration->close();
  }

  // The column choice, as the user leaves it before OK.
  QTemporaryDir scratch;
  const QString export_ = scratch.filePath("scan.txt");
  {
    QFile file(export_);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write("# receiver export\nGPS Y;GPS X;UTC;Fc [MHz];RX dBuV;Att\n"
               "45,4;-75,7;2006-06-15T09:30:00Z;851,025;12;0\n"
               "45,4;-75,7;2006-06-15T09:30:00Z;854,075;24;0\n"
               "45,4;-75,699846;2006-06-15T09:30:01Z;851,025;14;0\n"
               "45,4;-75,699846;2006-06-15T09:30:01Z;854,075;26;0\n"
               "45,4;-75,699693;2006-06-15T09:30:02Z;851,025;12;10\n");
  }
  CCsvMapping mapping;
  std::string error;
  if (!mapping.Load(export_.toStdString()) ||
      !ParseCsvColumns("lat=GPS Y,lon=GPS X,time=UTC,freq=Fc [MHz],level=RX dBuV", mapping.options, error))
    return 1;
  mapping.Resolve();
  CCsvColumnsDialog columns(mapping, &frame);
  columns.resize(760, 560);
  columns.show();
  Wait(300);
  const bool savedColumns = columns.grab().save(out.filePath("app-csv-columns.png"));
  std::printf("%s %s\n", savedColumns ? "wrote" : "could not write", qPrintable(out.filePath("app-csv-columns.png")));
  ok = savedColumns && ok;
  return ok ? 0 : 1;
}
