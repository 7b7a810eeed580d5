/*
 * Holds the process-wide switch for the pixel canvas and builds the small figures it stamps. Each
 * figure is drawn once with QPainter into a transparent image, and only the fully opaque pixels
 * are kept.
 */
#include "render/PixelCanvas.h"

#include <atomic>
#include <cmath>

namespace {
// The switch is atomic so painting threads can read it with a relaxed load while another thread
// flips it.
std::atomic<bool> canvasEnabled{true};
}

void SetPixelCanvasEnabled(bool on) { canvasEnabled.store(on); }
bool PixelCanvasEnabled() { return canvasEnabled.load(std::memory_order_relaxed); }

// The dot a round pen of the width leaves: the pixels drawn for a point with that pen.
CPixelFigure PenDot(const QColor& colour, int width) {
  // Widths below 1, including 0, still get an image built for a radius of 1.
  const int r = std::max(width, 1);
  QImage image(2 * r + 3, 2 * r + 3, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPoint(r + 1, r + 1);
  p.end();
  CPixelFigure dot = CPixelFigure::FromImage(image, r + 1);
  // If the painter left no fully opaque pixel, for example with a translucent colour, the figure
  // becomes a single centre pixel in that colour.
  if (dot.dx.empty()) {
    dot.dx = {0};
    dot.dy = {0};
    dot.colour = {colour.rgb()};
  }
  return dot;
}


CPixelFigure SolidDot(const QColor& colour, double r) {
  // The image gets three pixels of margin beyond the rounded-up radius. A negative r counts as 0,
  // which gives a centre of 3 and a 7 x 7 image.
  const int centre = int(std::ceil(std::max(r, 0.0))) + 3;
  QImage image(2 * centre + 1, 2 * centre + 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(colour, 1));
  p.setBrush(colour);
  p.drawEllipse(QPointF(centre + 0.5, centre + 0.5), r, r);
  p.end();
  return CPixelFigure::FromImage(image, centre);
}
