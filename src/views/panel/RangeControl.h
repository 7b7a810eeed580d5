// A slider with two thumbs over an integer range; the span between the thumbs shows a
// gradient from white to the bar colour. Releasing a thumb sends notification 100.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class CRangeControl : public QWidget {
  Q_OBJECT
 public:
  // minGap: how far the high thumb stays above the low one (1 for ranges a computation
  // divides by; 0 for the single-thumb transparency control). oneThumb hides the high thumb.
  CRangeControl(int id, int minValue, int maxValue, const QString& unitText, QWidget* parent, int height = 32,
                int minGap = 0, bool oneThumb = false);

  int lowValue = 0;
  int highValue = 0;
  // Bounds; the owner may re-range the control by writing them.
  int minValue = 0;
  int maxValue = 0;
  QColor backColour = Qt::white;
  QColor barColour = QColor(16, 16, 128);
  int dragState = 0;  // 0 idle, 1 low thumb, 2 high thumb
  QPoint dragOffset;
  QString unitText;

  int Id() const { return id_; }
  // Stores both values without clamping or notification and repaints.
  void SetValues(int low, int high);
  void GetValues(int& low, int& high) const {
    low = lowValue;
    high = highValue;
  }
  QSize GetSize() const { return QSize(200, height_); }
  void SetBackColour(const QColor& c) { backColour = c; }
  void SetBarColour(const QColor& c) { barColour = c; }

  // Pixel columns of the thumbs' values on the 140-pixel track from x = 30 to 170.
  int LowX() const { return ValueX(lowValue); }
  int HighX() const { return ValueX(highValue); }

  QSize sizeHint() const override { return GetSize(); }

 signals:
  // A thumb was released (dragState still tells which).
  void thumbReleased(int id, int low, int high);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double Scale() const;
  int ValueX(int value) const;
  // The value under the dragged thumb when the mouse is at x.
  int DraggedValue(int x) const;
  void SetDragged(int value);

  int id_;
  int height_;
  int minGap_;
  bool oneThumb_;
  bool moved_ = false;
  int pressX_ = 0;
  QImage lowThumb_;   // 11 columns; opaque where it can be grabbed
  QImage highThumb_;
};
