/*
 * Implements two picture-drawn buttons for the panel. CImageTextButton keeps up to three pictures
 * (normal, pressed, disabled) in that order, sizes itself to the first, and paints the one that
 * fits its enabled and pressed state, with a caption either aligned in its rect or placed at a
 * fixed point; each click is re-sent as command with the button's id. CBitCheckButton cuts one
 * strip into three equal frames and paints the frame of its check state, or frame 2 while
 * disabled. A left press or Space while enabled runs Click, which may toggle the state between 0
 * and 1 before emitting clicked.
 */
#include "views/panel/PanelButtons.h"

#include <QEvent>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CImageTextButton::CImageTextButton(int id, QWidget* parent) : QPushButton(parent), id_(id) {
  // QPushButton's clicked is forwarded as command with the id, so one receiver can route every
  // button by id.
  connect(this, &QPushButton::clicked, this, [this] { emit command(id_); });
}

void CImageTextButton::SetBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& disabled) {
  images_.clear();
  images_ << normal;
  if (!pressed.isNull()) images_ << pressed;
  // The disabled picture only fits at index 2, so it is kept only when a pressed one was given;
  // otherwise painting dims the normal picture instead.
  if (!pressed.isNull() && !disabled.isNull()) images_ << disabled;
  setFixedSize(normal.size());
  update();
}

void CImageTextButton::SetText(const QString& caption) {
  caption_ = caption;
  setAccessibleName(caption);
  update();
}

void CImageTextButton::SetTextPos(int x, int y) {
  textX_ = x;
  textY_ = y;
  update();
}

void CImageTextButton::SetTextColours(const QColor& normal, const QColor& disabled) {
  textColour_ = normal;
  disabledTextColour_ = disabled;
  update();
}

void CImageTextButton::SetFont(const QString& face, int pixelHeight) {
  captionFont_ = QFont(face);
  captionFont_.setPixelSize(pixelHeight);
  hasFont_ = true;
  update();
}

QSize CImageTextButton::sizeHint() const {
  // With no pictures yet the ordinary push-button hint applies.
  return images_.isEmpty() ? QPushButton::sizeHint() : images_.first().size();
}

void CImageTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  // This colour is used only on the plain face drawn when there are no pictures.
  QColor colour(20, 20, 200);
  if (!images_.isEmpty()) {
    int image = 0;
    if (!isEnabled()) {
      // Disabled shows picture 2 when present, else the normal picture (dimmed below).
      image = images_.size() >= 3 ? 2 : 0;
      colour = disabledTextColour_;
    } else {
      // The pressed picture shows only while the button is held down and when one was given.
      image = isDown() && images_.size() >= 2 ? 1 : 0;
      colour = textColour_;
    }
    p.drawPixmap(0, 0, images_[image]);
    if (!isEnabled() && images_.size() < 3) p.fillRect(r, QColor(255, 255, 255, 110));
  } else {
    // Without pictures the button draws a flat face with a one-pixel outline; the -1 adjustment
    // keeps the outline inside the widget.
    p.fillRect(r, palette().button());
    p.setPen(palette().mid().color());
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (hasFocus()) {
    p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DotLine));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
  if (caption_.isEmpty()) return;
  p.setPen(colour);
  if (hasFont_) p.setFont(captionFont_);
  // A -1 in either coordinate means no fixed position: the caption is aligned in the rect minus
  // the right margin. Otherwise (x, y) is the caption's top, so the ascent is added to reach the
  // baseline drawText expects: y 4 with ascent 11 draws at baseline 15.
  if (textX_ == -1 || textY_ == -1)
    p.drawText(r.adjusted(0, 0, -textRightMargin_, 0), int(format_) | Qt::TextSingleLine, caption_);
  else
    p.drawText(QPoint(textX_, textY_ + p.fontMetrics().ascent()), caption_);
}

CBitCheckButton::CBitCheckButton(int id, const QString& caption, QWidget* parent) : QWidget(parent), id_(id) {
  setToolTip(caption);
  setAccessibleName(caption);
  // Focus comes only from Tab; mouse presses are handled in mousePressEvent without taking focus.
  setFocusPolicy(Qt::TabFocus);
}

void CBitCheckButton::SetBitmap(const QPixmap& strip) {
  strip_ = strip;
  // The strip holds three frames side by side: a strip 90 wide gives frames 30 wide, and any
  // leftover columns are never shown.
  frameWidth_ = strip.width() / 3;
  frameHeight_ = strip.height();
  setFixedSize(frameWidth_, frameHeight_);
  update();
}

void CBitCheckButton::SetCheckState(int n) {
  checkState_ = n;
  update();
}

// Unlike SetCheckState, values outside 0 to 2 are ignored here.
void CBitCheckButton::SetCheck(int n) {
  if (n < 0 || n > 2) return;
  checkState_ = n;
  update();
}

void CBitCheckButton::paintEvent(QPaintEvent*) {
  if (strip_.isNull()) return;
  QPainter p(this);
  // The clamp keeps a state stored by SetCheckState, such as 5, to the strip's last frame.
  const int frame = std::clamp(ShownFrame(), 0, 2);
  p.drawPixmap(QPoint(0, 0), strip_, QRect(frame * frameWidth_, 0, frameWidth_, frameHeight_));
  if (hasFocus()) {
    p.setPen(QPen(QColor(60, 60, 160), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

void CBitCheckButton::Click() {
  // Only 0 and 1 swap; state 2 stays 2 through a click.
  if (autoToggle) {
    if (checkState_ == 1)
      checkState_ = 0;
    else if (checkState_ == 0)
      checkState_ = 1;
  }
  emit clicked(id_);
  update();
}

void CBitCheckButton::mousePressEvent(QMouseEvent* event) {
  // The click fires on press, not release, and only for the left button while enabled; other
  // presses go to QWidget.
  if (event->button() == Qt::LeftButton && isEnabled()) {
    Click();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CBitCheckButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && isEnabled()) return Click();
  QWidget::keyPressEvent(event);
}

void CBitCheckButton::changeEvent(QEvent* event) {
  // Enabling or disabling changes ShownFrame, so the button must repaint.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}
