#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "app/Icons.h"
#include "app/Printing.h"
#include "app/ProgressDialog.h"
#include "app/QtUiServices.h"
#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/GisExport.h"
#include "export/HtmlReport.h"
#include "export/KmlExport.h"
#include "export/TableExport.h"
#include "views/analysis/StationAnalysisWindow.h"
#include "views/graph/TesselView.h"
#include "views/panel/ControlView.h"
#include "views/table/TableSaveOptionsDialog.h"
#include "views/table/TableView.h"

namespace {

constexpr const char* kWindowTitle = "Veltrano Analyzer";
constexpr int kRecentFiles = 4;
// Commands of ours beyond the original menu.
constexpr int kCmdExportGeoTiff = 33001;
constexpr int kCmdExportGeoPackage = 33002;
constexpr int kCmdStationAnalysis = 33003;

// Status-bar prompts of the commands; the text after "\n" is also the tooltip.
QString Prompt(int id) {
  switch (id) {
    case 57600: return "Create a new document\nNew";
    case 57601: return "Open an existing document\nOpen";
    case 57603: return "Save the active document\nSave";
    case 57604: return "Save the active document with a new name\nSave As";
    case 32798: return "Save the graph as a bitmap file";
    case 32808: return "Save the measurement table as a text file";
    case 57607: return "Print the active document\nPrint";
    case 57609: return "Display full pages\nPrint Preview";
    case 57606: return "Change the printer and printing options\nPrint Setup";
    case 57665: return "Quit the application\nExit";
    case 59392: return "Show or hide the toolbar\nToggle ToolBar";
    case 59393: return "Show or hide the status bar\nToggle StatusBar";
    case 32813: return "Show the information of the map";
    case 32810: return "Show the graph window";
    case 32811: return "Show the table window";
    case 57664: return "Display program information and version\nAbout";
    case 32801: return "Open the help of Veltrano Analyzer";
    case 32774: return "Load the map of the measured area";
    case 32817: return "Load multiple projection files";
    case 32816: return "Show the geo-code map";
    case 32812: return "Select points";
    case 32794: return "Select the metric";
    case 32815: return "Show directions";
    case 32797: return "Information Window";
    case 32804: return "Show Legend";
    case 32814: return "Move base station";
    case 32775: return "Ruler";
    case 32783: return "Zoom in";
    case 32784: return "Zoom out";
    case 32786: return "Fit in the window";
    case 32806: return "Fit in the map/path";
    case 32791: return "Create a Kml file";
    case 32803: return "Create a Html report";
    default: return {};
  }
}

// Commands the document carries out.
bool RunDocumentCommand(CTesselDoc& doc, int id) {
  switch (id) {
    case 57600: doc.OnNewDocument(); return true;
    case 57601: doc.OpenWorkspace(); return true;
    case 57603: doc.SaveWorkspace(); return true;
    case 57604: doc.SaveWorkspaceAs(); return true;
    case 32774: doc.OnLoadMap(); return true;
    case 32817: doc.LoadMapSet(); return true;
    case 32794: doc.SelectMetric(); return true;
    default: return false;
  }
}

bool IsDocumentCommand(int id) {
  switch (id) {
    case 57600:
    case 57601:
    case 57603:
    case 57604:
    case 32774:
    case 32817:
    case 32794: return true;
    default: return false;
  }
}

bool IsFrameCommand(int id) {
  switch (id) {
    case 57607:
    case 57609:
    case 57606:
    case 32808:
    case 32810:
    case 32811:
    case 32801:
    case 57664:
    case 57665:
    case 59392:
    case 59393: return true;
    default: return false;
  }
}

}  // namespace

