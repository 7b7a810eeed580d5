/*
 * Lets the user set how a delimited text file is read: delimiter, decimal mark, level unit and the
 * column of each role, with a preview of the rows the mapping returns. The dialog holds the
 * caller's mapping by reference and writes each change into it at once, then calls Resolve and
 * redraws, so the mapping's layout follows the controls; changes stay in the mapping whichever
 * button closes the dialog. The preview headers show the roles and carriers the resolution settled
 * on, and OK is enabled only while the resolved layout is usable.
 */
#include "app/CsvColumnsDialog.h"

#include <QComboBox>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Indexed by role number, the same index CsvRole(r) takes below; the first four roles are required
// and the rest optional.
const char* const kRoleLabels[kCsvRoleCount] = {"Latitude", "Longitude", "Frequency", "Level",
                                                "Time (optional)", "Channel (optional)", "Samples (optional)"};

}  // namespace

CCsvColumnsDialog::CCsvColumnsDialog(CCsvMapping& mapping, QWidget* parent) : QDialog(parent), mapping_(mapping) {
  setWindowTitle("Delimited Text Columns");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(mapping.path), this));

  auto* format = new QHBoxLayout;
  delimiter_ = new QComboBox(this);
  // Data 0 means detect; the other entries carry the character itself, which FromControls turns
  // back into a char.
  delimiter_->addItem("Detect", 0);
  delimiter_->addItem("Comma", int(','));
  delimiter_->addItem("Semicolon", int(';'));
  delimiter_->addItem("Tab", int('\t'));
  delimiter_->addItem("|", int('|'));
  decimal_ = new QComboBox(this);
  decimal_->addItem("Detect", 0);
  decimal_->addItem("Point (.)", int('.'));
  decimal_->addItem("Comma (,)", int(','));
  levelUnit_ = new QComboBox(this);
  // The data is the CsvLevelUnit value as an int.
  levelUnit_->addItem("From the header", int(CsvLevelUnit::Auto));
  levelUnit_->addItem("dBm", int(CsvLevelUnit::Dbm));
  levelUnit_->addItem(QString::fromUtf8("dB\xC2\xB5V (50 \xCE\xA9)"), int(CsvLevelUnit::Dbuv));
  format->addWidget(new QLabel("Delimiter", this));
  format->addWidget(delimiter_);
  format->addWidget(new QLabel("Decimal mark", this));
  format->addWidget(decimal_);
  format->addWidget(new QLabel("Level unit", this));
  format->addWidget(levelUnit_);
  format->addStretch();
  layout->addLayout(format);

  auto* form = new QFormLayout;
  for (size_t r = 0; r < kCsvRoleCount; ++r) {
    roles_[r] = new QComboBox(this);
    form->addRow(kRoleLabels[r], roles_[r]);
  }
  layout->addLayout(form);

  preview_ = new QTableWidget(this);
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->setMinimumSize(560, 220);
  layout->addWidget(preview_);
  problem_ = new QLabel(this);
  problem_->setWordWrap(true);
  layout->addWidget(problem_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // findData gives -1 for a value that is not listed, so an unknown stored option falls back to
  // the first entry, Detect or From the header.
  auto select = [](QComboBox* box, int value) { box->setCurrentIndex(std::max(0, box->findData(value))); };
  select(delimiter_, mapping.options.delimiter);
  select(decimal_, mapping.options.decimal);
  select(levelUnit_, int(mapping.options.levelUnit));
  // These run before the handlers are connected, so setting the boxes here writes nothing back
  // into the mapping.
  FillColumns();
  ShowLayout();

  // The format changes the header's fields; the roles keep what they name.
  for (QComboBox* box : {delimiter_, decimal_, levelUnit_})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (filling_) return;
      // The new format goes into the mapping and is resolved first, so the role boxes are refilled
      // from the new header.
      FromControls();
      FillColumns();
      ShowLayout();
    });
  for (QComboBox* box : roles_)
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (filling_) return;
      // A role change leaves the header as it is, so the boxes are not refilled.
      FromControls();
      ShowLayout();
    });
}

void CCsvColumnsDialog::FillColumns() {
  // Clearing and refilling the role boxes emits index changes; filling_ stops the handlers from
  // writing half-filled boxes back into the mapping.
  filling_ = true;
  const CCsvLayout& layout = mapping_.layout;
  for (size_t r = 0; r < kCsvRoleCount; ++r) {
    QComboBox* box = roles_[r];
    box->clear();
    // Entry 0 carries an empty string, the request to detect (for optional roles, to detect or
    // leave out); each column entry carries its 1-based number as text.
    box->addItem(r < 4 ? "(detect)" : "(none or detect)", QString());
    for (size_t c = 0; c < layout.header.size(); ++c)
      box->addItem(QString("%1: %2").arg(c + 1).arg(QString::fromStdString(layout.header[c])),
                   QString::number(c + 1));
    // A column the detection settled is shown as chosen.
    const int column = layout.column[r];
    // layout.column is 0-based with a negative value for none, and entry 0 is the detect entry:
    // column 2 selects entry 3, "3: <header>", and -1 selects entry 0.
    box->setCurrentIndex(column >= 0 ? column + 1 : 0);
  }
  filling_ = false;
}

void CCsvColumnsDialog::FromControls() {
  mapping_.options.delimiter = char(delimiter_->currentData().toInt());
  mapping_.options.decimal = char(decimal_->currentData().toInt());
  mapping_.options.levelUnit = CsvLevelUnit(levelUnit_->currentData().toInt());
  for (size_t r = 0; r < kCsvRoleCount; ++r)
    mapping_.options.columns[r] = roles_[r]->currentData().toString().toStdString();
  // Resolve recomputes the layout from these options; FillColumns and ShowLayout read the layout,
  // so it runs before them.
  mapping_.Resolve();
}

void CCsvColumnsDialog::ShowLayout() {
  const CCsvLayout& layout = mapping_.layout;
  const auto rows = mapping_.Preview();
  preview_->clear();
  preview_->setColumnCount(int(layout.header.size()));
  preview_->setRowCount(int(rows.size()));
  QStringList labels;
  for (size_t c = 0; c < layout.header.size(); ++c) {
    QString label = QString::fromStdString(layout.header[c]);
    for (size_t r = 0; r < kCsvRoleCount; ++r)
      if (layout.column[r] == int(c)) label += QString("\n[%1]").arg(CsvRoleName(CsvRole(r)));
    for (const auto& carrier : layout.carriers)
      if (carrier.column == int(c)) label += QString("\n[%1 MHz]").arg(carrier.frequencyMHz, 0, 'f', 4);
    labels << label;
  }
  preview_->setHorizontalHeaderLabels(labels);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t c = 0; c < rows[i].size() && c < layout.header.size(); ++c)
      preview_->setItem(int(i), int(c), new QTableWidgetItem(QString::fromStdString(rows[i][c])));
  preview_->resizeColumnsToContents();
  // The message describes the usable layout, or gives the mapping's problem text when nothing can
  // be read yet.
  if (layout.Usable())
    problem_->setText(layout.wide ? QString("One row per position, %1 carrier columns.").arg(layout.carriers.size())
                                  : QString("One row per reading."));
  else
    problem_->setText(QString::fromStdString("The file cannot be read yet: " + layout.problem));
  ok_->setEnabled(layout.Usable());
}
