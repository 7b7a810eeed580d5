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

#include "app/Commands.h"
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
#include "views/analysis/ModelCalibrationWindow.h"
#include "views/analysis/StationAnalysisWindow.h"
#include "views/graph/TesselView.h"
#include "views/panel/ControlView.h"
#include "views/table/TableSaveOptionsDialog.h"
#include "views/table/TableView.h"

namespace {

constexpr const char* kWindowTitle = "Veltrano Analyzer";
constexpr int kRecentFiles = 4;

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

CMainFrame::~CMainFrame() {
  // The document and its undo stack go before the title and the widgets they would
  // report to: take the frame off the stack's signals and close the views that read the
  // document while it is still whole.
  QObject::disconnect(&doc_->Edits().Stack(), nullptr, this, nullptr);
  delete stationAnalysis_;
  stationAnalysis_ = nullptr;
  delete modelCalibration_;
  modelCalibration_ = nullptr;
  graphView_ = nullptr;
  controlView_ = nullptr;
  delete splitter_;
  splitter_ = nullptr;
  doc_.reset();
}

IGraphView& CMainFrame::GraphView() {
  if (graphView_) return *graphView_;
  return noGraph_;
}

CTableView* CMainFrame::TableWidget() const { return qobject_cast<CTableView*>(RightPane()); }

QWidget* CMainFrame::RightPane() const { return splitter_->widget(1); }

QAction* CMainFrame::CommandAction(int id) {
  QAction* action = actions_.value(id);
  if (action) return action;
  const CCommand* command = FindCommand(id);
  Q_ASSERT(command);
  action = new QAction(command->text, this);
  action->setData(id);
  action->setIcon(CommandIcon(id));
  const QString& prompt = command->prompt;
  action->setStatusTip(prompt.section('\n', 0, 0));
  action->setToolTip(prompt.contains('\n') ? prompt.section('\n', 1) : prompt);
  if (!command->key.isEmpty()) action->setShortcut(command->key);
  action->setEnabled(false);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  actions_.insert(id, action);
  return action;
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<int>& layout) {
  for (int id : layout) {
    if (id == 0)
      menu->addSeparator();
    else
      menu->addAction(CommandAction(id));
  }
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  fileMenu_ = file;
  FillMenu(file, kFileMenuLayout);
  recentAnchor_ = actions_.value(command::kRecentFile);
  connect(file, &QMenu::aboutToShow, this, [this] {
    FillRecentMenu();
    UpdateCommandStates();
  });

  CreateEditMenu();

  QMenu* view = menuBar()->addMenu("&View");
  FillMenu(view, kViewMenuLayout);
  for (int id : {command::kToggleToolBar, command::kToggleStatusBar}) {
    actions_.value(id)->setCheckable(true);
    actions_.value(id)->setChecked(true);
  }
  connect(view, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

  QMenu* window = menuBar()->addMenu("Window");
  FillMenu(window, kWindowMenuLayout);
  connect(window, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

  QMenu* help = menuBar()->addMenu("&Help");
  FillMenu(help, kHelpMenuLayout);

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
  // Nor while a marker is being dragged: the drop would land in another state.
  connect(undoAction_, &QAction::triggered, this, [this] {
    if (!workerRunning_) doc_->Edits().Undo();
  });
  connect(redoAction_, &QAction::triggered, this, [this] {
    if (!workerRunning_) doc_->Edits().Redo();
  });
  auto texts = [this, &stack] {
    const bool dragging = doc_->Edits().MoveInProgress();
    undoAction_->setEnabled(stack.canUndo() && !workerRunning_ && !dragging);
    redoAction_->setEnabled(stack.canRedo() && !workerRunning_ && !dragging);
    undoAction_->setText(stack.canUndo() ? "&Undo " + stack.undoText() : "&Undo");
    redoAction_->setText(stack.canRedo() ? "&Redo " + stack.redoText() : "&Redo");
  };
  connect(&stack, &QUndoStack::indexChanged, this, texts);
  connect(&stack, &QUndoStack::indexChanged, this, &CMainFrame::UpdateWindowTitle);
  connect(&stack, &QUndoStack::cleanChanged, this, &CMainFrame::UpdateWindowTitle);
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
  for (int id : kToolBarLayout) {
    if (id == 0)
      toolBar_->addSeparator();
    else
      toolBar_->addAction(CommandAction(id));
  }
  actions_.value(command::kAbout)->setToolTip("About");
  addToolBar(Qt::TopToolBarArea, toolBar_);
  QAction* toolbarEntry = actions_.value(command::kToggleToolBar);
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
  QAction* statusBarEntry = actions_.value(command::kToggleStatusBar);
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
  // The star marks work not saved yet (edits, or a project built and not saved).
  const QString mark = doc_ && doc_->IsModified() ? "*" : "";
  // The table window names itself after the document.
  const QString title = tableShown_ ? documentTitle_ + " (Table View)" : documentTitle_;
  setWindowTitle(title.isEmpty() ? mark + kWindowTitle : title + mark + " - " + kWindowTitle);
}

// ---- Views --------------------------------------------------------------------------------

void CMainFrame::UpdateAllViews() {
  if (workerRunning_) return;
  UpdateCommandStates();
  UpdateWindowTitle();
  controlView_->RefreshFromDocument();
  if (graphView_) graphView_->Invalidate();
  // A run, a marker move or a typed position may have changed the models it plots.
  if (stationAnalysis_) stationAnalysis_->ModelChanged();
  if (modelCalibration_) modelCalibration_->ModelChanged();
}

void CMainFrame::ShowModelCalibration() {
  if (!modelCalibration_) modelCalibration_ = new CModelCalibrationWindow(*doc_, this);
  modelCalibration_->ShowWindow();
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
  if (modelCalibration_) {
    if (running) {
      calibrationWasShown_ = modelCalibration_->isVisible();
      modelCalibration_->hide();
    } else if (calibrationWasShown_) {
      modelCalibration_->show();
    }
  }
  QUndoStack& stack = doc_->Edits().Stack();
  undoAction_->setEnabled(!running && stack.canUndo());
  redoAction_->setEnabled(!running && stack.canRedo());
  if (running) {
    // Nothing may be chosen while the worker owns the document.
    for (QAction* action : std::as_const(actions_)) action->setEnabled(false);
    return;
  }
  // What the worker asked of the views, in its order, now that it has let go.
  ui_->ApplyViewCalls();
  UpdateAllViews();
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
  // The document's flows refuse their commands while another view is active; the
  // panel shows its closed state. No result or section flag of the project changes.
  d.activeViewKind = 1;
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
  controlView_->RefreshFromDocument();
  controlView_->repaint();
  // A new graph starts from its initial state: the whole world window, no click mode.
  graphView_ = new CTesselView(d);
  ConnectGraph();
  ReplaceRightPane(graphView_);
  UpdateWindowTitle();
  graphView_->ResetZoom();
  UpdateCommandStates();
}

// ---- Commands -------------------------------------------------------------------------------

std::optional<bool> CMainFrame::CommandEnabled(int id) const {
  const CCommand* command = FindCommand(id);
  if (!command) return std::nullopt;  // the panel's own controls keep their own state
  if (workerRunning_) return false;
  return !command->enabled || command->enabled(*this);
}

void CMainFrame::UpdateCommandStates() {
  // The rules read the document, which a running worker owns: the window stays locked.
  if (workerRunning_) return;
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
  const CCommand* command = FindCommand(id);
  if (!command) return {};
  switch (command->owner) {
    case CommandOwner::Document: return "document";
    case CommandOwner::Graph: return "graph";
    case CommandOwner::Frame: return "frame";
  }
  return {};
}

bool CMainFrame::OnCommand(int id) {
  if (workerRunning_) return false;
  std::optional<bool> enabled = CommandEnabled(id);
  if (enabled && !*enabled) return false;
  // A failure inside a command ends in a message, never in the loss of the project.
  try {
    // The panel first: its own controls, then (through the right view, which passes on)
    // the document.
    if (controlView_->Control(id)) return controlView_->OnCommand(id);
    const CCommand* entry = FindCommand(id);
    if (!entry) return false;
    if (entry->run) {
      entry->run(*this);
    } else if (!graphView_ || !graphView_->OnCommand(id)) {
      return false;
    }
    // The graph's toggles that the workspace keeps.
    if (id == command::kGeoCodeMap || id == command::kLegend) doc_->SetModified();
  } catch (const std::exception& e) {
    ReportCommandFailure(e.what());
  } catch (...) {
    ReportCommandFailure("unknown error");
  }
  UpdateCommandStates();
  return true;
}

void CMainFrame::ReportCommandFailure(const std::string& reason) {
  ui_->PanelProgress().Hide();
  ui_->GraphProgress().Hide();
  ui_->ShowMessage("The command failed: " + reason, "Veltrano", MsgIcon::Error, MsgButtons::Ok);
  UpdateAllViews();
}

void CMainFrame::ExportGraphImage() {
  if (!graphView_) return;
  SaveGraphImage(*doc_, graphView_->ViewState().snapshot);
}

void CMainFrame::ExportKmlFile() {
  if (!graphView_) return;
  const CGraphViewState& view = graphView_->ViewState();
  const KmlResult result = ExportKml(*doc_, view.snapshot, documentTitle_.toStdString(), view.visibleWindow);
  // An enabled command says why it did nothing.
  const char* why = nullptr;
  switch (result) {
    case KmlResult::NoGpsData: why = "A KML file needs the data of a GPS survey."; break;
    case KmlResult::NoMapFrame: why = "A KML file needs positions in latitude and longitude."; break;
    case KmlResult::NoPicture: why = "The graph has not been painted yet."; break;
    default: break;
  }
  if (why) ui_->ShowMessage(why, "Create a Kml file", MsgIcon::Information, MsgButtons::Ok);
}

void CMainFrame::PrintActivePane(bool preview) {
  const QImage snapshot = graphView_ ? graphView_->ViewState().snapshot : QImage();
  if (preview)
    PreviewPane(this, Printer(), *doc_, snapshot, TableWidget() != nullptr);
  else
    PrintPane(this, Printer(), *doc_, snapshot, TableWidget() != nullptr);
}

void CMainFrame::SetUpPrinter() { ::SetUpPrinter(this, Printer()); }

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
  // A child of the frame, so it closes with the program; still a window of its own.
  auto* help = new CHelpWindow(this);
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
  // Cancel keeps the project and the list as they are.
  const CTesselDoc::RecentOpen result = doc_->OpenRecentEntry(path.toStdString());
  if (result == CTesselDoc::RecentOpen::Opened) {
    UpdateAllViews();
    return true;
  }
  if (result == CTesselDoc::RecentOpen::Declined) return false;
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
  // Unsaved work is asked about; Cancel keeps the window open.
  if (!doc_->SaveModified()) {
    event->ignore();
    return;
  }
  if (stationAnalysis_) stationAnalysis_->close();
  if (modelCalibration_) modelCalibration_->close();
  QMainWindow::closeEvent(event);
}
