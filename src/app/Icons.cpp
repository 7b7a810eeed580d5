/*
 * Draws the command icons, the application icon and the splash logo in code with QPainter.
 * CommandIcon maps a command id to a small icon built by Painted, whose lambdas draw on a 16 x 15
 * unit grid. Page and Magnifier are shapes shared by several of these icons. ApplicationIcon and
 * SplashLogo both draw the same mark through PaintMark, scaled to the rectangle they pass. The
 * splash adds a title and the version text below the mark.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "version/Version.h"
#include "views/CommandIds.h"

namespace {

// The default pen colour for each Painted icon; some icons also reuse it as a fill or a thicker
// pen.
const QColor kInk(40, 40, 60);

// Paints in 16 x 15 logical pixels at twice the resolution.
template <class F>
QIcon Painted(F paint) {
  // 32 x 30 device pixels at ratio 2.0 make the 16 x 15 logical canvas; a lambda coordinate of 8
  // lands on device pixel 16.
  QPixmap pixmap(32, 30);
  pixmap.setDevicePixelRatio(2.0);
  // Filled transparent first because a new QPixmap's contents are undefined; the icon background
  // stays see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A one-unit ink pen is the starting state each lambda may change; changes don't carry over to
  // other icons because each icon gets its own painter.
  p.setPen(QPen(kInk, 1));
  paint(p);
  p.end();
  return QIcon(pixmap);
}

// Draws a white page in r with its top-right corner cut by a 3-unit diagonal; with r = (3.5, 1.5,
// 9, 12) the cut runs from (9.5, 1.5) to (12.5, 4.5).
void Page(QPainter& p, const QRectF& r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top() + 3);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(path);
}

// Draws a lens of diameter 9 centred at (6, 6) with a round-capped handle to the lower right. The
// horizontal bar is the minus sign; plus adds a vertical bar through the same centre.
void Magnifier(QPainter& p, bool plus) {
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9.5, 9.5), QPointF(14, 13.5));
  p.setPen(QPen(kInk, 1.2));
  p.drawLine(QPointF(4, 6), QPointF(8, 6));
  if (plus) p.drawLine(QPointF(6, 4), QPointF(6, 8));
}

}  // namespace

// Any id without a case gets a null QIcon, so callers receive an empty icon rather than a fallback
// picture.
QIcon CommandIcon(int id) {
  switch (id) {
    case command::kNew: return Painted([](QPainter& p) { Page(p, QRectF(3.5, 1.5, 9, 12)); });
    case command::kLoadMap:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(200, 230, 190));
        p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(6, 2), QPointF(10, 4), QPointF(15, 2), QPointF(15, 13),
                                 QPointF(10, 14), QPointF(6, 12), QPointF(1, 14)}));
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QPointF(8, 6), 2.5, 2.5);
        p.drawLine(QPointF(8, 8.5), QPointF(8, 12));
      });
    case command::kLoadMapSet:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(230, 80, 60));
        p.drawRect(QRectF(1.5, 1.5, 7, 6));
        p.setBrush(QColor(60, 140, 230));
        p.drawEllipse(QRectF(7.5, 3.5, 7, 7));
        p.setBrush(QColor(80, 190, 80));
        p.drawPolygon(QPolygonF({QPointF(2, 14), QPointF(6, 7.5), QPointF(10, 14)}));
      });
    case command::kGeoCodeMap:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(250, 220, 120));
        p.drawEllipse(QRectF(1.5, 3.5, 13, 8));
      });
    case command::kSelectPoints:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(40, 90, 200));
        p.setPen(Qt::NoPen);
        // Eight dots at 45-degree steps (i times pi/4) on a circle of radius 5.5 around (8, 7.5);
        // i = 2 gives the dot at (8, 13).
        for (int i = 0; i < 8; ++i) {
          const double a = i * M_PI / 4;
          p.drawEllipse(QPointF(8 + 5.5 * std::cos(a), 7.5 + 5.5 * std::sin(a)), 1.3, 1.3);
        }
      });
    case command::kMetric:
      return Painted([](QPainter& p) {
        QFont f("Arial");
        // Pixel size 7 keeps each letter inside its 10 x 8 box; the second box is offset by (6,
        // 7), so the two letters sit diagonally and overlap a little.
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(20, 20, 200));
        p.drawText(QRectF(0, 0, 10, 8), Qt::AlignCenter, "Ft");
        p.setPen(QColor(200, 40, 20));
        p.drawText(QRectF(6, 7, 10, 8), Qt::AlignCenter, "m");
      });
    case command::kOpen:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(6, 3), QPointF(7, 5), QPointF(13, 5), QPointF(13, 13),
                                 QPointF(1, 13)}));
        p.setBrush(QColor(250, 225, 140));
        // The lighter front flap is drawn after the back so it covers its lower part, and its top
        // edge runs out to 15.5, past the back's right side at 13.
        p.drawPolygon(QPolygonF({QPointF(1, 13), QPointF(4, 7), QPointF(15.5, 7), QPointF(13, 13)}));
      });
    case command::kSave:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(60, 80, 160));
        p.drawRect(QRectF(1.5, 1.5, 13, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(4, 9, 8, 4.5));
      });
    case command::kPrint:
      return Painted([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 170, 180));
        p.drawRect(QRectF(1.5, 6.5, 13, 5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 3));
      });
    case command::kDirections:
      return Painted([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1, 13, 13));
        p.setBrush(QColor(220, 30, 30));
        p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(10, 7.5), QPointF(6, 7.5)}));
        p.setBrush(QColor(60, 60, 70));
        p.drawPolygon(QPolygonF({QPointF(8, 12.5), QPointF(10, 7.5), QPointF(6, 7.5)}));
      });
    case command::kInfoWindow:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(60, 60, 70));
        p.drawEllipse(QRectF(1, 6, 6, 6));
        p.drawEllipse(QRectF(9, 6, 6, 6));
        p.drawRect(QRectF(3, 2, 3, 5));
        p.drawRect(QRectF(10, 2, 3, 5));
        p.drawRect(QRectF(6, 4, 4, 3));
        p.setBrush(QColor(150, 200, 250));
        p.drawEllipse(QRectF(2.5, 7.5, 3, 3));
        p.drawEllipse(QRectF(10.5, 7.5, 3, 3));
      });
    case command::kLegend:
      return Painted([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 12));
        const QColor c[] = {QColor(255, 0, 0), QColor(240, 200, 0), QColor(40, 180, 80), QColor(30, 60, 220)};
        // Swatch i starts at y = 3.5 + 2.5 i and is 2 tall, and its line sits at its middle; i = 3
        // gives a swatch from 11 to 13 and a line at 12.
        for (int i = 0; i < 4; ++i) p.fillRect(QRectF(4, 3.5 + i * 2.5, 3, 2), c[i]);
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(8.5, 4.5 + i * 2.5), QPointF(12.5, 4.5 + i * 2.5));
      });
    case command::kMoveStation:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(90, 130, 200));
        p.drawRect(QRectF(1.5, 8.5, 12, 3.5));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(4, 12.5), 1.5, 1.5);
        p.drawEllipse(QPointF(11, 12.5), 1.5, 1.5);
        p.drawLine(QPointF(8, 8.5), QPointF(8, 1));
        p.setBrush(QColor(220, 30, 30));
        p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(14, 3), QPointF(8, 5)}));
      });
    case command::kRuler:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(250, 220, 120));
        p.drawRect(QRectF(1, 5, 14, 5));
        // Ticks sit at x = 3, 5, ..., 13 and hang down from the top edge at 5. Odd i stops at y =
        // 7 and even i at y = 8, so tick lengths alternate 3 and 2 units.
        for (int i = 0; i < 6; ++i) p.drawLine(QPointF(3 + i * 2, 5), QPointF(3 + i * 2, i % 2 ? 7 : 8));
      });
    case command::kZoomIn: return Painted([](QPainter& p) { Magnifier(p, true); });
    case command::kZoomOut: return Painted([](QPainter& p) { Magnifier(p, false); });
    case command::kFitWindow:
      return Painted([](QPainter& p) {
        p.setPen(QPen(QColor(30, 120, 60), 1.5));
        // Angles are in sixteenths of a degree: the two arcs each sweep 150 degrees, from 30 and
        // from 210, leaving two 30-degree gaps between them; the arrowheads are separate triangles
        // near the top-right and bottom-left corners.
        p.drawArc(QRectF(2, 1.5, 12, 12), 30 * 16, 150 * 16);
        p.drawArc(QRectF(2, 1.5, 12, 12), 210 * 16, 150 * 16);
        p.setBrush(QColor(30, 120, 60));
        p.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(13.5, 6), QPointF(10, 5)}));
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(2.5, 9), QPointF(6, 10)}));
      });
    case command::kFitMapPath:
      return Painted([](QPainter& p) {
        // NoBrush keeps both rectangles as outlines, so the inner one doesn't hide the outer
        // frame.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(230, 80, 40), 1.5));
        p.drawRect(QRectF(1.5, 1.5, 13, 12));
        p.setPen(QPen(QColor(40, 150, 220), 1.5));
        p.drawRect(QRectF(4.5, 4.5, 7, 6));
      });
    case command::kKml:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(200, 230, 255));
        p.drawRect(QRectF(1.5, 1.5, 13, 12));
        p.setBrush(QColor(120, 180, 240));
        p.drawRect(QRectF(4, 4, 8, 7));
        p.setBrush(QColor(40, 100, 200));
        p.drawRect(QRectF(6.5, 6, 3, 3));
      });
    case command::kReport:
      return Painted([](QPainter& p) {
        Page(p, QRectF(3.5, 1.5, 9, 12));
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(5.5, 5 + i * 2), QPointF(10.5, 5 + i * 2));
      });
    case command::kAbout:
      return Painted([](QPainter& p) {
        p.setBrush(QColor(40, 100, 200));
        // With no pen the circle has no outline; the white pen is set afterwards because drawText
        // colours text with the pen, not the brush.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1.5, 1, 13, 13));
        QFont f("Arial");
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1, 13, 13), Qt::AlignCenter, "?");
      });
    default: return QIcon();
  }
}

namespace {

// The product mark: a mast sending rings over a coloured coverage fan.
void PaintMark(QPainter& p, const QRectF& r) {
  // Sets antialiasing itself so the mark looks the same when the caller's painter lacks the hint,
  // as SplashLogo's painter does.
  p.setRenderHint(QPainter::Antialiasing);
  // The fan's centre sits 12% of the height above r's bottom; for ApplicationIcon's r = (4, 4, 56,
  // 56) that is (32, 53.28).
  const QPointF base(r.center().x(), r.bottom() - r.height() * 0.12);
  const QColor levels[] = {QColor(0x0b, 0x63, 0xf4), QColor(0x2b, 0xd5, 0x55), QColor(0xea, 0xb5, 0x15),
                           QColor(0xff, 0x00, 0x00)};
  // Radii shrink by a tenth of the width per step: 0.46, 0.36, 0.26 and 0.16. Drawing the largest
  // first lets each smaller pie cover the middle of the one before, forming bands. A width of 56
  // gives radii of about 25.8, 20.2, 14.6 and 9.0.
  for (int i = 0; i < 4; ++i) {
    const double radius = r.width() * (0.46 - i * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(levels[i]);
    // Start 30 degrees and span 120, both in sixteenths, so each pie opens upward from 30 to 150
    // degrees.
    p.drawPie(QRectF(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius), 30 * 16, 120 * 16);
  }
  // The pen scales with r (4% of the width, 2.24 for the application icon), so the mark keeps its
  // proportions at both sizes.
  p.setPen(QPen(QColor(30, 30, 50), r.width() * 0.04, Qt::SolidLine, Qt::RoundCap));
  // The mast rises 62% of the height from the base; the two legs start 12% of the width to either
  // side and meet it 30% up.
  p.drawLine(base, QPointF(base.x(), base.y() - r.height() * 0.62));
  p.drawLine(QPointF(base.x() - r.width() * 0.12, base.y()), QPointF(base.x(), base.y() - r.height() * 0.3));
  p.drawLine(QPointF(base.x() + r.width() * 0.12, base.y()), QPointF(base.x(), base.y() - r.height() * 0.3));
}

}  // namespace

QIcon ApplicationIcon() {
  // No device pixel ratio is set here, so this is 64 plain pixels, unlike the command icons; the
  // mark is drawn inset by 4 inside a rounded 62 x 62 tile.
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(245, 247, 252));
  p.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);
  PaintMark(p, QRectF(4, 4, 56, 56));
  return QIcon(pixmap);
}

QPixmap SplashLogo() {
  QPixmap pixmap(217, 189);
  // No transparent fill is needed because the gradient covers the whole pixmap.
  QPainter p(&pixmap);
  QLinearGradient g(0, 0, 0, 189);
  g.setColorAt(0, QColor(250, 252, 255));
  g.setColorAt(1, QColor(205, 215, 240));
  p.fillRect(pixmap.rect(), g);
  // A 120-unit mark starting at x = 48 is centred across the 217-pixel width, since 48 + 60 = 108.
  PaintMark(p, QRectF(48, 8, 120, 120));
  QFont title("Arial");
  title.setPixelSize(22);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(20, 20, 120));
  // The title band sits below the mark from y = 128 to 156, with the version line under it from
  // 156 to 174.
  p.drawText(QRectF(0, 128, 217, 28), Qt::AlignCenter, "Veltrano");
  QFont sub("Arial");
  sub.setPixelSize(12);
  p.setFont(sub);
  p.setPen(QColor(60, 60, 90));
  p.drawText(QRectF(0, 156, 217, 18), Qt::AlignCenter, QString("Analyzer ") + VeltranoVersion());
  p.setPen(QColor(120, 130, 160));
  p.setBrush(Qt::NoBrush);
  // Shrinking the rect by one pixel keeps the right and bottom edges of the one-pixel frame inside
  // the pixmap.
  p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
  return pixmap;
}
