// Widgets of the two file pickers; the rules live in their models.
#pragma once

#include <QDialog>

#include "document/FilePickers.h"

// Declares the two picker dialogs. Each holds its model and the UI services by reference, so both
// must outlive the dialog. Each also keeps raw pointers to child widgets that Qt parents to the
// dialog.
class IUiServices;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QCheckBox;
class QLineEdit;

class CDataFileDialog : public QDialog {
  Q_OBJECT
 public:
  CDataFileDialog(CDataFilePicker& model, IUiServices& ui, QWidget* parent);

 private:
  void Sync();
  void RebuildList();
  void OnItemChanged(QTreeWidgetItem* item);

  CDataFilePicker& model_;
  IUiServices& ui_;
  QTreeWidget* list_;
  QPushButton* select_;
  QPushButton* delete_;
  QPushButton* showSelected_;
  QPushButton* ok_;
  QCheckBox* merge_;
  // Compared with the model's listRevision to decide whether the tree must be rebuilt.
  int shownRevision_ = -1;
  // True while code itself changes widgets; tells OnItemChanged to ignore the resulting signals.
  bool syncing_ = false;
};

class CProjectionFileDialog : public QDialog {
  Q_OBJECT
 public:
  CProjectionFileDialog(CProjectionFilePicker& model, IUiServices& ui, QWidget* parent);

 private:
  void Sync();
  void RebuildList();
  void OnItemChanged(QTreeWidgetItem* item);

  CProjectionFilePicker& model_;
  IUiServices& ui_;
  QTreeWidget* list_;
  QLineEdit* path_;
  QPushButton* select_;
  QPushButton* delete_;
  QPushButton* showSelected_;
  QPushButton* ok_;
  int shownRevision_ = -1;
  bool syncing_ = false;
};
