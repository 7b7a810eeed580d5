/*
 * Paints the marker icons and the logo once, on first request, and hands out references to them.
 * PaintIcon gives each icon a transparent, antialiased square of kMarkerIconSize, and Mast,
 * Target, Diamond and Flag draw their shapes into it in the colours they are given. MakeIcons
 * lists the icons in the order of kMarkerIconIds, so MarkerIcon can find an id's image by its
 * position in that table. Both images are function-local statics: they are built on the first call
 * and kept until exit.
 */
#include "render/GraphPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

// A transparent marker icon, drawn antialiased by draw(painter).
template <class Draw>
QImage PaintIcon(Draw draw) {
  // The format keeps an alpha channel, so an icon drawn over the graph leaves its corners showing
  // through. The fill is needed because a new QImage's pixels are not initialised.
  QImage icon(kMarkerIconSize, kMarkerIconSize, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, true);
  draw(p);
  return icon;
}

// A mast on a small base with radio waves either side, in the icon's colour.
QImage Mast(QColor body, QColor waves) {
  return PaintIcon([&](QPainter& p) {
    p.setPen(QPen(body.darker(160), 1.2));
    p.setBrush(body);
    p.drawPolygon(QPolygonF({QPointF(16, 9), QPointF(22, 30), QPointF(10, 30)}));
    p.setPen(QPen(Qt::white, 1.0));
    p.drawLine(QPointF(13.5, 22), QPointF(18.5, 22));
    p.drawLine(QPointF(14.8, 16), QPointF(17.2, 16));
    p.setPen(QPen(waves, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int r : {5, 10}) {
      const QRectF box(16 - r, 8 - r, 2 * r, 2 * r);
      // Qt measures arcs in sixteenths of a degree. Starting at -40 degrees and spanning 80 gives
      // the right-hand arc, centred on 0 degrees. Starting at 140 gives the matching left-hand
      // arc. Radii 5 and 10 make two wave rings around the mast tip at (16, 8).
      p.drawArc(box, -40 * 16, 80 * 16);
      p.drawArc(box, 140 * 16, 80 * 16);
    }
    p.setPen(QPen(body.darker(160), 1.0));
    p.setBrush(waves);
    p.drawEllipse(QPointF(16, 8), 2.5, 2.5);
  });
}

// A round target: ring and centre dot.
QImage Target(QColor colour) {
  return PaintIcon([&](QPainter& p) {
    p.setPen(QPen(colour, 3));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(16, 16), 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(16, 16), 4, 4);
    p.setPen(QPen(colour.darker(150), 1.5));
    // Four short ticks run from the icon's edges in to the ring, one on each side, making a
    // crosshair.
    for (auto [a, b] : {std::pair{QPointF(16, 1), QPointF(16, 6)}, {QPointF(16, 26), QPointF(16, 31)},
                        {QPointF(1, 16), QPointF(6, 16)}, {QPointF(26, 16), QPointF(31, 16)}})
      p.drawLine(a, b);
  });
}

// A diamond with a highlight.
QImage Diamond(QColor colour) {
  return PaintIcon([&](QPainter& p) {
    p.setPen(QPen(colour.darker(170), 1.5));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(29, 16), QPointF(16, 29), QPointF(3, 16)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPolygon(QPolygonF({QPointF(16, 7), QPointF(23, 14), QPointF(16, 14), QPointF(10, 14)}));
  });
}

// A flag on a pole, its foot at the icon's centre row.
QImage Flag(QColor colour) {
  return PaintIcon([&](QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.drawLine(QPointF(10, 4), QPointF(10, 29));
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    QPainterPath cloth(QPointF(11, 4));
    cloth.cubicTo(QPointF(17, 1), QPointF(22, 8), QPointF(28, 5));
    cloth.lineTo(QPointF(28, 15));
    cloth.cubicTo(QPointF(22, 18), QPointF(17, 11), QPointF(11, 14));
    cloth.closeSubpath();
    p.drawPath(cloth);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(10, 29), 3, 1.5);
  });
}

QImage Logo() {
  // RGB32 has no alpha, so every pixel has to be painted. The gradient fill over logo.rect() does
  // that before anything else is drawn.
  QImage logo(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  QLinearGradient band(0, 0, 0, kLogoHeight);
  band.setColorAt(0, QColor(22, 52, 96));
  band.setColorAt(1, QColor(10, 28, 58));
  p.fillRect(logo.rect(), band);
  // A carrier wave passing through a ring: the product's mark.
  p.setPen(QPen(QColor(255, 190, 40), 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(25, 25), 15, 15);
  QPainterPath wave(QPointF(6, 25));
  // Four cubic segments, each 9.5 pixels wide, run from x = 6 to x = 44. Their control points
  // switch between y = 15 and y = 35, so the humps alternate above and below the centre line at y
  // = 25.
  for (int k = 0; k < 4; ++k) {
    const double x = 6 + k * 9.5;
    wave.cubicTo(QPointF(x + 3, k % 2 ? 35 : 15), QPointF(x + 6.5, k % 2 ? 35 : 15), QPointF(x + 9.5, 25));
  }
  p.setPen(QPen(QColor(120, 220, 255), 2.0));
  p.drawPath(wave);
  QFont name("DejaVu Sans");
  name.setPixelSize(22);
  name.setBold(true);
  name.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRect(48, 3, 152, 28), Qt::AlignLeft | Qt::AlignVCenter, "Veltrano");
  QFont sub("DejaVu Sans");
  sub.setPixelSize(11);
  sub.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
  p.setFont(sub);
  p.setPen(QColor(255, 190, 40));
  p.drawText(QRect(49, 30, 152, 16), Qt::AlignLeft | Qt::AlignVCenter, "ANALYZER");
  return logo;
}

std::array<QImage, std::size(kMarkerIconIds)> MakeIcons() {
  // Position k here is the icon for kMarkerIconIds[k]. The array takes its size from that table,
  // so an id without an entry here would get a null image.
  return {Mast(QColor(30, 70, 200), QColor(255, 170, 0)), Mast(QColor(200, 30, 30), QColor(255, 220, 60)),
          Target(QColor(20, 150, 40)), Diamond(QColor(240, 130, 0)), Target(QColor(130, 40, 170)),
          Flag(QColor(220, 30, 110))};
}

}  // namespace

const QImage& MarkerIcon(int id) {
  // Built on the first call only. C++ makes this initialisation happen once, even when several
  // threads call at the same time.
  static const std::array<QImage, std::size(kMarkerIconIds)> icons = MakeIcons();
  for (size_t k = 0; k < std::size(kMarkerIconIds); ++k)
    if (kMarkerIconIds[k] == id) return icons[k];
  // An id that is not in the table gets the first icon, so callers always receive a valid image.
  return icons[0];
}

const QImage& LogoImage() {
  static const QImage logo = Logo();
  return logo;
}
