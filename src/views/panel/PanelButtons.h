// The panel's picture buttons: CImageTextButton (a push button of up to three
// pictures and a caption) and CBitCheckButton (a check button drawn as one frame of a
// three-frame picture strip).
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QVector>

class CImageTextButton : public QPushButton {
  Q_OBJECT
 public:
  CImageTextButton(int id, QWidget* parent);

  int Id() const { return id_; }
  // Normal, pressed and disabled pictures; the button takes the normal one's size.
  void SetBitmaps(const QPixmap& normal, const QPixmap& pressed = {}, const QPixmap& disabled = {});
  void SetText(const QString& caption);
  const QString& Caption() const { return caption_; }
  void SetTextPos(int x, int y);
  void SetTextFormat(Qt::Alignment format) { format_ = format; }
  void SetTextColours(const QColor& normal, const QColor& disabled);
  void SetFont(const QString& face, int pixelHeight);
  // Keeps the caption clear of a mark drawn at the picture's right edge.
  void SetTextRightMargin(int pixels) { textRightMargin_ = pixels; }
  QSize sizeHint() const override;

 signals:
  void command(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_;
  QVector<QPixmap> images_;
  QString caption_;
  QColor textColour_ = Qt::white;
  QColor disabledTextColour_ = Qt::white;
  int textX_ = -1;
  int textY_ = -1;
  int textRightMargin_ = 0;
  Qt::Alignment format_ = Qt::AlignCenter;
  bool hasFont_ = false;
  QFont captionFont_;
};

class CBitCheckButton : public QWidget {
  Q_OBJECT
 public:
  CBitCheckButton(int id, const QString& caption, QWidget* parent);

  bool autoToggle = false;

  int Id() const { return id_; }
  void SetBitmap(const QPixmap& strip);
  // Stores any state and repaints.
  void SetCheckState(int n);
  int GetCheckState() const { return checkState_; }
  // The check query: 1 or 2 for those states, else 0.
  int QueryCheck() const { return checkState_ == 1 || checkState_ == 2 ? checkState_ : 0; }
  // The check set: 0, 1 and 2 are taken, anything else leaves the state.
  void SetCheck(int n);
  QSize GetSize() const { return QSize(frameWidth_, frameHeight_); }
  QSize sizeHint() const override { return GetSize(); }
  // The frame painted now: the state while enabled, 2 while disabled.
  int ShownFrame() const { return isEnabled() ? checkState_ : 2; }

 signals:
  // The click command, sent after an auto-toggle so the receiver reads the new state.
  void clicked(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Click();

  int id_;
  QPixmap strip_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  int checkState_ = 0;
};
