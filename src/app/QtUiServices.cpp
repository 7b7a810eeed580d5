/*
 * Carries out the core's requests for messages, file choices, dialogs and background work in the
 * desktop window. Each request that needs an answer wraps its body in OnUiThread, which runs it
 * through uithread::Call on the application object and hands the result back to the waiting
 * caller. The file dialogs derive a file kind from their filter and remember the last folder for
 * each kind in QSettings under "Folders/<kind>". StartWorker runs a procedure on its own QThread
 * and counts running workers to lock and unlock the frame. Panel and graph requests go to deferred
 * wrappers that share one view-call queue, which ApplyViewCalls drains.
 */
#include "app/QtUiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <memory>
#include <type_traits>

#include "app/AppDialogs.h"
#include "app/DataFileDialog.h"
#include "app/ExportDialogs.h"
#include "views/graph/GraphDialogs.h"
#include "app/MainFrame.h"
#include "app/CsvColumnsDialog.h"
#include "app/ProgressDialog.h"
#include "views/graph/TesselView.h"
#include "views/UiThread.h"
#include "views/panel/ControlView.h"

namespace {

// The patterns in a description's last brackets: "BMP File (*.bmp)" gives "*.bmp".
QString BracketedPatterns(const QString& description) {
  // The last '(' is used and the text must end with ')'. "Log (tab) (*.txt)" gives "*.txt", and
  // "Logs" gives an empty string.
  const int open = description.lastIndexOf('(');
  if (open < 0 || !description.endsWith(')')) return {};
  return description.mid(open + 1, description.size() - open - 2).trimmed();
}

}  // namespace

QString QtFilterFromText(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  // The parts are read in description/pattern pairs. "BMP File (*.bmp)|*.bmp|All Files
  // (*.*)|*.*||" becomes "BMP File (*.bmp);;All Files (*)": the first pair matches its brackets,
  // and the second becomes "*" with its brackets rewritten to match.
  for (int i = 0; i < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    // An empty description ends the list, which is where the trailing "||" stops the loop.
    if (description.isEmpty()) break;
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
    // Qt separates patterns with spaces, so "*.klf;*.txt" becomes "*.klf *.txt".
    patterns.replace(';', ' ');
    patterns = patterns.trimmed();
    const QString bracketed = BracketedPatterns(description);
    if (patterns.isEmpty()) patterns = bracketed;
    // A pair with neither pattern text nor bracketed patterns is dropped.
    if (patterns.isEmpty()) continue;
    // "*.*" means every file; on this platform that is "*".
    if (patterns == "*.*") patterns = "*";
    if (bracketed == patterns || (bracketed == "*.*" && patterns == "*")) {
      QString shown = description;
      if (bracketed != patterns) shown.replace("(*.*)", "(*)");
      filters << shown;
    } else {
      // The patterns are appended when the description's brackets do not already hold them. "Logs"
      // with "*.klf" becomes "Logs (*.klf)".
      filters << description + " (" + patterns + ")";
    }
  }
  return filters.join(";;");
}

QString FileKindOfFilter(const std::string& filter, const std::string& defaultExtension) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  // Only the first description/pattern pair is looked at. Its pattern text is used, or the
  // description's brackets when that text is empty.
  QString patterns = parts.size() > 1 ? parts[1].trimmed() : QString();
  if (patterns.isEmpty() && !parts.isEmpty()) patterns = BracketedPatterns(parts[0].trimmed());
  // Patterns may be separated by ';' or spaces, so "*.KML;*.kmz" yields "*.KML", whose extension
  // "KML" is returned as "kml".
  const QString first = patterns.split(QRegularExpression("[; ]"), Qt::SkipEmptyParts).value(0);
  const int dot = first.lastIndexOf('.');
  QString kind = dot >= 0 ? first.mid(dot + 1) : QString();
  // A wildcard extension gives no kind: "*.*" yields "*", so defaultExtension (possibly empty) is
  // used instead.
  if (kind.isEmpty() || kind.contains('*')) kind = QString::fromStdString(defaultExtension);
  return kind.toLower();
}

namespace {

// An empty kind is stored under "Folders/other".
QString FolderKey(const QString& kind) { return "Folders/" + (kind.isEmpty() ? QString("other") : kind); }

void RememberFolder(const QString& kind, const QString& path) {
  QSettings settings;
  // The chosen file's folder is stored, not the file itself.
  settings.setValue(FolderKey(kind), QFileInfo(path).absolutePath());
}

}  // namespace

