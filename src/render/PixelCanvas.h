// Drawing straight into the pixels of a plain image: small figures rasterised once by the
// painter and stamped where needed, lines of a round pen, solid rectangles. Each gives the
// pixels the painter itself would give, without its set-up per call; callers fall back to
// the painter where the canvas is not usable (another device, a transform, a clip).
#pragma once

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Off, every figure goes through the painter: the plain way the fast paths are tested
// and measured against. On by default.
void SetPixelCanvasEnabled(bool on);
bool PixelCanvasEnabled();

// The pixels of a small figure drawn once (an ellipse of the pixel inflated by r on each
// side, or a pen's dot), as offsets from its centre with their colours.
struct CPixelFigure {
  std::vector<int> dx, dy;
  std::vector<QRgb> colour;
  int reach = 0;  // no offset is farther than this from the centre
  // Consecutive offsets that lie side by side on one row, as runs: a stamp copies each
  // run's colours in one go, in the order of the offsets. Made on first use.
  struct CRun {
    ptrdiff_t step;  // of the run's first pixel, in an image of linearStride
    int first;       // its first offset
    int length;
  };
  mutable std::vector<CRun> runs;
  mutable ptrdiff_t linearStride = -1;

  const std::vector<CRun>& Runs(ptrdiff_t stride) const {
    if (linearStride != stride) {
      runs.clear();
      for (size_t k = 0; k < dx.size(); ++k) {
        if (k > 0 && dy[k] == dy[k - 1] && dx[k] == dx[k - 1] + 1) {
          ++runs.back().length;
          continue;
        }
        runs.push_back({ptrdiff_t(dy[k]) * stride + dx[k], int(k), 1});
      }
      linearStride = stride;
    }
    return runs;
  }

  static CPixelFigure FromImage(const QImage& image, int centre) {
    CPixelFigure f;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        if (qAlpha(c) < 255) continue;  // aliased drawing: a pixel is drawn or not
        f.dx.push_back(x - centre);
        f.dy.push_back(y - centre);
        f.colour.push_back(c);
        f.reach = std::max({f.reach, std::abs(x - centre), std::abs(y - centre)});
      }
    return f;
  }
};

