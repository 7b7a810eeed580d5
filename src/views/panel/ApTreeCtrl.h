// The base-station tree: a tree with check boxes and 16 x 16 icons that reports a left
// press on an item's check box or icon, a right press on its icon and a right press on
// its text (the codes below).
#pragma once

#include <QTreeWidget>

class CApTreeCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  enum Code { kCheckClicked = 100, kIconClicked = 101, kIconRightClicked = 102, kLabelRightClicked = 103, kLabelClicked = 104 };
  enum class Part { None, CheckBox, Icon, Label };

  CApTreeCtrl(int id, QWidget* parent);

  int Id() const { return id_; }
  // Expands every top-level item, one level.
  void ExpandAll();
  // Which part of which item lies under a point of the viewport.
  Part HitTest(const QPoint& viewportPos, QTreeWidgetItem** item = nullptr) const;
  QRect PartRect(QTreeWidgetItem* item, Part part) const;

 signals:
  void notification(int id, int code, QTreeWidgetItem* item);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ToggleCheck(QTreeWidgetItem* item);

  int id_;
  bool swallowRelease_ = false;
};
