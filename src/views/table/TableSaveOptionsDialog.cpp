/*
 * Lets the user set the text export's headings, quoting and delimiter, and holds them in the
 * public options member. exec() copies options into the widgets, and only OK copies the widgets
 * back, so Cancel leaves options as they were.
 */
#include "views/table/TableSaveOptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

CTableSaveOptionsDialog::CTableSaveOptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Save Table Options");
  setObjectName("dialog217");
  headings_ = new QCheckBox("Include Column Headings", this);
  headings_->setObjectName("check1091");
  quotes_ = new QCheckBox("Enclose Strings in Quotes", this);
  quotes_->setObjectName("check1092");
  auto* group = new QGroupBox("Delimiter", this);
  auto* grid = new QGridLayout(group);
  const char* names[4] = {"Tab", "Comma", "Space", "Other:"};
  auto* buttons = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    delimiters_[i] = new QRadioButton(names[i], group);
    delimiters_[i]->setObjectName(QString("radio%1").arg(1093 + i));
    // The group id equals the index that options.delimiterChoice stores, from 0 for Tab to 3 for
    // Other.
    buttons->addButton(delimiters_[i], i);
    grid->addWidget(delimiters_[i], i, 0);
  }
  other_ = new QLineEdit(group);
  other_->setObjectName("edit1097");
  grid->addWidget(other_, 3, 1);
  // The box beside "Other:" is for "Other:" only.
  connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { other_->setEnabled(id == 3); });
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, [this] {
    options.includeHeadings = headings_->isChecked();
    options.quoteStrings = quotes_->isChecked();
    for (int i = 0; i < 4; ++i)
      if (delimiters_[i]->isChecked()) options.delimiterChoice = i;
    options.otherText = other_->text().toStdString();
    accept();
  });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(headings_);
  layout->addWidget(quotes_);
  layout->addWidget(group);
  layout->addWidget(box);
}

int CTableSaveOptionsDialog::exec() {
  headings_->setChecked(options.includeHeadings);
  quotes_->setChecked(options.quoteStrings);
  // A stored choice outside 0..3 falls back to Tab.
  const int choice = options.delimiterChoice >= 0 && options.delimiterChoice < 4 ? options.delimiterChoice : 0;
  delimiters_[choice]->setChecked(true);
  other_->setText(QString::fromStdString(options.otherText));
  // idClicked fires only on clicks, so the line edit's enabled state is set here to match the
  // stored choice.
  other_->setEnabled(choice == 3);
  return QDialog::exec();
}
