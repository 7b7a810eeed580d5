/*
 * Two Qt dialogs show a file-picker model and pass each user action back to it. A button, tick or
 * click calls a model method, then Sync copies the model's control state (button text, enabled
 * flags, visibility, merge tick, path text) onto the widgets. The file list is a tree with a root
 * item and one tickable child per file. FillTree rebuilds it only when the model's listRevision
 * changes; otherwise SyncTicks re-ticks it in place. The syncing_ flag is held while the code
 * itself changes widgets, so the itemChanged signals this produces are not taken as user edits.
 */
#include "app/DataFileDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/UiServices.h"

namespace {

// The list is a tree: a root "Selected Files" with one tickable child per file.
void FillTree(QTreeWidget* list, const std::vector<CDataFile>& files, bool showFileName) {
  // An empty file list leaves the tree with no root at all, so topLevelItem(0) is later null and
  // SyncTicks does nothing.
  list->clear();
  if (files.empty()) return;
  auto* root = new QTreeWidgetItem(list, QStringList("Selected Files"));
  root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
  bool all = true;
  for (size_t i = 0; i < files.size(); ++i) {
    // The data dialog passes false and shows full paths; the projection dialog passes true and
    // shows only file names.
    const std::string& text = showFileName ? files[i].fileName : files[i].filePath;
    auto* item = new QTreeWidgetItem(root, QStringList(QString::fromStdString(text)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, files[i].isUsed ? Qt::Checked : Qt::Unchecked);
    // Each child stores its file's position in the vector under Qt::UserRole, and the root stores
    // -1 below; OnItemChanged uses the sign to tell one file from the whole list.
    item->setData(0, Qt::UserRole, int(i));
    // The root shows ticked only when every file is used, e.g. three files with one unused leave
    // it unticked.
    all = all && files[i].isUsed;
  }
  root->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
  root->setData(0, Qt::UserRole, -1);
  root->setExpanded(true);
}

// Re-ticks the existing items from the files without rebuilding the tree.
void SyncTicks(QTreeWidget* list, const std::vector<CDataFile>& files) {
  QTreeWidgetItem* root = list->topLevelItem(0);
  if (!root) return;
  bool all = true;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* item = root->child(i);
    int index = item->data(0, Qt::UserRole).toInt();
    // A stored index outside the current vector shows as unticked rather than reading past its
    // end, and it counts against the root's tick.
    bool used = index >= 0 && size_t(index) < files.size() && files[size_t(index)].isUsed;
    item->setCheckState(0, used ? Qt::Checked : Qt::Unchecked);
    all = all && used;
  }
  root->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

CDataFileDialog::CDataFileDialog(CDataFilePicker& model, IUiServices& ui, QWidget* parent)
    : QDialog(parent), model_(model), ui_(ui) {
  setWindowTitle(CDataFilePicker::kTitle);
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setHeaderHidden(true);
  layout->addWidget(list_, 1);
  auto* row = new QHBoxLayout;
  select_ = new QPushButton(this);
  delete_ = new QPushButton("Delete", this);
  showSelected_ = new QPushButton("Show Selected File", this);
  merge_ = new QCheckBox("Merge Data", this);
  row->addWidget(select_);
  row->addWidget(delete_);
  row->addWidget(showSelected_);
  row->addWidget(merge_);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  resize(560, 360);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Every action follows the same pattern: the model changes its state, then Sync shows whatever
  // controls the model now reports.
  connect(select_, &QPushButton::clicked, this, [this] {
    model_.AddFile(ui_);
    Sync();
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    model_.DeleteTicked();
    Sync();
  });
  connect(showSelected_, &QPushButton::clicked, this, [this] {
    model_.ShowSelected();
    Sync();
  });
  connect(merge_, &QCheckBox::clicked, this, [this] {
    model_.ToggleMerge();
    Sync();
  });
  connect(list_, &QTreeWidget::itemChanged, this, &CDataFileDialog::OnItemChanged);

  // OnOpen runs before the first Sync, so the widgets start from the state the model sets up on
  // opening.
  model_.OnOpen();
  Sync();
}

void CDataFileDialog::OnItemChanged(QTreeWidgetItem* item) {
  // Set while Sync or SyncTicks change ticks, so programmatic changes don't call back into the
  // model and loop.
  if (syncing_) return;
  bool ticked = item->checkState(0) == Qt::Checked;
  int index = item->data(0, Qt::UserRole).toInt();
  // Index -1 marks the root: ticking it ticks or unticks every file at once.
  if (index < 0)
    model_.SetAllTicked(ticked);
  else
    model_.SetTicked(size_t(index), ticked);
  // Sync rebuilds the list only if the model bumped its revision; SyncTicks then brings the root
  // and sibling ticks in line, e.g. ticking the last unticked of two files makes the root show
  // ticked.
  Sync();
  syncing_ = true;
  SyncTicks(list_, model_.files);
  syncing_ = false;
}

void CDataFileDialog::RebuildList() { FillTree(list_, model_.files, false); }

void CDataFileDialog::Sync() {
  // syncing_ stays set through the rebuild because FillTree's setCheckState calls emit
  // itemChanged.
  syncing_ = true;
  const CPickerControls& c = model_.controls;
  // shownRevision_ starts at -1, so the first Sync rebuilds unless the model's revision is also
  // -1.
  if (c.listRevision != shownRevision_) {
    RebuildList();
    shownRevision_ = c.listRevision;
  }
  select_->setText(QString::fromStdString(c.selectButtonText));
  delete_->setEnabled(c.deleteEnabled);
  ok_->setEnabled(c.okEnabled);
  merge_->setEnabled(c.mergeEnabled);
  // A disabled merge box always shows unticked, whatever mergeChecked holds.
  merge_->setChecked(c.mergeEnabled && c.mergeChecked);
  showSelected_->setVisible(c.showSelectedVisible);
  showSelected_->setEnabled(c.showSelectedEnabled);
  syncing_ = false;
}

CProjectionFileDialog::CProjectionFileDialog(CProjectionFilePicker& model, IUiServices& ui, QWidget* parent)
    : QDialog(parent), model_(model), ui_(ui) {
  setWindowTitle(CProjectionFilePicker::kTitle);
  auto* layout = new QVBoxLayout(this);
  path_ = new QLineEdit(this);
  path_->setReadOnly(true);
  list_ = new QTreeWidget(this);
  list_->setHeaderHidden(true);
  layout->addWidget(path_);
  layout->addWidget(list_, 1);
  auto* row = new QHBoxLayout;
  select_ = new QPushButton(this);
  delete_ = new QPushButton("Delete", this);
  showSelected_ = new QPushButton("Show Project Files", this);
  row->addWidget(select_);
  row->addWidget(delete_);
  row->addWidget(showSelected_);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  resize(560, 360);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(select_, &QPushButton::clicked, this, [this] {
    model_.AddFile(ui_);
    Sync();
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    model_.DeleteTicked();
    Sync();
  });
  connect(showSelected_, &QPushButton::clicked, this, [this] {
    model_.ShowSelected();
    Sync();
  });
  connect(list_, &QTreeWidget::itemChanged, this, &CProjectionFileDialog::OnItemChanged);
  // A click on a child passes its file index to ClickFile; a click on the root (index -1) only
  // refreshes.
  connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    int index = item->data(0, Qt::UserRole).toInt();
    if (index >= 0) model_.ClickFile(size_t(index));
    Sync();
  });

  model_.OnOpen();
  Sync();
}

void CProjectionFileDialog::OnItemChanged(QTreeWidgetItem* item) {
  if (syncing_) return;
  bool ticked = item->checkState(0) == Qt::Checked;
  int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0)
    model_.SetAllTicked(ticked);
  else
    model_.SetTicked(size_t(index), ticked);
  Sync();
  syncing_ = true;
  SyncTicks(list_, model_.files);
  syncing_ = false;
}

void CProjectionFileDialog::RebuildList() { FillTree(list_, model_.files, true); }

void CProjectionFileDialog::Sync() {
  syncing_ = true;
  const CPickerControls& c = model_.controls;
  if (c.listRevision != shownRevision_) {
    RebuildList();
    shownRevision_ = c.listRevision;
  }
  select_->setText(QString::fromStdString(c.selectButtonText));
  delete_->setEnabled(c.deleteEnabled);
  ok_->setEnabled(c.okEnabled);
  showSelected_->setVisible(c.showSelectedVisible);
  showSelected_->setEnabled(c.showSelectedEnabled);
  // The read-only path line is refreshed from pathField on every Sync, so only the model changes
  // it.
  path_->setText(QString::fromStdString(model_.pathField));
  syncing_ = false;
}