// An ellipse of the pixel inflated by r, prepared once and stamped where needed: the same
// pixels as drawing it there, without setting up an ellipse per point.
class CEllipseStamp {
 public:
  CEllipseStamp(const QPen& pen, const QBrush& brush, int r) {
    offset_ = r + int(pen.widthF()) + 2;
    image_ = QImage(2 * offset_ + 1, 2 * offset_ + 1, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    QPainter p(&image_);
    p.setPen(pen);
    p.setBrush(brush);
    p.drawEllipse(QRect(offset_ - r, offset_ - r, 2 * r, 2 * r));
    p.end();
    figure_ = CPixelFigure::FromImage(image_, offset_);
  }
  void Draw(QPainter& p, int x, int y) const { p.drawImage(x - offset_, y - offset_, image_); }
  const CPixelFigure& Figure() const { return figure_; }

 private:
  int offset_ = 0;
  QImage image_;
  CPixelFigure figure_;
};

// Writes straight into the screen image when the painter draws into a plain 32-bit image
// untransformed: a million-point path is mostly one- and two-pixel segments, where the
// painter's set-up per call costs far more than the pixels.
class CPixelCanvas {
 public:
  explicit CPixelCanvas(QPainter& painter) {
    if (!PixelCanvasEnabled()) return;
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return;
    auto* image = static_cast<QImage*>(device);
    // A shared image would be copied by bits(), away from the painter.
    if (!image->isDetached()) return;
    const auto format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
      return;
    if (!painter.transform().isIdentity() || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
      return;
    bits_ = reinterpret_cast<QRgb*>(image->bits());
    stride_ = image->bytesPerLine() / 4;
    width_ = image->width();
    height_ = image->height();
  }
  bool Usable() const { return bits_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Every pixel of the rectangle [x0, x1] x [y0, y1] (inclusive, any order), clipped.
  void FillRect(int x0, int x1, int y0, int y1, QRgb c) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    if (x0 > x1) return;
    for (int y = y0; y <= y1; ++y) {
      QRgb* row = bits_ + ptrdiff_t(y) * stride_;
      std::fill(row + x0, row + x1 + 1, c);
    }
  }

  void Stamp(const CPixelFigure& f, int x, int y) {
    if (x + f.reach < 0 || y + f.reach < 0 || x - f.reach >= width_ || y - f.reach >= height_) return;
    const size_t n = f.dx.size();
    if (x - f.reach >= 0 && y - f.reach >= 0 && x + f.reach < width_ && y + f.reach < height_) {
      QRgb* centre = bits_ + ptrdiff_t(y) * stride_ + x;
      const QRgb* colour = f.colour.data();
      for (const CPixelFigure::CRun& run : f.Runs(stride_)) CopyRun(centre + run.step, colour + run.first, run.length);
      return;
    }
    for (size_t k = 0; k < n; ++k) Plot(x + f.dx[k], y + f.dy[k], f.colour[k]);
  }

  // A line with a round pen (the pen's dot at every step), clipped to the image first.
  void Line(int x0, int y0, int x1, int y1, const CPixelFigure& pen) {
    const int m = pen.reach + 1;
    auto inside = [&](int px, int py) { return px >= -m && py >= -m && px < width_ + m && py < height_ + m; };
    if (!inside(x0, y0) || !inside(x1, y1)) {
      double ax = x0, ay = y0, bx = x1, by = y1;
      if (!Clip(ax, ay, bx, by, m)) return;
      x0 = int(ax), y0 = int(ay), x1 = int(bx), y1 = int(by);
    }
    int x = x0, y = y0;
    const int ex = x1, ey = y1;
    const int dx = std::abs(ex - x), dy = -std::abs(ey - y);
    const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Stamp(pen, x, y);
      if (x == ex && y == ey) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }

 private:
  // A figure's rows are a few pixels long: fixed-size copies of four pixels (the last
  // one overlapping the one before) instead of a call into memcpy.
  static void CopyRun(QRgb* to, const QRgb* from, int n) {
    if (n >= 4) {
      int k = 0;
      for (; k + 4 <= n; k += 4) std::memcpy(to + k, from + k, 4 * sizeof(QRgb));
      if (k < n) std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(QRgb));
      return;
    }
    switch (n) {
      case 3: to[2] = from[2]; [[fallthrough]];
      case 2: to[1] = from[1]; [[fallthrough]];
      case 1: to[0] = from[0]; [[fallthrough]];
      default: break;
    }
  }
  void Plot(int x, int y, QRgb c) {
    if (unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_)) bits_[ptrdiff_t(y) * stride_ + x] = c;
  }
  // Liang-Barsky against the image grown by a margin; false when nothing is left.
  bool Clip(double& x0, double& y0, double& x1, double& y1, int margin) const {
    const double xmin = -margin, ymin = -margin, xmax = width_ - 1 + margin, ymax = height_ - 1 + margin;
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) return false;
        continue;
      }
      const double t = q[k] / p[k];
      if (p[k] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = std::round(nx0), y0 = std::round(ny0), x1 = std::round(nx1), y1 = std::round(ny1);
    return true;
  }

  QRgb* bits_ = nullptr;
  ptrdiff_t stride_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Room for n items in a scratch buffer kept between paints. It only grows, so a paint
// does not clear what the last one left: callers write every item before reading it.
template <class T>
T* ScratchRoom(std::vector<T>& buffer, size_t n) {
  if (buffer.size() < n) buffer.resize(n);
  return buffer.data();
}

// Stamps of figures with one set of offsets, taken backwards: the first visit of a pixel
// is its last stamp, which overwrites every pixel of the earlier ones there (the same
// pixels, clipped alike), so those need not be made. One bit per pixel keeps the table in
// the cache. A position off the image is always a first visit. One per thread at a time.
class CStampsBackwards {
 public:
  CStampsBackwards(int width, int height) : width_(width), height_(height) {
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    spare_ = pixels / 64 + 1;
    Seen().assign(spare_ + 1, 0);
    seen_ = Seen().data();
  }
  // Written without branches on the answer: it follows the drive, not a pattern.
  bool FirstVisit(int x, int y) {
    const bool inside = unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_);
    const size_t at = inside ? size_t(y) * size_t(width_) + size_t(x) : spare_ * 64;
    const uint64_t bit = uint64_t(1) << (at % 64);
    const bool first = !inside || (seen_[at / 64] & bit) == 0;
    seen_[at / 64] |= bit;
    return first;
  }

 private:
  static std::vector<uint64_t>& Seen() {
    thread_local std::vector<uint64_t> seen;
    return seen;
  }
  int width_, height_;
  size_t spare_ = 0;  // the word positions off the image mark
  uint64_t* seen_ = nullptr;
};

// The dot a round pen of the width leaves: the pixels drawn for a point with that pen.
CPixelFigure PenDot(const QColor& colour, int width);
// The pixels of drawEllipse(QPointF(x + 0.5, y + 0.5), r, r) with a one-pixel pen and a
// brush of one colour, without antialiasing, as offsets from (x, y).
CPixelFigure SolidDot(const QColor& colour, double r);
