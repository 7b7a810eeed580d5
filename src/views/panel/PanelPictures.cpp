/*
 * Paints the panel's check-button strips, push-button and section-header faces, and the tree's
 * icon masks with QPainter at fixed pixel sizes. CheckStrip draws the shared bevel and a glyph
 * into three 32-pixel frames. DrawGlyph works in one frame's local 0..32 coordinates, so the
 * caller translates the painter to each frame first. StarMask and DotMask give alpha masks that
 * MaskedIcon combines with a flat colour.
 */
#include "views/panel/PanelPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace PanelPictures {

namespace {

// Default pen colour for glyphs; disabled frames use grey instead.
const QColor kInk(40, 40, 60);
const QColor kBlue(20, 20, 200);

// Light lines go on the top and left and dark ones on the bottom and right; sunken swaps them.
// Callers pass the frame shrunk by one pixel, so in a 32 frame the right and bottom lines fall at
// column and row 30.
void Bevel(QPainter& p, const QRect& r, bool sunken, const QColor& face) {
  p.fillRect(r, face);
  const QColor light = sunken ? QColor(120, 120, 130) : QColor(255, 255, 255);
  const QColor dark = sunken ? QColor(255, 255, 255) : QColor(120, 120, 130);
  p.setPen(light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

// Through col, a disabled frame greys every fill and coloured pen. checked changes only the Axes
// glyph; the others look the same in both states.
void DrawGlyph(QPainter& p, Glyph glyph, bool checked, bool enabled) {
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = enabled ? kInk : QColor(150, 150, 150);
  auto col = [&](const QColor& c) { return enabled ? c : QColor(170, 170, 170); };
  p.setPen(QPen(ink, 1.5));
  switch (glyph) {
    case Glyph::Footprints:
      p.setBrush(col(QColor(90, 60, 30)));
      p.drawEllipse(QRectF(8, 16, 6, 10));
      p.drawEllipse(QRectF(17, 6, 6, 10));
      p.setBrush(Qt::NoBrush);
      break;
    case Glyph::Satellite:
      p.setBrush(col(QColor(60, 110, 200)));
      p.drawRect(QRectF(13, 13, 6, 6));
      p.setBrush(col(QColor(120, 170, 240)));
      p.drawRect(QRectF(4, 14, 8, 4));
      p.drawRect(QRectF(20, 14, 8, 4));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(18, 4, 10, 10), 0, 90 * 16);
      break;
    case Glyph::Flag:
      p.drawLine(QPointF(10, 27), QPointF(10, 5));
      p.setBrush(col(QColor(210, 30, 30)));
      p.drawPolygon(QPolygonF({QPointF(10, 5), QPointF(25, 10), QPointF(10, 15)}));
      p.setBrush(Qt::NoBrush);
      break;
    case Glyph::Axes: {
      QFont f("Arial");
      // The checked labels are longer ("Lat", "Lon"), so they get the smaller font.
      f.setPixelSize(checked ? 9 : 11);
      f.setBold(true);
      p.setFont(f);
      p.setPen(col(kBlue));
      p.drawText(QRectF(2, 2, 28, 13), Qt::AlignCenter, checked ? "Lat" : "Y");
      p.setPen(QPen(ink, 1));
      p.drawLine(QPointF(6, 16), QPointF(26, 16));
      p.setPen(col(kBlue));
      p.drawText(QRectF(2, 17, 28, 13), Qt::AlignCenter, checked ? "Lon" : "X");
      break;
    }
    case Glyph::GridX:
    case Glyph::GridY:
      p.setPen(QPen(ink, 1));
      p.drawRect(QRectF(6, 6, 20, 20));
      // Lines at 11, 16 and 21 split the 20-pixel box into four cells.
      for (int i = 1; i < 4; ++i) {
        const double v = 6 + i * 5;
        if (glyph == Glyph::GridX)
          p.drawLine(QPointF(v, 6), QPointF(v, 26));
        else
          p.drawLine(QPointF(6, v), QPointF(26, v));
      }
      break;
    case Glyph::PathColour:
    case Glyph::PathAverage:
    case Glyph::PathPoints:
    case Glyph::PathReliability:
    case Glyph::PathRange: {
      // A path through the level colours; each mode adds its own mark.
      const QColor colours[] = {QColor(0, 0, 255), QColor(0, 200, 120), QColor(230, 220, 0), QColor(255, 0, 0)};
      const QPointF pts[] = {{5, 24}, {11, 18}, {17, 21}, {23, 12}, {28, 8}};
      // Four segments join the five points, each in the next level colour with round caps.
      for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(col(colours[i]), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pts[i], pts[i + 1]);
      }
      QFont f("Arial");
      f.setPixelSize(9);
      f.setBold(true);
      p.setFont(f);
      p.setPen(ink);
      // The plain colour path gets an empty mark.
      const char* mark = glyph == Glyph::PathAverage       ? "avg"
                         : glyph == Glyph::PathPoints      ? "#"
                         : glyph == Glyph::PathReliability ? "%"
                         : glyph == Glyph::PathRange       ? "dB"
                                                           : "";
      p.drawText(QRectF(2, 1, 22, 11), Qt::AlignLeft | Qt::AlignTop, mark);
      break;
    }
    case Glyph::Rings:
      p.setPen(QPen(col(QColor(200, 40, 40)), 1.5));
      // Three rings with radii 3, 7 and 11 around the centre.
      for (int r = 3; r <= 12; r += 4) p.drawEllipse(QPointF(16, 16), r, r);
      break;
    case Glyph::Circles:
      // Alpha 120 lets the overlap of the two discs show both colours.
      p.setBrush(col(QColor(60, 140, 230, 120)));
      p.drawEllipse(QPointF(12, 14), 8, 8);
      p.setBrush(col(QColor(230, 120, 40, 120)));
      p.drawEllipse(QPointF(20, 18), 8, 8);
      p.setBrush(Qt::NoBrush);
      break;
  }
}

}  // namespace

