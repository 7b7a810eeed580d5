/*
 * Maps the document's view span through the visible window into a pixel frame, draws map pictures
 * clipped to that frame, and manages the composite and overlay surfaces of one paint. With an
 * enabled CPaintCache, the constructor borrows the cache's buffers and the destructor hands them
 * back, so the next paint of the same size reuses them. The maps are rendered once into a
 * transparent layer keyed by the frame, the pictures' cache keys and their placement, and PaintMap
 * lays that layer over each surface; when no key can be made, each surface draws the maps itself.
 */
#include "render/GraphFrame.h"

#include <QPainter>
#include <cmath>

#include "document/TesselDoc.h"

// The window's fractions scale the document's view span: with viewSpan.x 1000 and a window from
// 0.25 to 0.75, spanX is 500 and originX is viewOrigin.x + 250.
CGraphFrame CGraphFrame::Make(const CTesselData& doc, const CVisibleWindow& window, int width, int height) {
  CGraphFrame f;
  const double xExt = window.x1 - window.x0;
  const double yExt = window.y1 - window.y0;
  f.spanX = doc.viewSpan.x * xExt;
  f.spanY = doc.viewSpan.y * yExt;
  f.originX = doc.viewSpan.x * window.x0 + doc.viewOrigin.x;
  f.originY = doc.viewSpan.y * window.y0 + doc.viewOrigin.y;
  f.width = width;
  f.height = height;
  return f;
}

CGraphFrame ClientSized(const CTesselDoc& doc, const CGraphFrame& frame) {
  CGraphFrame f = frame;
  // Either dimension at 0 replaces both, so a 0 x 300 frame takes the full client size, not the
  // client width by 300.
  if (f.width == 0 || f.height == 0) {
    f.width = doc.graph.clientWidth;
    f.height = doc.graph.clientHeight;
  }
  return f;
}

bool CGraphFrame::Valid() const {
  return std::isfinite(spanX) && std::isfinite(spanY) && spanX != 0 && spanY != 0 && width > 0 && height > 0;
}

namespace {

void DrawOneMap(const CPicture& picture, QPainter& painter, const CGraphFrame& frame, const CDataGeo& origin,
                const CDataGeo& extent) {
  if (!picture.IsLoaded()) return;
  const double left = frame.ToPixelX(origin.x);
  const double right = frame.ToPixelX(origin.x + extent.x);
  const double bottom = frame.ToPixelY(origin.y);
  const double top = frame.ToPixelY(origin.y + extent.y);
  // A map of no pixel width or height would divide by zero in the fractions below.
  if (right == left || bottom == top) return;
  const double w = frame.width, h = frame.height;
  double dl = left, fl = 0, dr = right, fr = 1, db = bottom, fb = 0, dt = top, ft = 1;
  // Each edge past the target is moved onto it, and the cut-off part of the picture is kept as a
  // fraction: left -100 and right 300 give dl 0 and fl 100 / 400 = 0.25.
  if (left < 1) {
    dl = 0;
    fl = -left / (right - left);
  }
  if (!(w >= right)) {
    dr = w;
    fr = (w - left) / (right - left);
  }
  // Rows grow downwards, so fb and ft are measured from the picture's bottom: bottom 300 and top
  // -100 on a target 200 high give fb 0.25 and ft 0.75.
  if (!(h >= bottom)) {
    db = h;
    fb = (bottom - h) / (bottom - top);
  }
  if (top < 1) {
    dt = 0;
    ft = bottom / (bottom - top);
  }
  if (dr <= dl || db <= dt || fr <= fl || ft <= fb) return;  // nothing of the map is visible
  picture.RenderPicturePart(painter, QRectF(dl, dt, dr - dl, db - dt), fl, fr, fb, ft);
}

}  // namespace

void DrawMapInto(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame) {
  if (doc.graph.showMap) DrawMapPictures(doc, painter, frame);
}

void DrawMapPictures(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame) {
  if (!doc.mapLoaded || !frame.Valid()) return;
  if (doc.isMapSet) {
    // Only set entries that have both a file and a picture are drawn; later maps paint over
    // earlier ones.
    const size_t n = std::min(doc.mapSetFiles.size(), doc.mapSetPictures.size());
    for (size_t i = 0; i < n; ++i)
      DrawOneMap(doc.mapSetPictures[i], painter, frame, doc.mapSet.origins[i], doc.mapSet.extents[i]);
  } else {
    DrawOneMap(doc.mapPicture, painter, frame, doc.mapOrigin, doc.mapExtent);
  }
}

void BlendRect(QPainter& dst, const QImage& src, const QRect& rect, int alpha) {
  // The rectangle is clipped to the source, an alpha above 255 counts as 255, and save and restore
  // give dst back its opacity and composition mode.
  const QRect r = rect.intersected(src.rect());
  if (r.isEmpty() || alpha <= 0) return;
  dst.save();
  dst.setOpacity(std::min(alpha, 255) / 255.0);
  dst.setCompositionMode(QPainter::CompositionMode_SourceOver);
  dst.drawImage(r.topLeft(), src, r);
  dst.restore();
}

