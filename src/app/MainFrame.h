// The one top-level window: menus, toolbar, status bar and the splitter with the
// control panel on the left and the graph or the table on the right.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDialogs.h"
#include "document/UiServices.h"

class CTesselDoc;
class CControlView;
class CTesselView;
class CTableView;
class CProgressDialog;
class CQtUiServices;
class QLabel;
class QSplitter;
class QAction;
class QMenu;
class QToolBar;
class QPrinter;

class CStationAnalysisWindow;
class CModelCalibrationWindow;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  CMainFrame();
  ~CMainFrame() override;

  CTesselDoc& Document() { return *doc_; }
  const CTesselDoc& Document() const { return *doc_; }
  QString DocumentTitle() const { return documentTitle_; }
  CQtUiServices& Ui() { return *ui_; }
  CControlView& ControlView() { return *controlView_; }
  // The graph in the right pane; while the table is shown, a view that ignores calls.
  IGraphView& GraphView();
  CTesselView* GraphWidget() const { return graphView_; }
  CTableView* TableWidget() const;
  QWidget* RightPane() const;
  CProgressDialog& PanelProgress() { return *panelProgress_; }
  CProgressDialog& GraphProgress() { return *graphProgress_; }
  QToolBar* ToolBar() const { return toolBar_; }

  // Puts the text into the status bar's position pane, sized to the text.
  void SetStatusPaneText(const QString& text);
  QString StatusPaneText() const;
  void SetDocumentTitle(const QString& title);
  void SetDocumentPath(const QString& path, bool addToRecentFiles);
  void UpdateAllViews();
  // Locks the window against edits while a worker owns the document.
  void SetWorkerRunning(bool running);
  bool WorkerRunning() const { return workerRunning_; }

  // Commands: the panel first (which offers them to the right view and the document),
  // then the frame's own. False when nobody handles the id.
  bool OnCommand(int id);
  // Who handles a command now: "document", "panel", "frame" or empty (disabled).
  QString CommandHandler(int id) const;
  // The enabling rule of a command the frame knows; nothing for ids it leaves alone.
  std::optional<bool> CommandEnabled(int id) const;
  void UpdateCommandStates();
  QAction* Action(int id) const { return actions_.value(id); }
  QAction* UndoAction() const { return undoAction_; }
  QAction* RedoAction() const { return redoAction_; }

  // The right pane.
  void ShowTableWindow();
  void ShowGraphWindow();
  bool TableShown() const { return tableShown_; }

  // The recent-file list (most recent first, at most four).
  QStringList RecentFiles() const;
  void AddRecentFile(const QString& path);
  bool OpenRecentFile(const QString& path);
  // Start-up: the project named on the command line, else (or when it cannot be
  // opened) an empty project.
  void StartProject(const QString& path);

  // The printer of the print commands (its setup is kept between them).
  QPrinter& Printer();
  // "Save Table As...": the options, then the file.
  bool SaveTable();

  void ShowAbout();
  void ShowHelp();
  // The station plots window, made on first use; station -1 keeps the one shown.
  void ShowStationAnalysis(int station);
  void ShowModelCalibration();
  // The exports that start from the graph's last picture.
  void ExportGraphImage();
  void ExportKmlFile();
  // Prints (or previews) the graph's last picture or the table, whichever is shown.
  void PrintActivePane(bool preview);
  void SetUpPrinter();
  // A command ended on an error: the user is told, the window is unlocked and redrawn.
  void ReportCommandFailure(const std::string& reason);
  // The splash over the frame for the given time; the wait keeps painting.
  void ShowSplashFor(int milliseconds);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The action of a command of the table, made on first use.
  QAction* CommandAction(int id);
  void FillMenu(QMenu* menu, const std::vector<int>& layout);
  void CreateMenus();
  void CreateEditMenu();
  void ConnectGraph();
  void CreateToolBar();
  void CreateStatusBar();
  void FillRecentMenu();
  void UpdateWindowTitle();
  void ReplaceRightPane(QWidget* view);
  std::unique_ptr<CQtUiServices> ui_;
  std::unique_ptr<CTesselDoc> doc_;
  QSplitter* splitter_ = nullptr;
  CControlView* controlView_ = nullptr;
  CTesselView* graphView_ = nullptr;
  CStationAnalysisWindow* stationAnalysis_ = nullptr;
  CModelCalibrationWindow* modelCalibration_ = nullptr;
  bool calibrationWasShown_ = false;
  bool analysisWasShown_ = false;
  CProgressDialog* panelProgress_ = nullptr;
  CProgressDialog* graphProgress_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QAction* recentAnchor_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* redoAction_ = nullptr;
  QList<QAction*> recentActions_;
  QLabel* positionPane_ = nullptr;
  QHash<int, QAction*> actions_;
  QString documentTitle_;
  bool workerRunning_ = false;
  bool tableShown_ = false;
  CSplash splash_;
  std::unique_ptr<QPrinter> printer_;
  IGraphView noGraph_;
};