QString DialogStartPath(const QString& kind, const std::string& initialName) {
  const QString name = QString::fromStdString(initialName);
  if (QFileInfo(name).isAbsolute()) return name;
  // For kind "kml", name "site.kml" and a remembered folder "/data", the result is
  // "/data/site.kml". A missing or deleted remembered folder falls back to the current directory.
  QString folder = QSettings().value(FolderKey(kind)).toString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::currentPath();
  return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

namespace {

// A note in the status bar stays long enough to be read, then gives way to "Ready".
constexpr int kStatusNoteMilliseconds = 20000;

}  // namespace

CQtUiServices::CQtUiServices(CMainFrame& frame)
    : frame_(frame),
      panel_(viewCalls_, [&frame]() -> IControlPanel& { return frame.ControlView(); }),
      graph_(viewCalls_, [&frame]() -> IGraphView& { return frame.GraphView(); }) {
  uithread::WatchHandoffs();
}

template <class F>
auto CQtUiServices::OnUiThread(F&& f) -> decltype(f()) {
  // qApp is the context object, so f runs on the application's thread. Because the caller waits
  // for the result, the callers' lambdas may capture their locals by reference.
  return uithread::Call(qApp, std::forward<F>(f));
}

MsgAnswer CQtUiServices::ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                                     MsgButtons buttons) {
  return OnUiThread([&]() -> MsgAnswer {
    QMessageBox box(&frame_);
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
    // Any icon other than Error and Information shows no icon.
    box.setIcon(icon == MsgIcon::Error         ? QMessageBox::Critical
                : icon == MsgIcon::Information ? QMessageBox::Information
                                               : QMessageBox::NoIcon);
    switch (buttons) {
      case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
      case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    int pressed = box.exec();
    switch (pressed) {
      case QMessageBox::Yes: return MsgAnswer::Yes;
      case QMessageBox::No: return MsgAnswer::No;
      case QMessageBox::Cancel: return MsgAnswer::Cancel;
      // An answer with no matching case (Ok, or the box closed another way) counts as No for a
      // Yes/No question and as Ok otherwise.
      default: return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
  });
}

IUiServices::SaveChoice CQtUiServices::AskSaveChanges(const std::string& name) {
  return OnUiThread([&]() -> SaveChoice {
    QMessageBox box(&frame_);
    box.setWindowTitle("Veltrano Analyzer");
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString("Save changes to " + name + "?"));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    // Escape and closing the box both come back as Cancel, as does any other result through the
    // default case.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
      case QMessageBox::Save: return SaveChoice::Save;
      case QMessageBox::Discard: return SaveChoice::Discard;
      default: return SaveChoice::Cancel;
    }
  });
}

namespace {

CFileChoice ChoiceFromPath(const QString& path) {
  QFileInfo info(path);
  // The choice holds the full path, the name without its last extension and the file name.
  // "/d/a.v2.klf" gives "a.v2" and "a.v2.klf".
  return {path.toStdString(), info.completeBaseName().toStdString(), info.fileName().toStdString()};
}

}  // namespace

std::optional<CFileChoice> CQtUiServices::AskOpenFile(const std::string& filter, const std::string& title) {
  return OnUiThread([&]() -> std::optional<CFileChoice> {
    // No default extension is passed, so the kind comes from the filter alone. "All (*.*)|*.*"
    // gives an empty kind, which is stored under "Folders/other".
    const QString kind = FileKindOfFilter(filter, "");
    QString path = QFileDialog::getOpenFileName(&frame_, QString::fromStdString(title), DialogStartPath(kind, ""),
                                                QtFilterFromText(filter));
    // A cancelled dialog returns an empty path, so nothing is remembered.
    if (path.isEmpty()) return std::nullopt;
    RememberFolder(kind, path);
    return ChoiceFromPath(path);
  });
}

std::optional<CFileChoice> CQtUiServices::AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                                      const std::string& title) {
  return AskSaveFileNamed(defaultExtension, filter, title, "");
}

