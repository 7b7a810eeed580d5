// UI services of the desktop application. Safe to call from a worker thread: dialogs
// and message boxes run on the user-interface thread while the worker waits.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "document/UiServices.h"

class CMainFrame;
class CProgressDialog;

class CQtUiServices : public QObject, public IUiServices {
  Q_OBJECT
 public:
  explicit CQtUiServices(CMainFrame& frame);

  MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                        MsgButtons buttons) override;
  std::optional<CFileChoice> AskOpenFile(const std::string& filter, const std::string& title) override;
  std::optional<CFileChoice> AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                         const std::string& title) override;
  bool RunDataFileDialog(CDataFilePicker& model) override;
  bool RunProjectionFileDialog(CProjectionFilePicker& model) override;
  // Asks for the columns only when the detection leaves them unclear and no choice is
  // remembered for the header.
  bool ChooseCsvColumns(CCsvMapping& mapping) override;
  int AskUnit(int unitIndex) override;
  std::optional<std::string> AskName(const std::string& initial) override;
  void StartWorker(std::function<int()> procedure) override;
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
  void OpenReport(const std::string& path) override;

  bool WorkerRunning() const { return workers_ > 0; }

 signals:
  void workerStateChanged(bool running);

 private:
  // Runs f on the user-interface thread and waits for it.
  template <class F>
  auto OnUiThread(F&& f) -> decltype(f());

  CMainFrame& frame_;
  int workers_ = 0;
};

// "desc|pattern|desc|pattern||" as a Qt name filter list.
QString QtFilterFromText(const std::string& filter);
