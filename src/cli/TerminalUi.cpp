/*
 * Answers the batch program's questions and dialogs without a window. Every message is recorded in
 * `messages` and written to the error stream as "title: text". Yes/No questions are answered by
 * the policy or by the table of defaults. File, name and picker dialogs take their answers from
 * queues filled before the flow runs. The progress bar shares the error stream, so each message
 * first clears the bar's line and draws it again afterwards, and workers run at once on the
 * calling thread.
 */
#include "cli/TerminalUi.h"

#include <algorithm>
#include <filesystem>

// The table is built once, on the first call. DefaultAnswer takes the first entry whose title
// matches exactly and whose textStart begins the question's text.
const std::vector<CQuestionDefault>& QuestionDefaults() {
  static const std::vector<CQuestionDefault> questions = {
      {"Change File", "", MsgAnswer::No,
       "a CF-card log with a false size is read as it is; the user's logs are never copied or changed unasked"},
      {"Replace Current Map", "Replacing current map", MsgAnswer::Yes,
       "the map given on the command line is the one wanted"},
      {"Final Check", "Finish clustering points", MsgAnswer::Yes, "\"Done\" is what analyse is run for"},
      {"Invalid Channel", "No enough points for the following channel", MsgAnswer::Yes,
       "stations without enough points never contribute to the combined coverage; Yes also unticks them"},
      {"Show Files", "Show Selected Files Only?", MsgAnswer::No, "the report lists every data file of the project"},
      {"Show BSs", "Show Selected Base Stations Only?", MsgAnswer::No,
       "the report lists every base station, the selected ones first"},
  };
  return questions;
}

MsgAnswer DefaultAnswer(const std::string& text, const std::string& title) {
  for (const auto& q : QuestionDefaults()) {
    // rfind(prefix, 0) == 0 is a starts-with test, so an entry with an empty textStart, such as
    // "Change File", matches any text under its title. For example, title "Show Files" with text
    // "Show Selected Files Only?" gives No.
    if (title == q.title && text.rfind(q.textStart, 0) == 0) return q.answer;
  }
  // Questions that no entry matches, including ones whose title matches but whose text does not,
  // are answered No.
  return MsgAnswer::No;
}

// ---- Progress --------------------------------------------------------------------------

void CTerminalProgress::SetPosition(int percent) {
  // Out-of-range positions are pinned, so 150 draws as 100 and -5 as 0. Setting the same percent
  // again does not redraw.
  percent = std::clamp(percent, 0, 100);
  if (percent == percent_) return;
  percent_ = percent;
  Draw();
}

void CTerminalProgress::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Draw();
}

void CTerminalProgress::Show() {
  visible_ = true;
  Draw();
}

void CTerminalProgress::Hide() {
  // The bar is cleared while still visible. Clear itself does not check visibility, while Draw
  // refuses to run once visible_ is false.
  Clear();
  visible_ = false;
}

void CTerminalProgress::Clear() {
  // There is nothing to erase when the bar is disabled or not on the line. "\r\033[K" returns to
  // the line's start and erases to its end. Clearing lastLine_ makes the next Draw write even an
  // identical line.
  if (!enabled_ || !drawn_) return;
  out_ << "\r\033[K" << std::flush;
  drawn_ = false;
  lastLine_.clear();
}

void CTerminalProgress::Redraw() { Draw(); }

void CTerminalProgress::Draw() {
  if (!enabled_ || !visible_) return;
  constexpr int kWidth = 30;
  // Integer division rounds down: at 45% the bar gets 45*30/100 = 13 '#' and 17 '.'.
  const int filled = percent_ * kWidth / 100;
  // The text is cut or padded to exactly 40 columns, so the bar starts in the same column whatever
  // the text.
  std::string text = text_.substr(0, 40);
  text.resize(40, ' ');
  std::string line = text + " [" + std::string(size_t(filled), '#') + std::string(size_t(kWidth - filled), '.') +
                     "] " + std::to_string(percent_) + "%";
  // A line identical to the one already on screen is not written again.
  if (drawn_ && line == lastLine_) return;
  // "\033[K" erases what is left of an earlier, longer line after the new one.
  out_ << "\r" << line << "\033[K" << std::flush;
  lastLine_ = line;
  drawn_ = true;
}

// ---- UI services ------------------------------------------------------------------------

CFileChoice FileChoiceFor(const std::string& path) {
  // For example, "/logs/run1.klf" gives the name "run1" and the file name "run1.klf".
  const std::filesystem::path p(path);
  return {path, p.stem().string(), p.filename().string()};
}

CTerminalUi::CTerminalUi(std::ostream& err, AnswerPolicy policy, bool progressBar)
    : err_(err), policy_(policy), progress_(err, progressBar) {}