std::optional<CFileChoice> CQtUiServices::AskSaveFileNamed(const std::string& defaultExtension,
                                                           const std::string& filter, const std::string& title,
                                                           const std::string& initialName) {
  return OnUiThread([&]() -> std::optional<CFileChoice> {
    const QString kind = FileKindOfFilter(filter, defaultExtension);
    const QFileInfo start(DialogStartPath(kind, initialName));
    QFileDialog dialog(&frame_, QString::fromStdString(title), QString(), QtFilterFromText(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is appended when the user types a name without an extension.
    if (!defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    // With no proposed name, the start path is the folder itself. Otherwise the dialog opens in
    // that name's folder with the name preselected.
    if (initialName.empty()) {
      dialog.setDirectory(start.absoluteFilePath());
    } else {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().first();
    RememberFolder(kind, path);
    return ChoiceFromPath(path);
  });
}

bool CQtUiServices::RunDataFileDialog(CDataFilePicker& model) {
  return OnUiThread([&] {
    CDataFileDialog dialog(model, *this, &frame_);
    return dialog.exec() == QDialog::Accepted;
  });
}

bool CQtUiServices::ChooseCsvColumns(CCsvMapping& mapping) {
  return OnUiThread([&] {
    // A choice made before for the same header is taken without asking again.
    QSettings settings;
    settings.beginGroup(CCsvColumnsDialog::kSettingsGroup);
    const QString key = QString::fromStdString(mapping.HeaderKey());
    // Remembered options are tried only when the detected layout is unusable or unclear. They are
    // kept only if they resolve to a usable layout.
    if (!mapping.layout.Usable() || mapping.layout.unclear) {
      CCsvOptions remembered;
      if (CsvOptionsFromSetting(settings.value(key).toString().toStdString(), remembered)) {
        const CCsvOptions detected = mapping.options;
        mapping.options = remembered;
        mapping.Resolve();
        if (mapping.layout.Usable()) return true;
        // The detected options are restored and resolved again, so the dialog or the check below
        // starts from detection rather than from a choice that failed.
        mapping.options = detected;
        mapping.Resolve();
      }
    }
    // A layout that is usable at this point is accepted without the dialog, even one that was
    // marked unclear.
    if (mapping.layout.Usable()) return true;
    CCsvColumnsDialog dialog(mapping, &frame_);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Only a usable choice accepted with OK is remembered. Its key is read again from the mapping
    // after the dialog.
    if (mapping.layout.Usable())
      settings.setValue(QString::fromStdString(mapping.HeaderKey()),
                        QString::fromStdString(CsvOptionsSetting(mapping.options)));
    return true;
  });
}

bool CQtUiServices::RunProjectionFileDialog(CProjectionFilePicker& model) {
  return OnUiThread([&] {
    CProjectionFileDialog dialog(model, *this, &frame_);
    return dialog.exec() == QDialog::Accepted;
  });
}

int CQtUiServices::AskUnit(int unitIndex) {
  return OnUiThread([&] {
    CUnitDialog dialog(&frame_);
    dialog.unitIndex = unitIndex;
    return dialog.Run();
  });
}

std::optional<std::string> CQtUiServices::AskName(const std::string& initial) {
  return OnUiThread([&]() -> std::optional<std::string> {
    CNewClusNameDialog dialog(&frame_);
    dialog.groupName = QString::fromStdString(initial);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.groupName.toStdString();
  });
}

bool CQtUiServices::RunRangeDialog(int dialogId, CRangeTexts& texts) {
  return OnUiThread([&] {
    CDialogRangePath dialog(dialogId, &frame_);
    dialog.maxText = QString::fromStdString(texts.maxText);
    dialog.minText = QString::fromStdString(texts.minText);
    dialog.thirdText = QString::fromStdString(texts.thirdText);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The texts are written back only on OK; Cancel leaves the caller's texts unchanged.
    texts = {dialog.maxText.toStdString(), dialog.minText.toStdString(), dialog.thirdText.toStdString()};
    return true;
  });
}

std::optional<unsigned> CQtUiServices::AskColour(unsigned initial) {
  return OnUiThread([&]() -> std::optional<unsigned> {
    // Red is in the lowest byte of a stored colour.
    const QColor start(int(initial & 0xff), int((initial >> 8) & 0xff), int((initial >> 16) & 0xff));
    const QColor chosen = QColorDialog::getColor(start, &frame_, "Color");
    // A cancelled colour dialog returns an invalid colour, so nothing is chosen.
    if (!chosen.isValid()) return std::nullopt;
    // The colour is packed back in the same byte order, with the top byte zero.
    return unsigned(chosen.red()) | unsigned(chosen.green()) << 8 | unsigned(chosen.blue()) << 16;
  });
}

// Runs with no finished callback.
void CQtUiServices::StartWorker(std::function<int()> procedure) { StartWorker(std::move(procedure), nullptr); }

void CQtUiServices::StartWorker(std::function<int()> procedure, std::function<void(int)> finished) {
  // The window is locked against edits, and the views stop reading the document,
  // until the worker has finished.
  ++workers_;
  frame_.SetWorkerRunning(true);
  // The result starts at 1, and a procedure that throws leaves it there, so finished then receives
  // 1. It is shared because both the thread lambda and the finished slot outlive this call.
  auto result = std::make_shared<int>(1);
  // The window is unlocked however the worker ends: a procedure that throws ends its
  // thread like one that returns.
  QThread* thread = QThread::create([this, result, procedure = std::move(procedure)] {
    try {
      *result = procedure();
    } catch (const std::exception& e) {
      // Both progress windows are hidden first, so they do not stay up behind the error message.
      frame_.PanelProgress().Hide();
      frame_.GraphProgress().Hide();
      ShowMessage(std::string("The work stopped on an unexpected error; its results are incomplete.\n") + e.what(),
                  "Veltrano", MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
      frame_.PanelProgress().Hide();
      frame_.GraphProgress().Hide();
      ShowMessage("The work stopped on an unexpected error; its results are incomplete.", "Veltrano",
                  MsgIcon::Error, MsgButtons::Ok);
    }
    // What the worker wrote is the UI thread's once it sees the thread finish.
    uithread::Released();
  });
  // The result was written before the thread finished; the finished signal orders it.
  connect(thread, &QThread::finished, this, [this, thread, result, finished = std::move(finished)] {
    // The thread object is the sender of the signal being handled, so it is deleted later rather
    // than here.
    thread->deleteLater();
    // The count drops and the frame unlocks in this slot, which runs in this object's thread after
    // the worker's thread has ended.
    if (--workers_ == 0) frame_.SetWorkerRunning(false);
    if (finished) finished(*result);
  });
  thread->start();
}

IProgress& CQtUiServices::PanelProgress() { return frame_.PanelProgress(); }
IProgress& CQtUiServices::GraphProgress() { return frame_.GraphProgress(); }
// The panel and graph are reached through the deferred wrappers, not through the frame's views
// directly.
IControlPanel& CQtUiServices::ControlPanel() { return panel_; }
IGraphView& CQtUiServices::GraphView() { return graph_; }

void CQtUiServices::SetTitle(const std::string& title) {
  // The caller waits until the title is set, so the reference captures of title stay valid.
  OnUiThread([&] { frame_.SetDocumentTitle(QString::fromStdString(title)); });
}

void CQtUiServices::SetPathName(const std::string& path, bool addToRecentFiles) {
  OnUiThread([&] { frame_.SetDocumentPath(QString::fromStdString(path), addToRecentFiles); });
}

void CQtUiServices::UpdateAllViews() {
  // Only this is captured, so nothing of the caller's needs to outlive the call.
  uithread::Post(&frame_, [this] { frame_.UpdateAllViews(); });
}

// ---- Export dialogs ----

bool CQtUiServices::RunReportOptionsDialog(CReportOptions& options) {
  return OnUiThread([&] { return CReportOptionsDialog(options, &frame_).exec() == QDialog::Accepted; });
}

bool CQtUiServices::RunFileNotesDialog(CFileNotesModel& model) {
  return OnUiThread([&] { return CFileNotesDialog(model, &frame_).exec() == QDialog::Accepted; });
}

bool CQtUiServices::RunAntennaDialog(CAntennaModel& model) {
  return OnUiThread([&] { return CAntennaDialog(model, &frame_).exec() == QDialog::Accepted; });
}

std::optional<std::string> CQtUiServices::AskKmlDescription() {
  return OnUiThread([&]() -> std::optional<std::string> {
    CKmlDescriptionDialog dialog(&frame_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Description();
  });
}

bool CQtUiServices::OpenReport(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  // The URL is built before the hop, and whether the system could open it is returned to the
  // caller.
  return OnUiThread([&] { return QDesktopServices::openUrl(url); });
}

void CQtUiServices::ShowStatus(const std::string& text) {
  const QString message = QString::fromStdString(text);
  // The text is converted on the calling thread and captured by value, and it is cleared after
  // kStatusNoteMilliseconds.
  uithread::Post(&frame_, [this, message] { frame_.statusBar()->showMessage(message, kStatusNoteMilliseconds); });
}