CMainFrame::CMainFrame() {
  setWindowIcon(ApplicationIcon());
  ui_ = std::make_unique<CQtUiServices>(*this);
  doc_ = std::make_unique<CTesselDoc>(*ui_);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  controlView_ = new CControlView(*doc_, splitter_);
  connect(controlView_, &CControlView::stationAnalysisRequested, this, [this](int s) { ShowStationAnalysis(s); });
  graphView_ = new CTesselView(*doc_, splitter_);
  ConnectGraph();
  splitter_->addWidget(controlView_);
  splitter_->addWidget(graphView_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({237, 963});
  setCentralWidget(splitter_);

  panelProgress_ = new CProgressDialog(this);
  graphProgress_ = new CProgressDialog(this);

  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  splash_.CreateSplash(this);
  UpdateWindowTitle();
  UpdateCommandStates();
  resize(1200, 800);
}

CMainFrame::~CMainFrame() = default;

IGraphView& CMainFrame::GraphView() {
  if (graphView_) return *graphView_;
  return noGraph_;
}

CTableView* CMainFrame::TableWidget() const { return qobject_cast<CTableView*>(RightPane()); }

QWidget* CMainFrame::RightPane() const { return splitter_->widget(1); }

QAction* CMainFrame::CommandAction(int id, const QString& text) {
  QAction* action = actions_.value(id);
  if (!action) {
    action = new QAction(text, this);
    action->setData(id);
    action->setIcon(CommandIcon(id));
    const QString prompt = Prompt(id);
    action->setStatusTip(prompt.section('\n', 0, 0));
    action->setToolTip(prompt.contains('\n') ? prompt.section('\n', 1) : prompt);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_.insert(id, action);
  } else if (!text.isEmpty()) {
    action->setText(text);
  }
  return action;
}

QAction* CMainFrame::AddEntry(QMenu* menu, const QString& text, int id, const QKeySequence& key, bool enabled) {
  QAction* action = CommandAction(id, text);
  menu->addAction(action);
  if (!key.isEmpty()) action->setShortcut(key);
  action->setEnabled(enabled);
  return action;
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  fileMenu_ = file;
  AddEntry(file, "&New Project", 57600, QKeySequence("Ctrl+N"), true);
  AddEntry(file, "&Open Existing Project ", 57601, QKeySequence("Ctrl+O"), true);
  AddEntry(file, "&Save Project", 57603, QKeySequence("Ctrl+S"), true);
  AddEntry(file, "Save Project &As...", 57604, {}, true);
  file->addSeparator();
  QAction* saveGraph = AddEntry(file, "Save Graph Image...", 32798, {}, true);
  connect(saveGraph, &QAction::triggered, this, [this] { SaveGraphImage(*doc_); });
  QAction* kml = AddEntry(file, "Create a Kml file", 32791, {}, true);
  connect(kml, &QAction::triggered, this, [this] {
    // The picture is what the graph shows: placed by the visible part of the world window.
    ExportKml(*doc_, documentTitle_.toStdString(),
              graphView_ ? graphView_->ViewState().visibleWindow : CVisibleWindow{});
  });
  QAction* report = AddEntry(file, "Create a Html report", 32803, {}, true);
  connect(report, &QAction::triggered, this, [this] {
    CreateHtmlReport(*doc_, documentTitle_.toStdString(),
                     ReportDataFolder(QCoreApplication::applicationDirPath().toStdString()));
  });
  // The numbers behind the coverage, for GIS tools.
  QAction* geotiff = AddEntry(file, "Export Coverage as GeoTIFF...", kCmdExportGeoTiff, {}, true);
  connect(geotiff, &QAction::triggered, this, [this] { ExportCoverageGeoTiff(*doc_); });
  QAction* gpkg = AddEntry(file, "Export Results as GeoPackage...", kCmdExportGeoPackage, {}, true);
  connect(gpkg, &QAction::triggered, this, [this] { ExportResultsGeoPackage(*doc_); });
  AddEntry(file, "Save &Table As...", 32808);
  file->addSeparator();
  AddEntry(file, "&Print...", 57607, QKeySequence("Ctrl+P"));
  AddEntry(file, "Print Pre&view", 57609);
  AddEntry(file, "P&rint Setup...", 57606);
  file->addSeparator();
  recentAnchor_ = AddEntry(file, "Recent File", 57616);
  file->addSeparator();
  AddEntry(file, "E&xit", 57665, {}, true);
  connect(file, &QMenu::aboutToShow, this, [this] {
    FillRecentMenu();
    UpdateCommandStates();
  });

  CreateEditMenu();

  QMenu* view = menuBar()->addMenu("&View");
  QAction* toolbarEntry = AddEntry(view, "&Toolbar", 59392, {}, true);
  toolbarEntry->setCheckable(true);
  toolbarEntry->setChecked(true);
  QAction* statusBarEntry = AddEntry(view, "&Status Bar", 59393, {}, true);
  statusBarEntry->setCheckable(true);
  statusBarEntry->setChecked(true);
  view->addSeparator();
  AddEntry(view, "Map Info...", 32813);
  QAction* analysis = AddEntry(view, "Station &Analysis...", kCmdStationAnalysis, {}, true);
  connect(analysis, &QAction::triggered, this, [this] { ShowStationAnalysis(-1); });

  QMenu* window = menuBar()->addMenu("Window");
  AddEntry(window, "Graph Window", 32810);
  AddEntry(window, "Table Window", 32811);
  connect(window, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

  QMenu* help = menuBar()->addMenu("&Help");
  AddEntry(help, "&About Veltrano...", 57664, {}, true);
  AddEntry(help, "Help Using Veltrano...", 32801, {}, true);

  // F6 and Shift+F6 move the focus between the panes.
  auto* nextPane = new QAction(this);
  nextPane->setShortcut(QKeySequence(Qt::Key_F6));
  connect(nextPane, &QAction::triggered, this, [this] {
    QWidget* to = controlView_->isAncestorOf(focusWidget()) || focusWidget() == controlView_ ? RightPane()
                                                                                           : controlView_;
    to->setFocus(Qt::ShortcutFocusReason);
  });
  auto* previousPane = new QAction(this);
  previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  connect(previousPane, &QAction::triggered, nextPane, &QAction::trigger);
  addAction(nextPane);
  addAction(previousPane);
}

void CMainFrame::ConnectGraph() {
  connect(graphView_, &CTesselView::positionText, this, &CMainFrame::SetStatusPaneText);
}

void CMainFrame::CreateEditMenu() {
  QUndoStack& stack = doc_->Edits().Stack();
  QMenu* edit = menuBar()->addMenu("&Edit");
  undoAction_ = edit->addAction("&Undo");
  undoAction_->setShortcut(QKeySequence::Undo);
  redoAction_ = edit->addAction("&Redo");
  redoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  // A worker owns the document until it ends: no edit may be undone under it.
  connect(undoAction_, &QAction::triggered, this, [this, &stack] {
    if (!workerRunning_) stack.undo();
  });
  connect(redoAction_, &QAction::triggered, this, [this, &stack] {
    if (!workerRunning_) stack.redo();
  });
  auto texts = [this, &stack] {
    undoAction_->setEnabled(stack.canUndo() && !workerRunning_);
    redoAction_->setEnabled(stack.canRedo() && !workerRunning_);
    undoAction_->setText(stack.canUndo() ? "&Undo " + stack.undoText() : "&Undo");
    redoAction_->setText(stack.canRedo() ? "&Redo " + stack.redoText() : "&Redo");
  };
  connect(&stack, &QUndoStack::indexChanged, this, texts);
  connect(&stack, &QUndoStack::cleanChanged, this, [this](bool clean) {
    setWindowModified(!clean);
    UpdateWindowTitle();
  });
  connect(edit, &QMenu::aboutToShow, this, texts);
  texts();
}

void CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar("Standard", this);
  toolBar_->setObjectName("toolbar128");
  toolBar_->setIconSize(QSize(16, 15));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  const int layout[] = {57600, 32774, 32817, 32816, 32812, 32794, 0,     57601, 57603, 57607, 0,
                        32815, 32797, 32804, 32814, 0,     32775, 32783, 32784, 32786, 32806, 0,
                        32791, 32803, 57664};
  for (int id : layout) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    QAction* action = CommandAction(id, Prompt(id).section('\n', 0, 0));
    toolBar_->addAction(action);
  }
  actions_.value(57664)->setToolTip("About");
  addToolBar(Qt::TopToolBarArea, toolBar_);
  QAction* toolbarEntry = actions_.value(59392);
  connect(toolbarEntry, &QAction::toggled, toolBar_, &QWidget::setVisible);
  connect(toolBar_, &QToolBar::visibilityChanged, toolbarEntry, &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
  statusBar()->showMessage("Ready");
  positionPane_ = new QLabel("Mouse Position", this);
  positionPane_->setObjectName("pane61446");
  positionPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusBar()->addPermanentWidget(positionPane_);
  for (const char* lock : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(lock, this);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setEnabled(false);
    statusBar()->addPermanentWidget(pane);
  }
  QAction* statusBarEntry = actions_.value(59393);
  connect(statusBarEntry, &QAction::toggled, statusBar(), &QWidget::setVisible);
}

// ---- Status bar and title ----------------------------------------------------------------

void CMainFrame::SetStatusPaneText(const QString& text) {
  positionPane_->setText(text);
  positionPane_->setMinimumWidth(positionPane_->fontMetrics().horizontalAdvance(text) +
                                 2 * positionPane_->frameWidth() + 4);
}

QString CMainFrame::StatusPaneText() const { return positionPane_->text(); }

void CMainFrame::SetDocumentTitle(const QString& title) {
  documentTitle_ = title;
  UpdateWindowTitle();
}

void CMainFrame::SetDocumentPath(const QString& path, bool addToRecentFiles) {
  documentTitle_ = QFileInfo(path).fileName();
  if (addToRecentFiles && !path.isEmpty()) AddRecentFile(path);
  UpdateWindowTitle();
}

void CMainFrame::UpdateWindowTitle() {
  // The star marks edits since the last save (or since the project was built).
  const QString mark = isWindowModified() ? "*" : "";
  // The table window names itself after the document.
  const QString title = tableShown_ ? documentTitle_ + " (Table View)" : documentTitle_;
  setWindowTitle(title.isEmpty() ? mark + kWindowTitle : title + mark + " - " + kWindowTitle);
}

// ---- Views --------------------------------------------------------------------------------

void CMainFrame::UpdateAllViews() {
  if (workerRunning_) return;
  UpdateCommandStates();
  controlView_->RefreshFromDocument();
  if (graphView_) graphView_->Invalidate();
  // A run, a marker move or a typed position may have changed the models it plots.
  if (stationAnalysis_) stationAnalysis_->ModelChanged();
}

void CMainFrame::ShowStationAnalysis(int station) {
  if (!stationAnalysis_) stationAnalysis_ = new CStationAnalysisWindow(*doc_, this);
  if (station < 0) station = stationAnalysis_->isVisible() ? stationAnalysis_->Station() : doc_->panel.selectedBsIndex;
  if (station < 0) station = 0;
  stationAnalysis_->ShowStation(station);
}

void CMainFrame::SetWorkerRunning(bool running) {
  workerRunning_ = running;
  centralWidget()->setEnabled(!running);
  menuBar()->setEnabled(!running);
  toolBar_->setEnabled(!running);
  controlView_->SetDocumentBusy(running);
  if (graphView_) graphView_->SetDocumentBusy(running);
  // The plots paint from the document, which a worker is changing: out of sight until it ends.
  if (stationAnalysis_) {
    if (running) {
      analysisWasShown_ = stationAnalysis_->isVisible();
      stationAnalysis_->hide();
    } else if (analysisWasShown_) {
      stationAnalysis_->show();
    }
  }
  QUndoStack& stack = doc_->Edits().Stack();
  undoAction_->setEnabled(!running && stack.canUndo());
  redoAction_->setEnabled(!running && stack.canRedo());
  if (!running) UpdateAllViews();
}

void CMainFrame::ReplaceRightPane(QWidget* view) {
  const QList<int> sizes = splitter_->sizes();
  QWidget* old = splitter_->replaceWidget(1, view);
  if (old) old->deleteLater();
  if (old) old->hide();
  splitter_->setSizes(sizes);
  view->show();
}

void CMainFrame::ShowTableWindow() {
  if (TableWidget()) return;
  CTesselDoc& d = *doc_;
  tableShown_ = true;
  savedShowMap = d.graph.showMap;
  d.activeViewKind = 1;
  savedResultsValid = d.resultsValid;
  savedCoverageReady = d.coverageReady;
  d.resultsValid = 0;
  d.coverageReady = 0;
  savedViewOptionsExpanded = d.panel.viewOptionsExpanded;
  savedChannelSectionExpanded = d.panel.channelSectionExpanded;
  savedMeasurementInfoExpanded = d.panel.measurementInfoExpanded;
  savedReliabilityExpanded = d.panel.reliabilityExpanded;
  d.panel.viewOptionsExpanded = d.panel.channelSectionExpanded = 0;
  d.panel.measurementInfoExpanded = d.panel.reliabilityExpanded = 0;
  controlView_->RefreshFromDocument();
  controlView_->repaint();
  controlView_->show();
  graphView_ = nullptr;
  ReplaceRightPane(new CTableView(d));
  SetStatusPaneText(QString::asprintf("%d Channels", int(d.baseStations.size())));
  UpdateWindowTitle();
  UpdateCommandStates();
}

void CMainFrame::ShowGraphWindow() {
  if (graphView_) return;
  CTesselDoc& d = *doc_;
  tableShown_ = false;
  d.activeViewKind = 0;
  d.resultsValid = savedResultsValid;
  d.coverageReady = savedCoverageReady;
  d.panel.viewOptionsExpanded = savedViewOptionsExpanded;
  d.panel.channelSectionExpanded = savedChannelSectionExpanded;
  d.panel.measurementInfoExpanded = savedMeasurementInfoExpanded;
  d.panel.reliabilityExpanded = savedReliabilityExpanded;
  controlView_->RefreshFromDocument();
  controlView_->repaint();
  // A new graph starts from its initial state: the whole world window, no click mode.
  graphView_ = new CTesselView(d);
  ConnectGraph();
  ReplaceRightPane(graphView_);
  UpdateWindowTitle();
  d.graph.showMap = savedShowMap;
  graphView_->ResetZoom();
  UpdateCommandStates();
}

// ---- Commands -------------------------------------------------------------------------------

std::optional<bool> CMainFrame::CommandEnabled(int id) const {
  const CTesselDoc& d = *doc_;
  const bool anyResults = savedResultsValid || d.resultsValid;
  switch (id) {
    case 32810: return graphView_ == nullptr && anyResults;
    case 32811: return TableWidget() == nullptr && anyResults;
    case 32794: return d.activeViewKind == 0;
    case 57600:
    case 57601:
    case 57603:
    case 57604:
    case 32774:
    case 32817:
    case 57664:
    case 32801:
    case 57665:
    case 59392:
    case 59393: return true;
    // Printing: the graph's last picture or the table.
    case 57607:
    case 57609: return TableWidget() != nullptr || (graphView_ && !d.graphSnapshot.isNull());
    case 57606: return true;
    case 32808: return TableWidget() != nullptr;
    // The graph's own commands: disabled while the table is shown.
    case 32813:
    case 32816:
    case 32812:
    case 32815:
    case 32797:
    case 32804:
    case 32814:
    case 32775:
    case 32783:
    case 32784:
    case 32786:
    case 32806:
      if (!graphView_) return false;
      return graphView_->CommandEnabled(id).value_or(false);
    default: return std::nullopt;  // commands wired elsewhere keep their own state
  }
}

void CMainFrame::UpdateCommandStates() {
  for (auto it = actions_.begin(); it != actions_.end(); ++it) {
    if (std::optional<bool> enabled = CommandEnabled(it.key())) it.value()->setEnabled(*enabled);
    // The graph's modes and toggles show their state; other checkable entries keep theirs.
    if (std::optional<bool> checked = graphView_ ? graphView_->CommandChecked(it.key()) : std::nullopt) {
      it.value()->setCheckable(true);
      it.value()->setChecked(*checked);
    }
  }
}

QString CMainFrame::CommandHandler(int id) const {
  std::optional<bool> enabled = CommandEnabled(id);
  if (enabled && !*enabled) return {};
  if (controlView_->Control(id)) return "panel";
  if (IsDocumentCommand(id)) return "document";
  if (graphView_ && graphView_->CommandEnabled(id)) return "graph";
  if (IsFrameCommand(id)) return "frame";
  return {};
}

bool CMainFrame::OnCommand(int id) {
  if (workerRunning_) return false;
  std::optional<bool> enabled = CommandEnabled(id);
  if (enabled && !*enabled) return false;
  // The panel first: its own controls, then (through the right view, which passes on)
  // the document.
  if (controlView_->Control(id)) return controlView_->OnCommand(id);
  if (RunDocumentCommand(*doc_, id)) {
    UpdateCommandStates();
    return true;
  }
  if (graphView_ && graphView_->OnCommand(id)) {
    UpdateCommandStates();
    return true;
  }
  switch (id) {
    case 57607: PrintPane(this, Printer(), *doc_, TableWidget() != nullptr); return true;
    case 57609: PreviewPane(this, Printer(), *doc_, TableWidget() != nullptr); return true;
    case 57606: SetUpPrinter(this, Printer()); return true;
    case 32808: SaveTable(); return true;
    case 32810: ShowGraphWindow(); return true;
    case 32811: ShowTableWindow(); return true;
    case 57664: ShowAbout(); return true;
    case 32801: ShowHelp(); return true;
    case 57665: close(); return true;
    default: return false;  // 59392 and 59393 toggle through their check
  }
}

QPrinter& CMainFrame::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool CMainFrame::SaveTable() {
  CTableSaveOptionsDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return false;
  return SaveTableAs(*doc_, dialog.options, documentTitle_.toStdString());
}

void CMainFrame::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainFrame::ShowHelp() {
  auto* help = new CHelpWindow(nullptr);
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->show();
}

void CMainFrame::ShowSplashFor(int milliseconds) {
  splash_.ShowSplash();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 50);
  splash_.HideSplash();
}

