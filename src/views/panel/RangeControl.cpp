/*
 * A range slider with two thumbs, or one, painted into an offscreen image and copied to the widget
 * in one step. Values map linearly onto a 140-pixel track from x 30 to 170, between value labels
 * at 0..30 and 170..200. A press picks a thumb by its picture's opaque pixels and sets dragState.
 * Moves and the release turn the pointer x back into a value with DraggedValue and clamp it in
 * SetDragged, and the release emits thumbReleased. Arrow keys take the same path one step at a
 * time.
 */
#include "views/panel/RangeControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace {

// The tip of the low thumb's picture is its column 5, the high thumb's its column 7:
// the pictures are drawn from xL - 5 and xH - 7.
constexpr int kLowTip = 5;
constexpr int kHighTip = 7;
constexpr int kThumbWidth = 11;

// The rounded body is at most 24 pixels tall and centred; with height 32 it runs from row 4 to row
// 27. The light line at the tip column marks the value.
QImage ThumbPicture(int height, int tip, const QColor& colour) {
  QImage image(kThumbWidth, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 60), 1));
  p.setBrush(colour);
  const int top = std::max(1, height / 2 - 12);
  const int bottom = std::min(height - 2, height / 2 + 11);
  p.drawRoundedRect(QRectF(0.5, top + 0.5, kThumbWidth - 1, bottom - top), 3, 3);
  p.setPen(QPen(QColor(250, 250, 250), 1));
  p.drawLine(QPointF(tip + 0.5, top + 4), QPointF(tip + 0.5, bottom - 3));
  return image;
}

// A point outside the picture, or on a fully transparent pixel, does not count as a hit.
bool Opaque(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) > 0;
}

}  // namespace

CRangeControl::CRangeControl(int id, int minValue_, int maxValue_, const QString& unit, QWidget* parent, int height,
                             int minGap, bool oneThumb)
    : QWidget(parent),
      minValue(minValue_),
      maxValue(maxValue_),
      unitText(unit),
      id_(id),
      height_(height),
      minGap_(minGap),
      oneThumb_(oneThumb) {
  // The thumbs start at the full range.
  lowValue = minValue;
  highValue = maxValue;
  lowThumb_ = ThumbPicture(height, kLowTip, QColor(90, 110, 170));
  highThumb_ = ThumbPicture(height, kHighTip, QColor(170, 90, 90));
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent covers every pixel through the image, so Qt need not clear the widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Sets both values as given, without clamping and without emitting thumbReleased.
void CRangeControl::SetValues(int low, int high) {
  lowValue = low;
  highValue = high;
  update();
}

double CRangeControl::Scale() const {
  const int span = maxValue - minValue;
  // Pixels per unit; a range of 0..70 gives 2. An empty or inverted range gives 0, and
  // DraggedValue then returns minValue.
  return span > 0 ? 140.0 / span : 0.0;
}

// With range -100..40, value -30 maps to 70 × 1 + 30 = 100.
int CRangeControl::ValueX(int value) const { return int((value - minValue) * Scale() + 30); }

int CRangeControl::DraggedValue(int x) const {
  const double scale = Scale();
  if (!(scale > 0)) return minValue;
  // The picture's left edge plus its tip gives the thumb's track column, for both thumbs.
  const int tip = dragState == 1 ? kLowTip : kHighTip;
  // With scale 1 and minValue -100, a low thumb grabbed 2 pixels into its picture and dragged to x
  // 110 gives (110 - 2 + 5 - 30) / 1 - 100 = -17.
  return int((x - dragOffset.x() + tip - 30) / scale + minValue);
}

void CRangeControl::SetDragged(int value) {
  // Low is kept in [minValue, highValue - minGap_] and high in [lowValue + minGap_, maxValue].
  // With high 20 and gap 5, dragging low to 18 gives 15.
  if (dragState == 1)
    lowValue = std::max(minValue, std::min(value, highValue - minGap_));
  else if (dragState == 2)
    highValue = std::min(maxValue, std::max(value, lowValue + minGap_));
}

void CRangeControl::paintEvent(QPaintEvent*) {
  QImage picture(GetSize(), QImage::Format_RGB32);
  QPainter p(&picture);
  p.fillRect(picture.rect(), backColour);
  const int xL = LowX();
  const int xH = HighX();
  const int trackTop = height_ / 2 - 7;

  // Gradient in 1/256 units: white at the low end, 90 % of the bar colour at the high end.
  const int n = xH - xL + 1;
  const double lo = lowValue * 256.0;
  const double hi = highValue * 256.0;
  for (int i = 0; i < n; ++i) {
    // Each column's value in 1/256 units. The first column equals lo, so t is 1.0 (white), and t
    // falls toward 0.1 at the high end.
    const int16_t v = int16_t(int((lowValue + (double(i) / n) * (highValue - lowValue)) * 256));
    double t = 0.1;
    if (v < lo)
      t = 1.0;
    else if (v > hi)
      t = 0.1;
    else if (hi > lo)
      t = (hi - v) / (hi - lo) * 0.9 + 0.1;
    const int r = int(barColour.red() * (1 - t) + 255 * t);
    const int g = int(barColour.green() * (1 - t) + 255 * t);
    const int b = int(barColour.blue() * (1 - t) + 255 * t);
    p.fillRect(xL + i, trackTop, 1, 14, QColor(r, g, b));
  }

  // Body: the rounded track frame between the two value labels.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 90), 1));
  p.setBrush(Qt::NoBrush);
  // The frame runs from 24.5 to 176.5, around the track from 30 to 170.
  p.drawRoundedRect(QRectF(24.5, trackTop - 2.5, 152, 19), 6, 6);
  p.setRenderHint(QPainter::Antialiasing, false);

  // Drawing from x minus the tip puts the light tip line exactly on the value's column.
  p.drawImage(xL - kLowTip, 0, lowThumb_);
  if (!oneThumb_) p.drawImage(xH - kHighTip, 0, highThumb_);

  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 30, height_), Qt::AlignCenter, QString::number(lowValue));
  p.drawText(QRect(170, 0, 30, height_), Qt::AlignCenter, QString::number(highValue));
  if (hasFocus()) {
    p.setPen(QPen(QColor(120, 120, 200), 1, Qt::DotLine));
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  }
  p.end();
  QPainter(this).drawImage(0, 0, picture);
}

void CRangeControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = int(event->position().x());
  const int y = int(event->position().y());
  const int lowLeft = LowX() - kLowTip;
  const int highLeft = HighX() - kHighTip;
  dragState = 0;
  // The low thumb first: where the thumbs overlap it is the one picked up.
  if (x >= lowLeft && x < lowLeft + kThumbWidth && Opaque(lowThumb_, x - lowLeft, y)) {
    dragState = 1;
    dragOffset = QPoint(x - lowLeft, y);
  } else if (!oneThumb_ && x >= highLeft && x < highLeft + kThumbWidth && Opaque(highThumb_, x - highLeft, y)) {
    dragState = 2;
    dragOffset = QPoint(x - highLeft, y);
  }
  // Reset on each press; pressX_ is what a later move or release compares against.
  moved_ = false;
  pressX_ = x;
}

void CRangeControl::mouseMoveEvent(QMouseEvent* event) {
  if (!dragState) return;
  const int x = int(event->position().x());
  // Once set, moved_ stays true until the next press, so coming back to pressX_ still updates the
  // value.
  if (x != pressX_) moved_ = true;
  if (!moved_) return;
  SetDragged(DraggedValue(x));
  update();
}

void CRangeControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (dragState) {
    const int x = int(event->position().x());
    // A click without a drag leaves the value where it was.
    if (moved_ || x != pressX_) SetDragged(DraggedValue(x));
    update();
    // Emitted on every release after a thumb was picked, even when the value did not change.
    emit thumbReleased(id_, lowValue, highValue);
  }
  dragState = 0;
}

void CRangeControl::keyPressEvent(QKeyEvent* event) {
  // Arrows move the low thumb, Shift+arrows the high one; each key is one release.
  int step = 0;
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) step = -1;
  if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) step = 1;
  if (!step) return QWidget::keyPressEvent(event);
  // Shift picks the high thumb only when there are two. The step of 1 goes through the same
  // clamping as a drag, and dragState is cleared afterwards so later mouse moves do not drag.
  dragState = (event->modifiers() & Qt::ShiftModifier) && !oneThumb_ ? 2 : 1;
  SetDragged((dragState == 1 ? lowValue : highValue) + step);
  update();
  emit thumbReleased(id_, lowValue, highValue);
  dragState = 0;
}
