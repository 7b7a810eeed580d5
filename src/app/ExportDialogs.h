// The dialogs of the exports: the KML description, the report options, the file notes and
// the antenna details. Each edits its model from the document layer.
#pragma once

#include <QDialog>

#include "document/ExportModels.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;

// "KML File Description".
class CKmlDescriptionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CKmlDescriptionDialog(QWidget* parent);
  std::string Description() const;

 private:
  QPlainTextEdit* text_ = nullptr;
};

// "HTML Report Options".
class CReportOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  CReportOptionsDialog(CReportOptions& options, QWidget* parent);
  void accept() override;

 private:
  CReportOptions& options_;
  QCheckBox* files_ = nullptr;
  QCheckBox* stations_ = nullptr;
  QCheckBox* path_ = nullptr;
  QCheckBox* coverage_ = nullptr;
  QCheckBox* overlap_ = nullptr;
};

// "Input File Notes".
class CFileNotesDialog : public QDialog {
  Q_OBJECT
 public:
  CFileNotesDialog(CFileNotesModel& model, QWidget* parent);
  void accept() override;

 private:
  void Show();
  void Store();
  CFileNotesModel& model_;
  QLineEdit* name_ = nullptr;
  QLineEdit* created_ = nullptr;
  QLineEdit* count_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};

// "Antenna Information and Notes".
class CAntennaDialog : public QDialog {
  Q_OBJECT
 public:
  CAntennaDialog(CAntennaModel& model, QWidget* parent);
  void accept() override;

 private:
  void Show();
  void Store();
  CAntennaModel& model_;
  QLineEdit* count_ = nullptr;
  QLineEdit* frequency_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* power_ = nullptr;
  QLineEdit* gain_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLineEdit* direction_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};
