// UI services of the desktop application. Safe to call from a worker thread: dialogs
// and message boxes run on the user-interface thread while the worker waits.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "app/DeferredViews.h"
#include "document/UiServices.h"

class CMainFrame;
class CProgressDialog;

class CQtUiServices : public QObject, public IUiServices {
  Q_OBJECT
 public:
  explicit CQtUiServices(CMainFrame& frame);

  MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                        MsgButtons buttons) override;
  SaveChoice AskSaveChanges(const std::string& name) override;
  std::optional<CFileChoice> AskOpenFile(const std::string& filter, const std::string& title) override;
  std::optional<CFileChoice> AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                         const std::string& title) override;
  std::optional<CFileChoice> AskSaveFileNamed(const std::string& defaultExtension, const std::string& filter,
                                              const std::string& title, const std::string& initialName) override;
  bool RunDataFileDialog(CDataFilePicker& model) override;
  bool RunProjectionFileDialog(CProjectionFilePicker& model) override;
  // Asks for the columns only when the detection leaves them unclear and no choice is
  // remembered for the header.
  bool ChooseCsvColumns(CCsvMapping& mapping) override;
  int AskUnit(int unitIndex) override;
  std::optional<std::string> AskName(const std::string& initial) override;
  void StartWorker(std::function<int()> procedure) override;
  void StartWorker(std::function<int()> procedure, std::function<void(int)> finished) override;
  IProgress& PanelProgress() override;
  IProgress& GraphProgress() override;
  IControlPanel& ControlPanel() override;
  IGraphView& GraphView() override;
  void SetTitle(const std::string& title) override;
  void SetPathName(const std::string& path, bool addToRecentFiles) override;
  void UpdateAllViews() override;
  bool RunReportOptionsDialog(CReportOptions& options) override;
  bool RunFileNotesDialog(CFileNotesModel& model) override;
  bool RunAntennaDialog(CAntennaModel& model) override;
  std::optional<std::string> AskKmlDescription() override;
  bool RunRangeDialog(int dialogId, CRangeTexts& texts) override;
  std::optional<unsigned> AskColour(unsigned initial) override;
  bool OpenReport(const std::string& path) override;
  void ShowStatus(const std::string& text) override;

  bool WorkerRunning() const { return workers_ > 0; }
  // What the workers asked of the views, carried out now on the user-interface thread.
  int ApplyViewCalls() { return viewCalls_.ApplyPending(); }

 signals:
  void workerStateChanged(bool running);

 private:
  // Runs f on the user-interface thread and waits for it.
  template <class F>
  auto OnUiThread(F&& f) -> decltype(f());

  CMainFrame& frame_;
  int workers_ = 0;
  CViewCallQueue viewCalls_;
  CDeferredPanel panel_;
  CDeferredGraph graph_;
};

// "desc|pattern|desc|pattern||" as a Qt name filter list. A description that already ends
// with its patterns in brackets is not given them twice, and one without patterns takes
// them from its brackets.
QString QtFilterFromText(const std::string& filter);
// The kind of file a dialog is for, by which its last folder is remembered: the first
// pattern's extension in lower case ("kml"), else the default extension.
QString FileKindOfFilter(const std::string& filter, const std::string& defaultExtension);
// Where a file dialog opens: a proposed full path as it is, else the proposed name in
// the folder last used for that kind of file (the current folder at first).
QString DialogStartPath(const QString& kind, const std::string& initialName);