QPixmap CheckStrip(Glyph glyph) {
  QPixmap strip(96, 32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int frame = 0; frame < 3; ++frame) {
    const QRect r(frame * 32, 0, 32, 32);
    // Frame 0 is unchecked, frame 1 checked and frame 2 disabled.
    const bool checked = frame == 1;
    Bevel(p, r.adjusted(0, 0, -1, -1), checked, checked ? QColor(205, 222, 250) : QColor(236, 236, 236));
    // save and restore keep one frame's translation, pen, brush and font from carrying into the
    // next.
    p.save();
    p.translate(r.topLeft());
    DrawGlyph(p, glyph, checked, frame != 2);
    p.restore();
  }
  return strip;
}

QPixmap SectionHeader(bool open, bool pressed) {
  // The gradient fills every pixel, so the pixmap is not cleared first.
  QPixmap face(210, 20);
  QPainter p(&face);
  QLinearGradient g(0, 0, 0, 20);
  g.setColorAt(0, pressed ? QColor(190, 200, 225) : QColor(238, 242, 252));
  g.setColorAt(1, pressed ? QColor(220, 226, 240) : QColor(200, 210, 232));
  p.fillRect(face.rect(), g);
  p.setPen(QColor(120, 130, 160));
  p.drawRect(face.rect().adjusted(0, 0, -1, -1));
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(kBlue);
  p.setPen(Qt::NoPen);
  const double cx = 196, cy = 10;
  // Open draws the tip up and closed the tip down, both centred at (196, 10).
  if (open)
    p.drawPolygon(QPolygonF({QPointF(cx - 5, cy + 3), QPointF(cx + 5, cy + 3), QPointF(cx, cy - 3)}));
  else
    p.drawPolygon(QPolygonF({QPointF(cx - 5, cy - 3), QPointF(cx + 5, cy - 3), QPointF(cx, cy + 3)}));
  return face;
}

QPixmap ButtonFace(int width, int height, bool pressed, const QColor& accent) {
  QPixmap face(width, height);
  QPainter p(&face);
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, pressed ? QColor(70, 90, 150) : QColor(110, 135, 200));
  g.setColorAt(1, pressed ? QColor(100, 125, 190) : QColor(60, 80, 150));
  p.fillRect(face.rect(), g);
  p.setPen(QColor(40, 50, 100));
  p.drawRect(face.rect().adjusted(0, 0, -1, -1));
  // An invalid colour skips the arrow. The arrow spans x 6..18 and is centred on half the height.
  if (accent.isValid()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    const double y = height / 2.0;
    p.drawPolygon(QPolygonF({QPointF(6, y - 3), QPointF(12, y - 3), QPointF(12, y - 6), QPointF(18, y),
                             QPointF(12, y + 6), QPointF(12, y + 3), QPointF(6, y + 3)}));
  }
  return face;
}

QPixmap LineWidthFace(int width, bool pressed) {
  QPixmap face(32, 32);
  QPainter p(&face);
  Bevel(p, face.rect().adjusted(0, 0, -1, -1), pressed, QColor(236, 236, 236));
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is twice the width value, so width 3 draws a 6-pixel stroke.
  p.setPen(QPen(kInk, width * 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6, 22), QPointF(26, 10));
  return face;
}

QImage StarMask() {
  QImage mask(16, 16, QImage::Format_ARGB32);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  QPolygonF star;
  // Sixteen points 22.5 degrees apart alternate between radius 8 and 3.8, giving eight spikes
  // around (8, 8).
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8;
    const double r = (i % 2) ? 3.8 : 8.0;
    star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(star);
  return mask;
}

QImage DotMask() {
  QImage mask(16, 16, QImage::Format_ARGB32);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(8, 8), 5, 5);
  return mask;
}

QPixmap MaskedIcon(const QColor& colour, const QImage& mask) {
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(colour);
  if (!mask.isNull()) {
    QPainter p(&icon);
    // DestinationIn keeps the colour where the mask is opaque and scales its alpha by the mask's,
    // so transparent mask pixels clear the icon. A null mask skips this and leaves a full square.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
  }
  return QPixmap::fromImage(icon);
}

}  // namespace PanelPictures
