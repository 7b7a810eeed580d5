// The small modal dialogs of the graph and the panel: the ruler, the base-station picture
// chooser, the three colour-path range dialogs, the group name and the map information. Each holds its
// values in plain members the caller fills before exec() and reads after OK.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CRulerDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CRulerDlg(QWidget* parent = nullptr);

  QString firstY, secondY, firstX, secondX;
  QString distanceText, distanceCaption;
  QString xLabel, yLabel;
  int isPlanar = 0;
  float y1 = 0, y2 = 0, x1 = 0, x2 = 0;
  double distance = 0;

  int exec() override;
  // "Calculation" (1042).
  void OnCalculation();
  QLineEdit* Box(int id) const;

 private:
  void ToBoxes();
  void FromBoxes();
  QLineEdit* edits_[9] = {};
};

class CDialogBspic : public QDialog {
  Q_OBJECT
 public:
  explicit CDialogBspic(QWidget* parent = nullptr);

  int pictureIndex = 0;
  int pictureIcon = 185;

  // The square of picture i in the client area.
  static QRect PictureRect(int i);
  static constexpr QPoint kPreview{82, 165};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// The three range dialogs of the colour-path modes: 507 points, 508 reliability,
// 509 variation. The third box exists in 508 and 509 only.
class CDialogRangePath : public QDialog {
  Q_OBJECT
 public:
  CDialogRangePath(int dialogId, QWidget* parent = nullptr);

  QString maxText, minText, thirdText;
  int exec() override;
  QLineEdit* MaxBox() const { return max_; }
  QLineEdit* MinBox() const { return min_; }
  QLineEdit* ThirdBox() const { return third_; }

 private:
  QLineEdit* max_ = nullptr;
  QLineEdit* min_ = nullptr;
  QLineEdit* third_ = nullptr;
};

// "Input Name": the name of a group of merged stations or of split-off points.
class CNewClusNameDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CNewClusNameDialog(QWidget* parent = nullptr);

  QString groupName;
  int exec() override;
  QLineEdit* NameBox() const { return name_; }

 private:
  QLineEdit* name_ = nullptr;
};

// "Map Information": the bounds and size of the loaded map, read-only.
class CMapInfoDlg : public QDialog {
  Q_OBJECT
 public:
  CMapInfoDlg(const QString& north, const QString& south, const QString& east, const QString& west,
              const QString& length, const QString& width, QWidget* parent = nullptr);
};
