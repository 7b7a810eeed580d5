/*
 * Fits the last graph snapshot onto a printed page, keeping its proportions, and draws it with a
 * rectangular frame.
 */
#include "render/PrintGraph.h"

#include <QPainter>

#include "picture/Picture.h"

QRect PrintPictureRect(const QSize& snapshot, const QSize& page) {
  if (snapshot.isEmpty() || page.isEmpty()) return {};
  const double pw = page.width(), ph = page.height();
  const double sx = pw / snapshot.width();
  const double sy = ph / snapshot.height();
  // A snapshot of 800 x 600 on a 1000 x 500 page gives sx 1.25 and sy about 0.833, so the height
  // limits. The result is width 646, height 480 and a centring offset of 177.
  if (sy < sx) {
    const int width = int(snapshot.width() * sy - 20);
    const int height = int(ph - 20);
    return QRect(int((pw - width) / 2), 10, width, height);
  }
  // Otherwise the width fills the page less 20 pixels and the height follows the same scale.
  return QRect(10, 10, int(pw - 20), int(snapshot.height() * sx - 20));
}

void PrintGraph(QPainter& printer, const QImage& snapshot, const QRect& page) {
  QRect r = PrintPictureRect(snapshot.size(), page.size());
  if (r.isEmpty()) return;
  r.translate(page.topLeft());
  // Drawn from a BMP in memory, like every other picture the program shows.
  CPicture picture;
  // If the image cannot be set, nothing is drawn, frame included.
  if (!picture.SetImageThroughBmp(snapshot)) return;
  picture.RenderPicture(printer, QRectF(r));
  // right and bottom are one past the picture's last pixel, so the frame lies just outside its
  // right and bottom edges.
  const int right = r.left() + r.width(), bottom = r.top() + r.height();
  printer.drawLine(r.left(), r.top(), r.left(), bottom);
  printer.drawLine(r.left(), bottom, right, bottom);
  printer.drawLine(right, bottom, right, r.top());
  printer.drawLine(right, r.top(), r.left(), r.top());
}
