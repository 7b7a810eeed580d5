// A scripted user interface for document tests: it records every message, progress
// change and notification, answers questions and dialogs from queues, and runs
// workers at once on the calling thread.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/CsvMapping.h"
#include "document/FilePickers.h"
#include "document/SilentUi.h"

class CScriptedProgress : public IProgress {
 public:
  std::vector<int> positions;
  std::vector<std::string> texts;
  bool visible = false;
  bool cancelled = false;
  int showCount = 0;
  // Cancel is pressed when the progress reaches this position (-1: never).
  int cancelAtPosition = -1;

  void SetPosition(int percent) override {
    positions.push_back(percent);
    if (percent == cancelAtPosition) cancelled = true;
  }
  void SetText(const std::string& text) override { texts.push_back(text); }
  void Show() override {
    visible = true;
    ++showCount;
  }
  void Hide() override { visible = false; }
  bool IsCancelled() const override { return cancelled; }
  void ResetCancelled() override { cancelled = false; }
};

class CScriptedUi : public CWindowlessUi {
 public:
  // What happened, in order: messages as "message: title: text", notifications by name.
  std::vector<std::string> events;
  std::vector<CMessage> messages;
  std::deque<MsgAnswer> answers;  // Yes/No and OK/Cancel answers; default Yes / OK
  std::deque<std::optional<CFileChoice>> openFiles;
  std::deque<std::optional<CFileChoice>> saveFiles;
  std::deque<std::optional<std::string>> names;
  // "Save changes to <name>?": the names asked about, and the answers (default Discard).
  std::vector<std::string> saveChangesAsked;
  std::deque<SaveChoice> saveChangesAnswers;
  // Dialog scripts: each receives the model and returns OK (true) or Cancel.
  std::deque<std::function<bool(CDataFilePicker&)>> dataFileDialogs;
  std::deque<std::function<bool(CProjectionFilePicker&)>> projectionDialogs;
  // Column choices of delimited text logs; none queued keeps the detection. The mappings
  // shown are recorded (header and problem).
  std::deque<std::function<bool(CCsvMapping&)>> csvColumnDialogs;
  std::vector<CCsvLayout> csvLayoutsShown;
  // Export dialogs: each script edits the model and returns OK (true) or Cancel; none
  // queued answers Cancel.
  std::deque<std::function<bool(CReportOptions&)>> reportOptionsDialogs;
  std::deque<std::function<bool(CFileNotesModel&)>> fileNotesDialogs;
  std::deque<std::function<bool(CAntennaModel&)>> antennaDialogs;
  std::deque<std::optional<std::string>> kmlDescriptions;
  // Range dialogs: each script sees the dialog id and the texts, edits them and returns
  // OK (true); none queued answers Cancel. The texts shown are recorded.
  std::deque<std::function<bool(int, CRangeTexts&)>> rangeDialogs;
  std::vector<CRangeTexts> rangesShown;
  std::deque<std::optional<unsigned>> colours;
  std::vector<std::string> openedReports;
  bool reportsOpen = true;  // what OpenReport answers
  // Every save dialog as it was opened, in order.
  struct CSaveDialog {
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string initialName;  // empty when none was proposed
  };
  std::vector<CSaveDialog> saveDialogs;
  std::vector<std::string> statusTexts;
  std::vector<std::string> saveInitialNames;
  std::vector<std::string> saveFilters;
  std::vector<std::string> openFilters;
  std::vector<std::string> openTitles;
  CScriptedProgress panelProgress;
  CScriptedProgress graphProgress;
  std::string title;
  std::string pathName;
  int workersStarted = 0;
  std::vector<int> workerResults;

  SaveChoice AskSaveChanges(const std::string& name) override {
    saveChangesAsked.push_back(name);
    events.push_back("AskSaveChanges " + name);
    if (saveChangesAnswers.empty()) return SaveChoice::Discard;
    const SaveChoice answer = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return answer;
  }
  MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                        MsgButtons buttons) override;
  std::optional<CFileChoice> AskOpenFile(const std::string& filter, const std::string& title) override;
  std::optional<CFileChoice> AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                         const std::string& title) override;
  std::optional<CFileChoice> AskSaveFileNamed(const std::string& defaultExtension, const std::string& filter,
                                              const std::string& title, const std::string& initialName) override;
  bool RunDataFileDialog(CDataFilePicker& model) override;
  bool RunProjectionFileDialog(CProjectionFilePicker& model) override;
  bool ChooseCsvColumns(CCsvMapping& mapping) override;
  std::optional<std::string> AskName(const std::string& initial) override;
  using IUiServices::StartWorker;
  void StartWorker(std::function<int()> procedure) override;
  IProgress& PanelProgress() override { return panelProgress; }
  IProgress& GraphProgress() override { return graphProgress; }
  void SetTitle(const std::string& t) override { title = t; }
  void SetPathName(const std::string& path, bool) override { pathName = path; }
  void UpdateAllViews() override { Notify("UpdateAllViews"); }
  bool RunReportOptionsDialog(CReportOptions& options) override;
  bool RunFileNotesDialog(CFileNotesModel& model) override;
  bool RunAntennaDialog(CAntennaModel& model) override;
  std::optional<std::string> AskKmlDescription() override;
  bool RunRangeDialog(int dialogId, CRangeTexts& texts) override;
  std::optional<unsigned> AskColour(unsigned initial) override;
  bool OpenReport(const std::string& path) override;
  void ShowStatus(const std::string& text) override;
  void Notify(const std::string& event) override { events.push_back(event); }

  // Texts of the recorded messages, in order.
  std::vector<std::string> MessageTexts() const;
  bool HasEvent(const std::string& event) const;
};

// A choice as a file dialog returns it for a path.
CFileChoice ChoiceFor(const std::string& path);
