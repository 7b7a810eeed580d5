#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>

#include "app/ProgressDialog.h"
#include "app/QtUiServices.h"
#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/HtmlReport.h"
#include "export/KmlExport.h"
#include "views/graph/TesselView.h"
#include "views/panel/ControlView.h"

namespace {

constexpr const char* kWindowTitle = "Veltrano Analyzer";

QAction* AddEntry(QMenu* menu, const QString& text, int id, const QKeySequence& key = {}, bool enabled = false) {
  QAction* action = menu->addAction(text);
  action->setData(id);
  if (!key.isEmpty()) action->setShortcut(key);
  action->setEnabled(enabled);
  return action;
}

}  // namespace

CMainFrame::CMainFrame() {
  ui_ = std::make_unique<CQtUiServices>(*this);
  doc_ = std::make_unique<CTesselDoc>(*ui_);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  controlView_ = new CControlView(*doc_, splitter_);
  graphView_ = new CTesselView(*doc_, splitter_);
  splitter_->addWidget(controlView_);
  splitter_->addWidget(graphView_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({237, 800});
  setCentralWidget(splitter_);

  panelProgress_ = new CProgressDialog(this);
  graphProgress_ = new CProgressDialog(this);

  positionPane_ = new QLabel("Mouse Position", this);
  statusBar()->addPermanentWidget(positionPane_);
  statusBar()->showMessage("Ready");

  CreateMenus();
  UpdateWindowTitle();
  resize(1200, 800);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* newProject = AddEntry(file, "&New Project", 57600, QKeySequence("Ctrl+N"), true);
  connect(newProject, &QAction::triggered, this, [this] { doc_->OnNewDocument(); });
  QAction* open = AddEntry(file, "&Open Existing Project ", 57601, QKeySequence("Ctrl+O"), true);
  connect(open, &QAction::triggered, this, [this] { doc_->OpenWorkspace(); });
  QAction* save = AddEntry(file, "&Save Project", 57603, QKeySequence("Ctrl+S"), true);
  connect(save, &QAction::triggered, this, [this] { doc_->SaveWorkspace(); });
  QAction* saveAs = AddEntry(file, "Save Project &As...", 57604, {}, true);
  connect(saveAs, &QAction::triggered, this, [this] { doc_->SaveWorkspaceAs(); });
  file->addSeparator();
  QAction* saveGraph = AddEntry(file, "Save Graph Image...", 32798, {}, true);
  connect(saveGraph, &QAction::triggered, this, [this] { SaveGraphImage(*doc_); });
  QAction* kml = AddEntry(file, "Create a Kml file", 32791, {}, true);
  connect(kml, &QAction::triggered, this, [this] { ExportKml(*doc_, documentTitle_.toStdString()); });
  QAction* report = AddEntry(file, "Create a Html report", 32803, {}, true);
  connect(report, &QAction::triggered, this, [this] {
    CreateHtmlReport(*doc_, documentTitle_.toStdString(),
                     ReportDataFolder(QCoreApplication::applicationDirPath().toStdString()));
  });
  AddEntry(file, "Save &Table As...", 32808);
  file->addSeparator();
  AddEntry(file, "&Print...", 57607, QKeySequence("Ctrl+P"));
  AddEntry(file, "Print Pre&view", 57609);
  AddEntry(file, "P&rint Setup...", 57606);
  file->addSeparator();
  AddEntry(file, "Recent File", 57616);
  file->addSeparator();
  QAction* exit = AddEntry(file, "E&xit", 57665, {}, true);
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu("&View");
  QAction* statusBarEntry = AddEntry(view, "&Status Bar", 59393, {}, true);
  statusBarEntry->setCheckable(true);
  statusBarEntry->setChecked(true);
  connect(statusBarEntry, &QAction::toggled, statusBar(), &QWidget::setVisible);
  view->addSeparator();
  AddEntry(view, "Map Info...", 32813);

  QMenu* window = menuBar()->addMenu("Window");
  AddEntry(window, "Graph Window", 32810);
  AddEntry(window, "Table Window", 32811);

  QMenu* help = menuBar()->addMenu("&Help");
  QAction* about = AddEntry(help, "&About Veltrano...", 57664, {}, true);
  connect(about, &QAction::triggered, this, [this] {
    QMessageBox::about(this, "About Veltrano Analyzer", "Veltrano Analyzer Version 3.0.4");
  });
  AddEntry(help, "Help Using Veltrano...", 32801);
}

void CMainFrame::SetStatusPaneText(const QString& text) {
  positionPane_->setText(text);
  positionPane_->setMinimumWidth(positionPane_->fontMetrics().horizontalAdvance(text));
}

void CMainFrame::SetDocumentTitle(const QString& title) {
  documentTitle_ = title;
  UpdateWindowTitle();
}

void CMainFrame::SetDocumentPath(const QString& path, bool) {
  documentTitle_ = path.section('/', -1);
  UpdateWindowTitle();
}

void CMainFrame::UpdateWindowTitle() {
  setWindowTitle(documentTitle_.isEmpty() ? QString(kWindowTitle) : documentTitle_ + " - " + kWindowTitle);
}

void CMainFrame::UpdateAllViews() {
  if (workerRunning_) return;
  controlView_->RefreshFromDocument();
  graphView_->update();
}

void CMainFrame::SetWorkerRunning(bool running) {
  workerRunning_ = running;
  centralWidget()->setEnabled(!running);
  menuBar()->setEnabled(!running);
  controlView_->SetDocumentBusy(running);
  graphView_->SetDocumentBusy(running);
  if (!running) UpdateAllViews();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A worker writes the document until it ends; closing now would pull it away.
  if (workerRunning_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
