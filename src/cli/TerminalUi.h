// The user interface of the batch program: messages go to the error stream as
// "title: text", questions are answered by policy, file dialogs are answered from the
// command's arguments, progress is a bar on a terminal, workers run at once.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/CsvMapping.h"
#include "document/FilePickers.h"
#include "document/SilentUi.h"

// How questions are answered.
enum class AnswerPolicy { Defaults, AssumeYes, AssumeNo };

// A question the flows may ask, with the answer the batch program gives by default.
struct CQuestionDefault {
  const char* title;
  const char* textStart;  // the question's text starts with this
  MsgAnswer answer;
  const char* why;
};
const std::vector<CQuestionDefault>& QuestionDefaults();
// The default answer for a question; No for a question not in the list.
MsgAnswer DefaultAnswer(const std::string& text, const std::string& title);

// A progress bar drawn on one line of a terminal; silent when disabled.
class CTerminalProgress : public IProgress {
 public:
  CTerminalProgress(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  void SetPosition(int percent) override;
  void SetText(const std::string& text) override;
  void Show() override;
  void Hide() override;
  bool IsCancelled() const override { return false; }
  void ResetCancelled() override {}
  // Removes the bar from the line (before other output), to be drawn again later.
  void Clear();
  void Redraw();
  bool Visible() const { return visible_; }

 private:
  void Draw();
  std::ostream& out_;
  bool enabled_;
  bool visible_ = false;
  bool drawn_ = false;
  int percent_ = 0;
  std::string text_;
  std::string lastLine_;
};

class CTerminalUi : public CWindowlessUi {
 public:
  CTerminalUi(std::ostream& err, AnswerPolicy policy, bool progressBar);

  // Every message shown, in order.
  std::vector<CMessage> messages;

  // Answers of the coming dialogs.
  std::deque<std::string> openFiles;       // open-file dialogs
  std::deque<std::string> saveFiles;       // save-file dialogs
  std::deque<std::string> names;           // new-name dialogs
  std::vector<std::string> dataLogs;       // the data-file picker's files, in order
  bool mergeData = true;                   // the picker's "Merge Data"
  CCsvOptions csvOptions;                  // how delimited text logs are read (--csv-...)
  std::vector<std::string> mapSetFiles;    // the projection-file picker's files
  // Where the real-size copy of a CF-card log goes, for the log being read.
  std::function<std::string()> repairCopyPath;
  // Answers of the export dialogs: the KML description and the notes of the listed data
  // files, in order (a file without one keeps its notes).
  std::string kmlDescription;
  std::vector<std::string> fileNotes;
  // Results of the workers run, in order.
  std::vector<int> workerResults;

  // Shows a message of the batch program itself (also recorded).
  void Report(const std::string& title, const std::string& text);

  MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                        MsgButtons buttons) override;
  std::optional<CFileChoice> AskOpenFile(const std::string& filter, const std::string& title) override;
  std::optional<CFileChoice> AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                         const std::string& title) override;
  bool RunDataFileDialog(CDataFilePicker& model) override;
  bool RunProjectionFileDialog(CProjectionFilePicker& model) override;
  // Delimited text logs are read with the command line's options over the detection.
  bool ChooseCsvColumns(CCsvMapping& mapping) override;
  std::optional<std::string> AskName(const std::string& initial) override;
  using IUiServices::StartWorker;
  void StartWorker(std::function<int()> procedure) override;
  IProgress& PanelProgress() override { return progress_; }
  IProgress& GraphProgress() override { return progress_; }
  // The report's dialogs keep what they show (every option ticked), with the notes given.
  bool RunReportOptionsDialog(CReportOptions&) override { return true; }
  bool RunFileNotesDialog(CFileNotesModel& model) override;
  bool RunAntennaDialog(CAntennaModel&) override { return true; }
  std::optional<std::string> AskKmlDescription() override { return kmlDescription; }

 private:
  std::ostream& err_;
  AnswerPolicy policy_;
  CTerminalProgress progress_;
};

// A choice as a file dialog returns it for a path.
CFileChoice FileChoiceFor(const std::string& path);
