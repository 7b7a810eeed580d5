// The one top-level window: menus, status bar and the splitter with the control
// panel on the left and the graph on the right.
#pragma once

#include <QMainWindow>
#include <memory>

class CTesselDoc;
class CControlView;
class CTesselView;
class CProgressDialog;
class CQtUiServices;
class QLabel;
class QSplitter;
class QAction;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  CMainFrame();
  ~CMainFrame() override;

  CTesselDoc& Document() { return *doc_; }
  CControlView& ControlView() { return *controlView_; }
  CTesselView& GraphView() { return *graphView_; }
  CProgressDialog& PanelProgress() { return *panelProgress_; }
  CProgressDialog& GraphProgress() { return *graphProgress_; }

  // Puts the text into the status bar's position pane.
  void SetStatusPaneText(const QString& text);
  void SetDocumentTitle(const QString& title);
  void SetDocumentPath(const QString& path, bool addToRecentFiles);
  void UpdateAllViews();
  // Locks the window against edits while a worker owns the document.
  void SetWorkerRunning(bool running);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void UpdateWindowTitle();

  std::unique_ptr<CQtUiServices> ui_;
  std::unique_ptr<CTesselDoc> doc_;
  QSplitter* splitter_ = nullptr;
  CControlView* controlView_ = nullptr;
  CTesselView* graphView_ = nullptr;
  CProgressDialog* panelProgress_ = nullptr;
  CProgressDialog* graphProgress_ = nullptr;
  QLabel* positionPane_ = nullptr;
  QString documentTitle_;
  bool workerRunning_ = false;
};
