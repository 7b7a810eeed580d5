/*
 * Builds the four export dialogs with shared helpers for OK/Cancel rows, read-only lines and the
 * Prev/Next row. The report options dialog copies its check boxes into CReportOptions only on OK.
 * The notes and antenna dialogs show one model entry at a time: Store writes the edited fields
 * into the current entry, the model moves, then Show fills the widgets from the new entry. OK
 * stores the last edits too.
 */
#include "app/ExportDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The edits keep line breaks as "\r\n" like the stored notes expect.
std::string EditedNotes(const QPlainTextEdit* edit) { return edit->toPlainText().replace("\n", "\r\n").toStdString(); }
// The reverse of EditedNotes for display: "a\r\nb" shows as two lines and is stored back as
// "a\r\nb".
QString NotesText(const std::string& notes) { return Q(notes).replace("\r\n", "\n"); }

QLineEdit* ReadOnlyLine(QWidget* parent) {
  auto* line = new QLineEdit(parent);
  line->setReadOnly(true);
  return line;
}

// Wires OK to accept and Cancel to reject, so a dialog's own accept override runs on OK.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}


// Prev and Next under the fields, then OK and Cancel; `step` keeps what was typed and
// shows the previous (false) or next (true) entry.
void AddStepButtons(QDialog* dialog, QVBoxLayout* layout, std::function<void(bool)> step) {
  auto* row = new QHBoxLayout;
  auto* prev = new QPushButton("Prev", dialog);
  auto* next = new QPushButton("Next", dialog);
  row->addWidget(prev);
  row->addWidget(next);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(OkCancel(dialog));
  // step is copied into each lambda, so it stays valid after this function returns.
  QObject::connect(prev, &QPushButton::clicked, dialog, [step] { step(false); });
  QObject::connect(next, &QPushButton::clicked, dialog, [step] { step(true); });
}

}  // namespace

CKmlDescriptionDialog::CKmlDescriptionDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("KML File Description");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please input the description for this file:", this));
  text_ = new QPlainTextEdit(this);  // Enter inserts a line break
  text_->setObjectName("1123");
  layout->addWidget(text_);
  layout->addWidget(OkCancel(this));
  resize(330, 240);
}

// Returned as typed, with "\n" line breaks; unlike the notes it is not converted to "\r\n".
std::string CKmlDescriptionDialog::Description() const { return text_->toPlainText().toStdString(); }

CReportOptionsDialog::CReportOptionsDialog(CReportOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle("HTML Report Options");
  auto* layout = new QVBoxLayout(this);
  auto box = [&](const char* text, bool checked) {
    auto* check = new QCheckBox(text, this);
    check->setChecked(checked);
    layout->addWidget(check);
    return check;
  };
  files_ = box("Show Selected Files", options.showFiles);
  stations_ = box("Show BS's Infomation", options.showStations);
  path_ = box("Show Walk/Drive Path", options.showPath);
  coverage_ = box("Show Coverage", options.showCoverage);
  overlap_ = box("Show Channel Overlap", options.showOverlap);
  // These two boxes start from the saved values but may be disabled; accept still copies their
  // tick state.
  coverage_->setEnabled(options.CoverageEnabled());
  overlap_->setEnabled(options.OverlapEnabled());
  layout->addWidget(OkCancel(this));
}

void CReportOptionsDialog::accept() {
  // Writes back only on OK; Cancel goes through reject and leaves the options untouched.
  options_.showFiles = files_->isChecked();
  options_.showStations = stations_->isChecked();
  options_.showPath = path_->isChecked();
  options_.showCoverage = coverage_->isChecked();
  options_.showOverlap = overlap_->isChecked();
  QDialog::accept();
}

CFileNotesDialog::CFileNotesDialog(CFileNotesModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle("Input File Notes");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please input the notes for this file:", this));
  name_ = ReadOnlyLine(this);
  created_ = ReadOnlyLine(this);
  count_ = ReadOnlyLine(this);
  layout->addWidget(name_);
  layout->addWidget(created_);
  layout->addWidget(count_);
  layout->addWidget(new QLabel("Notes:", this));
  notes_ = new QPlainTextEdit(this);
  layout->addWidget(notes_);
  AddStepButtons(this, layout, [this](bool forward) {
    // Store comes first so the text typed for the current entry is kept before the model moves.
    Store();
    forward ? model_.Next() : model_.Prev();
    Show();
  });
  Show();
}

void CFileNotesDialog::Show() {
  // With no entries the fields stay blank, and Store does nothing either.
  if (model_.entries.empty()) return;
  const CFileNotesEntry& e = model_.Current();
  name_->setText(Q(e.fileName));
  created_->setText(Q(e.created));
  count_->setText(Q(e.countText));
  notes_->setPlainText(NotesText(e.notes));
}

void CFileNotesDialog::Store() {
  if (!model_.entries.empty()) model_.Current().notes = EditedNotes(notes_);
}

void CFileNotesDialog::accept() {
  // The entry on screen at OK is stored too; Prev and Next only store the entry they leave.
  Store();
  QDialog::accept();
}

CAntennaDialog::CAntennaDialog(CAntennaModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle("Antenna Information and Notes");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please input the information for this channel:", this));
  count_ = ReadOnlyLine(this);
  layout->addWidget(count_);
  auto* form = new QFormLayout;
  // Frequency, name and count are shown read-only, and Store never writes them back.
  frequency_ = ReadOnlyLine(this);
  name_ = ReadOnlyLine(this);
  power_ = new QLineEdit(this);
  gain_ = new QLineEdit(this);
  height_ = new QLineEdit(this);
  direction_ = new QLineEdit(this);
  notes_ = new QPlainTextEdit(this);
  form->addRow("Freq:", frequency_);
  form->addRow("Name:", name_);
  form->addRow("Transmit Power (dBm) : ", power_);
  form->addRow("Antenna Gain: ", gain_);
  // The height row's label text comes from the model rather than being fixed here.
  form->addRow(Q(model.heightLabel), height_);
  form->addRow("Direction (Deg):", direction_);
  form->addRow("Notes:", notes_);
  layout->addLayout(form);
  AddStepButtons(this, layout, [this](bool forward) {
    Store();
    forward ? model_.Next() : model_.Prev();
    Show();
  });
  Show();
}

void CAntennaDialog::Show() {
  if (model_.entries.empty()) return;
  const CAntennaEntry& e = model_.Current();
  count_->setText(Q(e.countText));
  frequency_->setText(Q(e.frequencyText));
  name_->setText(Q(e.name));
  power_->setText(Q(e.power));
  gain_->setText(Q(e.gain));
  height_->setText(Q(e.height));
  direction_->setText(Q(e.direction));
  notes_->setPlainText(NotesText(e.notes));
}

void CAntennaDialog::Store() {
  if (model_.entries.empty()) return;
  CAntennaEntry& e = model_.Current();
  // Only the five editable fields are written; the rest of the entry is left as loaded.
  e.power = power_->text().toStdString();
  e.gain = gain_->text().toStdString();
  e.height = height_->text().toStdString();
  e.direction = direction_->text().toStdString();
  e.notes = EditedNotes(notes_);
}

void CAntennaDialog::accept() {
  Store();
  QDialog::accept();
}
