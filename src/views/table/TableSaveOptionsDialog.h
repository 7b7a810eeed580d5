// "Save Table Options": headings, quotes and the delimiter of the text export.
#pragma once

#include <QDialog>

#include "export/MeasurementTable.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CTableSaveOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CTableSaveOptionsDialog(QWidget* parent = nullptr);
  // Filled before exec(), read after OK.
  CTableSaveOptions options;
  int exec() override;

  QCheckBox* HeadingsBox() const { return headings_; }
  QCheckBox* QuotesBox() const { return quotes_; }
  QRadioButton* Delimiter(int choice) const { return delimiters_[choice]; }
  QLineEdit* OtherBox() const { return other_; }

 private:
  QCheckBox* headings_ = nullptr;
  QCheckBox* quotes_ = nullptr;
  QRadioButton* delimiters_[4] = {};
  QLineEdit* other_ = nullptr;
};