// ---- Recent files and start-up --------------------------------------------------------------

QStringList CMainFrame::RecentFiles() const {
  QSettings settings;
  settings.beginGroup("Recent File List");
  QStringList files;
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString path = settings.value(QString("File%1").arg(i)).toString();
    if (!path.isEmpty()) files << path;
  }
  return files;
}

namespace {

void WriteRecentFiles(const QStringList& files) {
  QSettings settings;
  settings.beginGroup("Recent File List");
  for (int i = 1; i <= kRecentFiles; ++i) {
    if (i <= files.size())
      settings.setValue(QString("File%1").arg(i), files[i - 1]);
    else
      settings.remove(QString("File%1").arg(i));
  }
}

}  // namespace

void CMainFrame::AddRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  const QString full = QFileInfo(path).absoluteFilePath();
  files.removeAll(full);
  files.prepend(full);
  WriteRecentFiles(files);
}

void CMainFrame::FillRecentMenu() {
  for (QAction* a : recentActions_) {
    fileMenu_->removeAction(a);
    a->deleteLater();
  }
  recentActions_.clear();
  const QStringList files = RecentFiles();
  recentAnchor_->setVisible(files.isEmpty());
  for (int i = 0; i < files.size(); ++i) {
    auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(files[i]), this);
    connect(action, &QAction::triggered, this, [this, path = files[i]] { OpenRecentFile(path); });
    fileMenu_->insertAction(recentAnchor_, action);
    recentActions_ << action;
  }
}

bool CMainFrame::OpenRecentFile(const QString& path) {
  if (workerRunning_) return false;
  if (doc_->OpenDocument(path.toStdString())) {
    UpdateAllViews();
    return true;
  }
  // A file that cannot be opened leaves the list.
  QStringList files = RecentFiles();
  files.removeAll(path);
  WriteRecentFiles(files);
  return false;
}

void CMainFrame::StartProject(const QString& path) {
  // The start-up request that makes the empty project asks nothing.
  doc_->OnNewDocument();
  // A file that cannot be opened has shown its message; the empty project stays.
  if (!path.isEmpty()) doc_->OpenDocument(path.toStdString());
  doc_->projectStarted = 1;
  UpdateAllViews();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A worker writes the document until it ends; closing now would pull it away.
  if (workerRunning_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