CGraphSurfaces::CGraphSurfaces(QPainter& screenPainter, int width, int height, CPaintCache* paintCache)
    : screen(screenPainter), cache(paintCache && paintCache->enabled ? paintCache : nullptr) {
  // A size of 0 becomes 1, so neither image is null.
  const QSize size(std::max(width, 1), std::max(height, 1));
  // The buffers are taken only when both match the size; otherwise fresh ones are made, and the
  // destructor replaces the cache's old ones.
  if (cache && cache->composite.size() == size && cache->overlay.size() == size) {
    // Taken over for this paint (the cache holds no second reference meanwhile, so
    // painting into them does not copy them).
    composite = std::move(cache->composite);
    overlay = std::move(cache->overlay);
    cache->composite = QImage();
    cache->overlay = QImage();
  } else {
    composite = QImage(size, QImage::Format_RGB32);
    overlay = QImage(size, QImage::Format_RGB32);
  }
  // Reused buffers still hold the last paint's pixels, so both are cleared every time.
  composite.fill(Qt::white);
  overlay.fill(Qt::white);
}

CGraphSurfaces::~CGraphSurfaces() {
  if (!cache) return;
  cache->composite = std::move(composite);
  cache->overlay = std::move(overlay);
}

namespace {

// Everything the map layer depends on besides the pictures' pixels (whose cache keys are
// part of it); empty when the maps cannot go through a layer.
std::vector<double> MapKey(const CTesselDoc& doc, const CGraphFrame& frame) {
  std::vector<double> key = {frame.spanX, frame.spanY, frame.originX, frame.originY, double(frame.width),
                             double(frame.height), double(doc.isMapSet)};
  auto add = [&](const CPicture& picture, const CDataGeo& origin, const CDataGeo& extent) {
    if (!picture.IsLoaded()) {
      key.push_back(-1);
      return true;
    }
    // A picture with transparency blends with what lies under it: drawn directly.
    if (picture.picture->hasAlphaChannel()) return false;
    const qint64 id = picture.picture->cacheKey();
    // The 64-bit key is split into 32-bit halves so that each fits a double exactly and equal keys
    // compare equal.
    key.insert(key.end(), {double(id >> 32), double(id & 0xFFFFFFFF), origin.x, origin.y, extent.x, extent.y});
    return true;
  };
  if (doc.isMapSet) {
    const size_t n = std::min(doc.mapSetFiles.size(), doc.mapSetPictures.size());
    for (size_t i = 0; i < n; ++i) {
      // A set whose placements are shorter than its pictures gets no layer, so PaintMap draws it
      // directly.
      if (i >= doc.mapSet.origins.size() || i >= doc.mapSet.extents.size()) return {};
      if (!add(doc.mapSetPictures[i], doc.mapSet.origins[i], doc.mapSet.extents[i])) return {};
    }
  } else if (!add(doc.mapPicture, doc.mapOrigin, doc.mapExtent)) {
    return {};
  }
  return key;
}

}  // namespace

const QImage* CGraphSurfaces::MapLayer(const CTesselDoc& doc, const CGraphFrame& frame) {
  if (!cache || !doc.mapLoaded || !frame.Valid()) return nullptr;
  std::vector<double> key = MapKey(doc, frame);
  if (key.empty()) return nullptr;
  // Keys hold no NaN (a non-finite frame is not valid), so == compares them fully.
  if (key != cache->mapKey || cache->mapLayer.size() != QSize(frame.width, frame.height)) {
    // Premultiplied ARGB filled transparent leaves pixels outside the maps untouched when the
    // layer is laid over a surface.
    cache->mapLayer = QImage(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
    cache->mapLayer.fill(Qt::transparent);
    QPainter p(&cache->mapLayer);
    DrawMapPictures(doc, p, frame);
    p.end();
    cache->mapKey = std::move(key);
  }
  return &cache->mapLayer;
}

void CGraphSurfaces::PaintMap(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame) {
  if (const QImage* layer = MapLayer(doc, frame)) {
    // Opaque map pixels over transparency: laying the layer over a surface gives the
    // pixels drawing the maps there gives.
    painter.drawImage(0, 0, *layer);
    return;
  }
  DrawMapPictures(doc, painter, frame);
}

void CGraphSurfaces::DrawMap(const CTesselDoc& doc, QPainter& painter, const CGraphFrame& frame) {
  if (doc.graph.showMap) PaintMap(doc, painter, frame);
}

void CGraphSurfaces::DrawMapEverywhere(const CTesselDoc& doc, const CGraphFrame& frame, bool shown) {
  if (!shown) return;
  // With a cache, the first call builds or checks the layer and the other two reuse it, so the
  // maps are rasterised at most once per paint.
  PaintMap(doc, screen, frame);
  QPainter compositePainter(&composite);
  PaintMap(doc, compositePainter, frame);
  QPainter overlayPainter(&overlay);
  PaintMap(doc, overlayPainter, frame);
}
