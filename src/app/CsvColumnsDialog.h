// "Delimited Text Columns": a preview of the first rows of a delimited text log and a
// drop-down per column role, with the delimiter, decimal mark and level unit.
#pragma once

#include <QDialog>
#include <array>

#include "document/CsvMapping.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class CCsvColumnsDialog : public QDialog {
  Q_OBJECT
 public:
  CCsvColumnsDialog(CCsvMapping& mapping, QWidget* parent);

  // The settings group where a choice is remembered, one entry per header.
  static constexpr const char* kSettingsGroup = "Delimited Text Columns";

 private:
  void FillColumns();
  void FromControls();
  void ShowLayout();

  CCsvMapping& mapping_;
  QComboBox* delimiter_;
  QComboBox* decimal_;
  QComboBox* levelUnit_;
  std::array<QComboBox*, kCsvRoleCount> roles_{};
  QTableWidget* preview_;
  QLabel* problem_;
  QPushButton* ok_;
  bool filling_ = false;
};
