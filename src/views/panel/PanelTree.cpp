// The control panel's base-station tree: its items, their check states and the
// coloured icons that follow the stations' colours.
#include <QTreeWidgetItemIterator>

#include "document/TesselDoc.h"
#include "picture/Colour.h"
#include "views/UiThread.h"
#include "views/panel/ApTreeCtrl.h"
#include "views/panel/ControlView.h"
#include "views/panel/PanelPictures.h"

// The icon list holds the white root icon at 0, the dot icon at 1 and one star per station from 2.
// An index outside the list is ignored; index 1 alone uses the dot mask.
void CControlView::SetIconColour(int index, unsigned colour) {
  if (index < 0 || index >= icons_.size()) return;
  icons_[index] = PanelPictures::MaskedIcon(QColorOf(colour), index == 1 ? dotMask_ : starMask_);
}

void CControlView::RebuildTreeIcons() {
  VELTRANO_ASSERT_UI_THREAD(this);
  // The rebuild goes through OnUiThread and does nothing while busy_ is set.
  OnUiThread([this] {
    if (busy_) return;
    icons_.clear();
    // A null mask leaves a full white square.
    icons_ << PanelPictures::MaskedIcon(Qt::white, QImage());
    icons_ << PanelPictures::MaskedIcon(QColorOf(doc_.dotColour), dotMask_);
    for (const CAPInfo& bs : doc_.baseStations) icons_ << PanelPictures::MaskedIcon(QColorOf(bs.colour), starMask_);
  });
}

void CControlView::FillTree() {
  // The list is rebuilt when its size no longer matches the stations plus two; for 4 stations that
  // means 6 icons.
  if (icons_.size() != int(doc_.baseStations.size()) + 2) RebuildTreeIcons();
  tree_->clear();
  // Recolour the icons the items use.
  if (doc_.treeColourMode == 0) {
    for (size_t i = 0; i < doc_.baseStations.size(); ++i) SetIconColour(int(i) + 2, doc_.baseStations[i].colour);
  } else if (doc_.treeColourMode == 1) {
    SetIconColour(2, doc_.groupColour);
  }
  // Falls back to an empty icon when the list is shorter, as after a rebuild that was skipped
  // while busy_.
  auto icon = [&](int index) { return index < icons_.size() ? QIcon(icons_[index]) : QIcon(); };
  auto* root = new QTreeWidgetItem(tree_, QStringList("Survey Channels"));
  // -1 in UserRole marks the root; each station item carries its index, which RefreshTreeIcons
  // reads back.
  root->setData(0, Qt::UserRole, -1);
  root->setIcon(0, icon(0));
  root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
  root->setCheckState(0, Qt::Unchecked);
  for (size_t i = 0; i < doc_.baseStations.size(); ++i) {
    const CAPInfo& bs = doc_.baseStations[i];
    const QString label = QString::asprintf("%5.4f MHz, %s", bs.frequencyMHz, bs.name.c_str()) +
                          QString::asprintf(", CH: %d", int(bs.channelNumber));
    auto* item = new QTreeWidgetItem(root, QStringList(label));
    item->setToolTip(0, label);
    item->setData(0, Qt::UserRole, int(i));
    // In mode 0 each station shows its own star; otherwise stations reuse the root's icon.
    item->setIcon(0, icon(doc_.treeColourMode == 0 ? int(i) + 2 : 0));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, bs.isSelected ? Qt::Checked : Qt::Unchecked);
    // The root is ticked as soon as any station is ticked.
    if (bs.isSelected) root->setCheckState(0, Qt::Checked);
  }
  tree_->ExpandAll();
  tree_->scrollToItem(root);
}

void CControlView::RebuildTree() {
  VELTRANO_ASSERT_UI_THREAD(this);
  OnUiThread([this] {
    if (busy_) return;
    FillTree();
    Relayout();
  });
}

void CControlView::RefreshTreeIcons() {
  if (doc_.treeColourMode == 0) {
    for (size_t i = 0; i < doc_.baseStations.size(); ++i) SetIconColour(int(i) + 2, doc_.baseStations[i].colour);
  } else if (doc_.treeColourMode == 1) {
    SetIconColour(2, doc_.groupColour);
  }
  SetIconColour(1, doc_.dotColour);
  auto icon = [&](int index) { return index < icons_.size() ? QIcon(icons_[index]) : QIcon(); };
  // The root shows icon 2 in mode 1 and 0 otherwise. Stations show their own icon in mode 0, icon
  // 0 in mode 1 and the dot in any other mode.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    const int data = (*it)->data(0, Qt::UserRole).toInt();
    if (data < 0)
      (*it)->setIcon(0, icon(doc_.treeColourMode == 1 ? 2 : 0));
    else
      (*it)->setIcon(0, icon(doc_.treeColourMode == 0 ? data + 2 : doc_.treeColourMode == 1 ? 0 : 1));
  }
  tree_->ExpandAll();
  if (tree_->topLevelItemCount()) tree_->scrollToItem(tree_->topLevelItem(0));
}
