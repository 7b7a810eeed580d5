#include "app/QtUiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <type_traits>

#include "app/AppDialogs.h"
#include "app/DataFileDialog.h"
#include "app/ExportDialogs.h"
#include "views/graph/GraphDialogs.h"
#include "app/MainFrame.h"
#include "app/CsvColumnsDialog.h"
#include "app/ProgressDialog.h"
#include "views/graph/TesselView.h"
#include "views/panel/ControlView.h"

QString QtFilterFromText(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // "*.*" means every file; on this platform that is "*".
    if (patterns == "*.*") patterns = "*";
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters.join(";;");
}

CQtUiServices::CQtUiServices(CMainFrame& frame) : frame_(frame) {}

template <class F>
auto CQtUiServices::OnUiThread(F&& f) -> decltype(f()) {
  if (QThread::currentThread() == qApp->thread()) return f();
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

MsgAnswer CQtUiServices::ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                                     MsgButtons buttons) {
  return OnUiThread([&]() -> MsgAnswer {
    QMessageBox box(&frame_);
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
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
      default: return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
  });
}

namespace {

CFileChoice ChoiceFromPath(const QString& path) {
  QFileInfo info(path);
  return {path.toStdString(), info.completeBaseName().toStdString(), info.fileName().toStdString()};
}

}  // namespace

std::optional<CFileChoice> CQtUiServices::AskOpenFile(const std::string& filter, const std::string& title) {
  return OnUiThread([&]() -> std::optional<CFileChoice> {
    QString path = QFileDialog::getOpenFileName(&frame_, QString::fromStdString(title), QString(),
                                                QtFilterFromText(filter));
    if (path.isEmpty()) return std::nullopt;
    return ChoiceFromPath(path);
  });
}

std::optional<CFileChoice> CQtUiServices::AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                                      const std::string& title) {
  return OnUiThread([&]() -> std::optional<CFileChoice> {
    QFileDialog dialog(&frame_, QString::fromStdString(title), QString(), QtFilterFromText(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ChoiceFromPath(dialog.selectedFiles().first());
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
    if (!mapping.layout.Usable() || mapping.layout.unclear) {
      CCsvOptions remembered;
      if (CsvOptionsFromSetting(settings.value(key).toString().toStdString(), remembered)) {
        const CCsvOptions detected = mapping.options;
        mapping.options = remembered;
        mapping.Resolve();
        if (mapping.layout.Usable()) return true;
        mapping.options = detected;
        mapping.Resolve();
      }
    }
    if (mapping.layout.Usable()) return true;
    CCsvColumnsDialog dialog(mapping, &frame_);
    if (dialog.exec() != QDialog::Accepted) return false;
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
    bool ok = false;
    QString name = QInputDialog::getText(&frame_, "Group Name", "Name:", QLineEdit::Normal,
                                         QString::fromStdString(initial), &ok);
    if (!ok) return std::nullopt;
    return name.toStdString();
  });
}

bool CQtUiServices::RunRangeDialog(int dialogId, CRangeTexts& texts) {
  return OnUiThread([&] {
    CDialogRangePath dialog(dialogId, &frame_);
    dialog.maxText = QString::fromStdString(texts.maxText);
    dialog.minText = QString::fromStdString(texts.minText);
    dialog.thirdText = QString::fromStdString(texts.thirdText);
    if (dialog.exec() != QDialog::Accepted) return false;
    texts = {dialog.maxText.toStdString(), dialog.minText.toStdString(), dialog.thirdText.toStdString()};
    return true;
  });
}

std::optional<unsigned> CQtUiServices::AskColour(unsigned initial) {
  return OnUiThread([&]() -> std::optional<unsigned> {
    // Red is in the lowest byte of a stored colour.
    const QColor start(int(initial & 0xff), int((initial >> 8) & 0xff), int((initial >> 16) & 0xff));
    const QColor chosen = QColorDialog::getColor(start, &frame_, "Color");
    if (!chosen.isValid()) return std::nullopt;
    return unsigned(chosen.red()) | unsigned(chosen.green()) << 8 | unsigned(chosen.blue()) << 16;
  });
}

void CQtUiServices::StartWorker(std::function<int()> procedure) {
  // The window is locked against edits, and the views stop reading the document,
  // until the worker has finished.
  ++workers_;
  frame_.SetWorkerRunning(true);
  // The window is unlocked however the worker ends: a procedure that throws ends its
  // thread like one that returns.
  QThread* thread = QThread::create([this, procedure = std::move(procedure)] {
    try {
      procedure();
    } catch (...) {
      frame_.PanelProgress().Hide();
      frame_.GraphProgress().Hide();
      ShowMessage("The work stopped on an unexpected error; its results are incomplete.", "Veltrano",
                  MsgIcon::Error, MsgButtons::Ok);
    }
  });
  connect(thread, &QThread::finished, this, [this, thread] {
    thread->deleteLater();
    if (--workers_ == 0) frame_.SetWorkerRunning(false);
  });
  thread->start();
}

IProgress& CQtUiServices::PanelProgress() { return frame_.PanelProgress(); }
IProgress& CQtUiServices::GraphProgress() { return frame_.GraphProgress(); }
IControlPanel& CQtUiServices::ControlPanel() { return frame_.ControlView(); }
IGraphView& CQtUiServices::GraphView() { return frame_.GraphView(); }

void CQtUiServices::SetTitle(const std::string& title) {
  OnUiThread([&] { frame_.SetDocumentTitle(QString::fromStdString(title)); });
}

void CQtUiServices::SetPathName(const std::string& path, bool addToRecentFiles) {
  OnUiThread([&] { frame_.SetDocumentPath(QString::fromStdString(path), addToRecentFiles); });
}

void CQtUiServices::UpdateAllViews() {
  QMetaObject::invokeMethod(&frame_, [this] { frame_.UpdateAllViews(); }, Qt::QueuedConnection);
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

void CQtUiServices::OpenReport(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  QMetaObject::invokeMethod(qApp, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
}