void CTerminalUi::Report(const std::string& title, const std::string& text) {
  ShowMessage(text, title, MsgIcon::Information, MsgButtons::Ok);
}

MsgAnswer CTerminalUi::ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                                   MsgButtons buttons) {
  // The message is recorded before answering, whatever the buttons. Ok-only messages answer Ok,
  // and Yes/No questions start from Yes and then follow the policy.
  messages.push_back({text, title, icon, buttons});
  MsgAnswer answer = buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
  if (buttons == MsgButtons::YesNo) {
    switch (policy_) {
      case AnswerPolicy::AssumeYes: answer = MsgAnswer::Yes; break;
      case AnswerPolicy::AssumeNo: answer = MsgAnswer::No; break;
      case AnswerPolicy::Defaults: answer = DefaultAnswer(text, title); break;
    }
  }
  // The bar is removed first so the message gets its own line, then drawn again under it.
  progress_.Clear();
  err_ << title << ": " << text;
  if (buttons == MsgButtons::YesNo) err_ << " [answered " << (answer == MsgAnswer::Yes ? "Yes" : "No") << "]";
  err_ << "\n" << std::flush;
  progress_.Redraw();
  return answer;
}

// Filter and title are ignored. An empty queue answers like a cancelled dialog.
std::optional<CFileChoice> CTerminalUi::AskOpenFile(const std::string&, const std::string&) {
  if (openFiles.empty()) return std::nullopt;
  std::string path = openFiles.front();
  openFiles.pop_front();
  return FileChoiceFor(path);
}

std::optional<CFileChoice> CTerminalUi::AskSaveFile(const std::string& defaultExtension, const std::string&,
                                                    const std::string&) {
  // Queued save paths are used before any other answer, even for a KLF copy.
  if (!saveFiles.empty()) {
    std::string path = saveFiles.front();
    saveFiles.pop_front();
    return FileChoiceFor(path);
  }
  // The real-size copy of a CF-card log (asked only after a Yes): beside the log, under
  // a name of its own, and never over an existing file.
  if (defaultExtension == "KLF" && repairCopyPath) {
    const std::string path = repairCopyPath();
    // An empty path from the callback means no copy is written.
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // The error_code form does not throw. On an error it reports no file, and the copy goes ahead.
    if (std::filesystem::exists(path, ec)) {
      Report("veltrano-cli", "The real-size copy is not written: \"" + path + "\" exists already.");
      return std::nullopt;
    }
    return FileChoiceFor(path);
  }
  return std::nullopt;
}

bool CTerminalUi::RunDataFileDialog(CDataFilePicker& model) {
  model.OnOpen();
  model.merge = mergeData ? 1 : 0;
  for (const std::string& log : dataLogs) {
    // The log is put at the front so that the picker's own open-file question receives exactly
    // this log. If AddFile failed without taking it, the log is removed so it cannot answer a
    // later dialog.
    openFiles.push_front(log);
    if (!model.AddFile(*this) && !openFiles.empty() && openFiles.front() == log) openFiles.pop_front();
  }
  // Success only when at least one file ended up ticked.
  return model.TickedCount() > 0;
}

bool CTerminalUi::ChooseCsvColumns(CCsvMapping& mapping) {
  // The command line's options replace whatever the mapping held, and the layout is detected
  // again. The choice is always accepted.
  mapping.options = csvOptions;
  mapping.Resolve();
  return true;
}

bool CTerminalUi::RunProjectionFileDialog(CProjectionFilePicker& model) {
  model.OnOpen();
  for (const std::string& map : mapSetFiles) {
    // Same queueing as for data logs: each map file answers the picker's open-file question and is
    // dropped if unused.
    openFiles.push_front(map);
    if (!model.AddFile(*this) && !openFiles.empty() && openFiles.front() == map) openFiles.pop_front();
  }
  return model.TickedCount() > 0;
}

std::optional<std::string> CTerminalUi::AskName(const std::string&) {
  // An empty queue answers like a cancelled name dialog.
  if (names.empty()) return std::nullopt;
  std::string name = names.front();
  names.pop_front();
  return name;
}

// The procedure runs to its end before this returns, and its result is appended in order.
void CTerminalUi::StartWorker(std::function<int()> procedure) { workerResults.push_back(procedure()); }

bool CTerminalUi::RunFileNotesDialog(CFileNotesModel& model) {
  // Entries and notes are paired by index up to the shorter list. Extra notes are ignored, and
  // entries beyond them keep their notes.
  for (size_t k = 0; k < model.entries.size() && k < fileNotes.size(); ++k) model.entries[k].notes = fileNotes[k];
  return true;
}
