// A slider with one thumb over a real range, a value readout and a reset button.
// Releasing the thumb, or pressing reset, sends notification 101 with the value.
#pragma once

#include <QImage>
#include <QWidget>

class CResolutionControl : public QWidget {
  Q_OBJECT
 public:
  CResolutionControl(int id, QWidget* parent);

  double minValue = 1.0;
  double maxValue = 10.0;
  double resetValue = 5.0;
  int thumbPos = 0;  // 0..84 pixels
  bool integerDisplay = true;  // "%4.0f %s", else "%4.1f %s"
  QString unitText;
  int dragState = 0;  // 0 idle, 1 dragging the thumb, 2 reset button held
  QPoint dragOffset;

  static constexpr int kTrack = 84;

  int Id() const { return id_; }
  // Stores the range, reset value and unit and places the thumb; no notification.
  void SetValues(double value, double minimum, double maximum, double reset, const QString& unit);
  double Value() const { return minValue + thumbPos * (maxValue - minValue) / kTrack; }
  QString Readout() const;
  QSize GetSize() const { return QSize(96, 32); }
  QSize sizeHint() const override { return GetSize(); }

  // Where a press at (x, y) lands: 0 nothing, 1 the thumb, 2 the reset button.
  int HitTest(int x, int y) const;

 signals:
  // A value was chosen on the scale.
  void valueChosen(int id, double value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int ThumbFor(double value) const;

  int id_;
  QImage thumb_;  // 11 x 32, opaque where it can be grabbed
  QImage resetUp_;
  QImage resetDown_;
};
