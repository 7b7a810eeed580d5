/*
 * Implements the scripted test interface: each question or dialog logs its name to events, records
 * what it was shown, then takes the next queued answer from the front of its deque. An empty queue
 * gives a fixed default, mostly Cancel or nullopt, so a test queues only the answers it cares
 * about. Workers run at once and their results are kept in order.
 */
#include "support/ScriptedUi.h"

#include <algorithm>

// Only Yes/No and OK/Cancel boxes consume a queued answer; a plain OK box never does, so queued
// answers are not taken by informational messages. With the queue empty, YesNo gives Yes and the
// rest give Ok.
MsgAnswer CScriptedUi::ShowMessage(const std::string& text, const std::string& t, MsgIcon icon, MsgButtons buttons) {
  messages.push_back({text, t, icon, buttons});
  events.push_back("message: " + t + ": " + text);
  MsgAnswer fallback = buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
  if (buttons == MsgButtons::Ok || answers.empty()) return fallback;
  MsgAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

// A queued nullopt and an empty queue both answer as Cancel; the filter and title are recorded
// either way.
std::optional<CFileChoice> CScriptedUi::AskOpenFile(const std::string& filter, const std::string& t) {
  openFilters.push_back(filter);
  openTitles.push_back(t);
  events.push_back("AskOpenFile: " + t);
  if (openFiles.empty()) return std::nullopt;
  auto choice = openFiles.front();
  openFiles.pop_front();
  return choice;
}

namespace {

// Shared by both save questions, so one queue serves AskSaveFile and AskSaveFileNamed in the order
// they are asked.
std::optional<CFileChoice> NextSaveChoice(std::deque<std::optional<CFileChoice>>& saveFiles) {
  if (saveFiles.empty()) return std::nullopt;
  auto choice = saveFiles.front();
  saveFiles.pop_front();
  return choice;
}

}  // namespace

std::optional<CFileChoice> CScriptedUi::AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                                    const std::string& t) {
  // The initial name is left empty here, which sets this dialog apart in saveDialogs, because both
  // kinds log the same event text.
  saveDialogs.push_back({t, filter, defaultExtension, ""});
  saveFilters.push_back(filter);
  events.push_back("AskSaveFile: " + t);
  return NextSaveChoice(saveFiles);
}

std::optional<CFileChoice> CScriptedUi::AskSaveFileNamed(const std::string& defaultExtension,
                                                         const std::string& filter, const std::string& t,
                                                         const std::string& initialName) {
  saveDialogs.push_back({t, filter, defaultExtension, initialName});
  // Only the named form fills saveInitialNames, so its indices need not line up with saveFilters.
  saveInitialNames.push_back(initialName);
  saveFilters.push_back(filter);
  events.push_back("AskSaveFile: " + t);
  return NextSaveChoice(saveFiles);
}

// OnOpen runs only when a script is queued, before the script sees the model; with none the dialog
// is cancelled without opening.
bool CScriptedUi::RunDataFileDialog(CDataFilePicker& model) {
  events.push_back("RunDataFileDialog");
  if (dataFileDialogs.empty()) return false;
  auto script = dataFileDialogs.front();
  dataFileDialogs.pop_front();
  model.OnOpen();
  return script(model);
}

// Unlike the other dialogs, an empty queue answers OK, keeping the detected layout, and no event
// is logged; the layout is recorded before the script edits it.
bool CScriptedUi::ChooseCsvColumns(CCsvMapping& mapping) {
  csvLayoutsShown.push_back(mapping.layout);
  if (csvColumnDialogs.empty()) return true;
  auto script = std::move(csvColumnDialogs.front());
  csvColumnDialogs.pop_front();
  return script(mapping);
}

bool CScriptedUi::RunProjectionFileDialog(CProjectionFilePicker& model) {
  events.push_back("RunProjectionFileDialog");
  if (projectionDialogs.empty()) return false;
  auto script = projectionDialogs.front();
  projectionDialogs.pop_front();
  model.OnOpen();
  return script(model);
}

// The proposed name is ignored; only the queue decides.
std::optional<std::string> CScriptedUi::AskName(const std::string&) {
  events.push_back("AskName");
  if (names.empty()) return std::nullopt;
  auto name = names.front();
  names.pop_front();
  return name;
}

// The texts are recorded before the script edits them, so rangesShown holds what the dialog opened
// with.
bool CScriptedUi::RunRangeDialog(int dialogId, CRangeTexts& texts) {
  events.push_back("RangeDialog " + std::to_string(dialogId));
  rangesShown.push_back(texts);
  if (rangeDialogs.empty()) return false;
  auto script = rangeDialogs.front();
  rangeDialogs.pop_front();
  return script(dialogId, texts);
}

std::optional<unsigned> CScriptedUi::AskColour(unsigned initial) {
  events.push_back("AskColour " + std::to_string(initial));
  if (colours.empty()) return std::nullopt;
  auto colour = colours.front();
  colours.pop_front();
  return colour;
}

// Runs the procedure on the calling thread before returning, so its result is already in
// workerResults when the caller goes on.
void CScriptedUi::StartWorker(std::function<int()> procedure) {
  ++workersStarted;
  events.push_back("StartWorker");
  workerResults.push_back(procedure());
}

std::vector<std::string> CScriptedUi::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(m.text);
  return texts;
}

// Needs an exact match of the whole event text, such as "AskSaveFile: " followed by the title.
bool CScriptedUi::HasEvent(const std::string& event) const {
  return std::find(events.begin(), events.end(), event) != events.end();
}

// "/logs/walk.csd" gives name "walk.csd" and title "walk"; with no slash, npos + 1 wraps to 0 and
// the whole path is the name; a leading dot, as in ".csd", keeps the title whole.
CFileChoice ChoiceFor(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string title = name;
  size_t dot = title.find_last_of('.');
  if (dot != std::string::npos && dot > 0) title = title.substr(0, dot);
  return {path, title, name};
}


namespace {

// Pops the front script even if it answers Cancel, so each queued script answers exactly one
// dialog.
template <class Model>
bool RunScript(std::deque<std::function<bool(Model&)>>& scripts, Model& model) {
  if (scripts.empty()) return false;
  auto script = scripts.front();
  scripts.pop_front();
  return script(model);
}

}  // namespace

bool CScriptedUi::RunReportOptionsDialog(CReportOptions& options) {
  events.push_back("RunReportOptionsDialog");
  return RunScript(reportOptionsDialogs, options);
}

bool CScriptedUi::RunFileNotesDialog(CFileNotesModel& model) {
  events.push_back("RunFileNotesDialog");
  return RunScript(fileNotesDialogs, model);
}

bool CScriptedUi::RunAntennaDialog(CAntennaModel& model) {
  events.push_back("RunAntennaDialog");
  return RunScript(antennaDialogs, model);
}

std::optional<std::string> CScriptedUi::AskKmlDescription() {
  events.push_back("AskKmlDescription");
  if (kmlDescriptions.empty()) return std::nullopt;
  auto text = kmlDescriptions.front();
  kmlDescriptions.pop_front();
  return text;
}

// Every path is recorded; whether it opened is the fixed reportsOpen answer.
bool CScriptedUi::OpenReport(const std::string& path) {
  events.push_back("OpenReport: " + path);
  openedReports.push_back(path);
  return reportsOpen;
}

void CScriptedUi::ShowStatus(const std::string& text) {
  events.push_back("status: " + text);
  statusTexts.push_back(text);
}
