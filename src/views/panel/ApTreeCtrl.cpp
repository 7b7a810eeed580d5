/*
 * A single-column tree that turns mouse presses and the space key into notification signals
 * carrying the tree's id, a code and the item. Each press is hit-tested against the style's
 * check-box, icon and text rectangles for the item under it. A left press on a check box is
 * handled here: it toggles the box and swallows the matching release, so the base tree never sees
 * that click. Other presses reach QTreeWidget first and are reported afterwards, and a double
 * click on a check box is replayed as one more press.
 */
#include "views/panel/ApTreeCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionViewItem>

// The id given here is echoed as the first argument of every notification.
CApTreeCtrl::CApTreeCtrl(int id, QWidget* parent) : QTreeWidget(parent), id_(id) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIconSize(QSize(16, 16));
  setRootIsDecorated(true);
  setDragEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void CApTreeCtrl::ExpandAll() {
  for (int i = 0; i < topLevelItemCount(); ++i) topLevelItem(i)->setExpanded(true);
}

// Fills a style option as the view would for painting this item, with check, icon and text
// features forced on, so the style's sub-element rectangles match the drawn row; the rectangle is
// in viewport coordinates. A null item or Part::None gives an empty rectangle.
QRect CApTreeCtrl::PartRect(QTreeWidgetItem* item, Part part) const {
  if (!item) return {};
  const QModelIndex index = indexFromItem(item);
  QStyleOptionViewItem option;
  const_cast<CApTreeCtrl*>(this)->initViewItemOption(&option);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                     QStyleOptionViewItem::HasDisplay;
  option.decorationSize = iconSize();
  option.text = item->text(0);
  option.icon = item->icon(0);
  switch (part) {
    case Part::CheckBox: return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    case Part::Icon: return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    case Part::Label: return style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    case Part::None: break;
  }
  return {};
}

// The check box is tested only on user-checkable items, then the icon; anything else on the row,
// indentation included, counts as the label. itemOut is written even when it is null.
CApTreeCtrl::Part CApTreeCtrl::HitTest(const QPoint& pos, QTreeWidgetItem** itemOut) const {
  QTreeWidgetItem* item = itemAt(pos);
  if (itemOut) *itemOut = item;
  if (!item) return Part::None;
  if ((item->flags() & Qt::ItemIsUserCheckable) && PartRect(item, Part::CheckBox).contains(pos)) return Part::CheckBox;
  if (PartRect(item, Part::Icon).contains(pos)) return Part::Icon;
  return Part::Label;
}

void CApTreeCtrl::ToggleCheck(QTreeWidgetItem* item) {
  item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CApTreeCtrl::mousePressEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = nullptr;
  const Part part = HitTest(event->position().toPoint(), &item);
  if (event->button() == Qt::LeftButton && part == Part::CheckBox) {
    // The box toggles on the press, before the notification, as the receiver expects.
    setCurrentItem(item);
    ToggleCheck(item);
    // The release belonging to this press must not reach the base tree, which never saw the press.
    swallowRelease_ = true;
    emit notification(id_, kCheckClicked, item);
    return;
  }
  // The base class updates selection and expansion first, so receivers find the item already
  // current.
  QTreeWidget::mousePressEvent(event);
  if (part == Part::Label && event->button() == Qt::RightButton) emit notification(id_, kLabelRightClicked, item);
  if (part == Part::Label && event->button() == Qt::LeftButton && item) emit notification(id_, kLabelClicked, item);
  // Icon presses are reported only for the left and right buttons.
  if (part != Part::Icon) return;
  if (event->button() == Qt::LeftButton) emit notification(id_, kIconClicked, item);
  if (event->button() == Qt::RightButton) emit notification(id_, kIconRightClicked, item);
}

void CApTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // Consumes exactly one release after a check-box toggle, then clears the flag.
  if (swallowRelease_) {
    swallowRelease_ = false;
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
}

void CApTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  // A second press on a check box is one more toggle, not an edit.
  if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()) == Part::CheckBox)
    return mousePressEvent(event);
  QTreeWidget::mouseDoubleClickEvent(event);
}

// Space on a checkable current item acts like a check-box press and sends the same code; other
// keys go to the base tree.
void CApTreeCtrl::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* item = currentItem();
  if (event->key() == Qt::Key_Space && item && (item->flags() & Qt::ItemIsUserCheckable)) {
    ToggleCheck(item);
    emit notification(id_, kCheckClicked, item);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}
