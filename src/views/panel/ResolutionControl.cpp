/*
 * Draws a one-thumb slider over a real range, with a numeric readout and a small reset button, and
 * turns mouse and key input into a thumb position. The pixel column thumbPos, from 0 to kTrack, is
 * the only stored position: Value() derives the real value from it and the current bounds, and
 * ThumbFor maps a value back to a column. HitTest looks at the opaque pixels of the pictures to
 * decide what a press hit, and dragState carries that choice from press through move to release.
 */
#include "views/panel/ResolutionControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

QImage ThumbPicture() {
  QImage image(11, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 60), 1));
  p.setBrush(QColor(90, 110, 170));
  p.drawPolygon(QPolygonF({QPointF(0.5, 17.5), QPointF(10.5, 17.5), QPointF(10.5, 26.5), QPointF(5.5, 30.5),
                           QPointF(0.5, 26.5)}));
  return image;
}

QImage ResetPicture(bool pressed) {
  QImage image(11, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 80), 1));
  p.setBrush(pressed ? QColor(200, 90, 60) : QColor(240, 150, 90));
  p.drawEllipse(QRectF(0.5, 2.5, 10, 10));
  p.setPen(QPen(Qt::white, 1.2));
  p.drawArc(QRectF(3, 5, 5, 5), 60 * 16, 280 * 16);
  return image;
}

bool Opaque(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) > 0;
}

}  // namespace

CResolutionControl::CResolutionControl(int id, QWidget* parent)
    : QWidget(parent), id_(id), thumb_(ThumbPicture()), resetUp_(ResetPicture(false)), resetDown_(ResetPicture(true)) {
  setFocusPolicy(Qt::StrongFocus);
}

int CResolutionControl::ThumbFor(double value) const {
  // A range of no width (a data box without extent) puts the thumb at its start.
  if (!(maxValue > minValue)) return 0;
  // The result is truncated toward zero and clamped, so a value outside the range pins the thumb
  // to an end. Example: with minimum 1, maximum 10 and value 5.5, the column is 4.5 / 9 * 84 = 42,
  // and Value() maps 42 back to 5.5.
  return std::clamp(int((value - minValue) / (maxValue - minValue) * kTrack), 0, kTrack);
}

void CResolutionControl::SetValues(double value, double minimum, double maximum, double reset, const QString& unit) {
  unitText = unit;
  maxValue = maximum;
  minValue = minimum;
  resetValue = reset;
  // The bounds are stored before the thumb is placed because ThumbFor reads them.
  thumbPos = ThumbFor(value);
  update();
}

QString CResolutionControl::Readout() const {
  return QString::asprintf(integerDisplay ? "%4.0f %s" : "%4.1f %s", Value(), unitText.toLocal8Bit().constData());
}

// Each picture is tested in its own coordinates, the reset picture at x = 3 and the thumb at x =
// thumbPos. A transparent pixel inside either box counts as a miss.
int CResolutionControl::HitTest(int x, int y) const {
  if (x >= 3 && x <= 13 && Opaque(resetUp_, x - 3, y)) return 2;  // the button wins where both match
  if (x >= thumbPos && x <= thumbPos + 10 && Opaque(thumb_, x - thumbPos, y)) return 1;
  return 0;
}

void CResolutionControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Body: the track the thumb runs on.
  p.setPen(QPen(QColor(110, 110, 130), 1));
  p.setBrush(QColor(225, 228, 236));
  p.drawRoundedRect(QRectF(2.5, 20.5, 91, 6), 3, 3);
  // Antialiasing is switched off so the pictures are copied at whole pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawImage(thumbPos, 0, thumb_);
  p.drawImage(3, 0, dragState == 2 ? resetDown_ : resetUp_);
  QFont font("Arial");
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(Qt::black);
  // The readout is right-aligned between x = 16 and 93, which keeps it clear of the reset button.
  p.drawText(QRect(16, 1, 93 - 16, 15), Qt::AlignRight | Qt::AlignTop, Readout());
  if (hasFocus()) {
    p.setPen(QPen(QColor(120, 120, 200), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CResolutionControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = int(event->position().x());
  const int y = int(event->position().y());
  dragState = HitTest(x, y);
  // dragOffset keeps where inside the thumb the press landed. Dragging then moves the thumb by the
  // distance the mouse travels, and the thumb's left edge does not jump to the pointer.
  if (dragState == 1) dragOffset = QPoint(x - thumbPos, y);
  if (dragState == 2) {
    // A reset acts on the press itself. The release only clears dragState, so no second value is
    // sent.
    thumbPos = ThumbFor(resetValue);
    emit valueChosen(id_, Value());
  }
  update();
}

void CResolutionControl::mouseMoveEvent(QMouseEvent* event) {
  if (dragState != 1) return;
  thumbPos = std::clamp(int(event->position().x()) - dragOffset.x(), 0, kTrack);
  update();
}

void CResolutionControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (dragState == 1) {
    thumbPos = std::clamp(int(event->position().x()) - dragOffset.x(), 0, kTrack);
    emit valueChosen(id_, Value());
  }
  dragState = 0;
  update();
}

void CResolutionControl::keyPressEvent(QKeyEvent* event) {
  // Keys not listed here go on to QWidget. Each listed key emits valueChosen, even when the clamp
  // leaves the thumb where it was, for example Home at column 0.
  int to = thumbPos;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: to = thumbPos - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Up: to = thumbPos + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = kTrack; break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: to = ThumbFor(resetValue); break;
    default: return QWidget::keyPressEvent(event);
  }
  thumbPos = std::clamp(to, 0, kTrack);
  update();
  emit valueChosen(id_, Value());
}
