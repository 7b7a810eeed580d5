#include "render/GraphPainter.h"

#include <QPainter>

#include "document/TesselDoc.h"

namespace {

QColor ColourOf(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// World (y north, x east) to the target rectangle.
class CWorldToScreen {
 public:
  CWorldToScreen(const CTesselData& doc, const QRectF& target)
      : origin_(doc.viewOrigin), span_(doc.viewSpan), target_(target) {}
  bool Valid() const { return span_.x > 0 && span_.y > 0; }
  QPointF Map(double y, double x) const {
    return {target_.left() + (x - origin_.x) / span_.x * target_.width(),
            target_.bottom() - (y - origin_.y) / span_.y * target_.height()};
  }
  // The screen rectangle of a world box given by its lower-left corner and size.
  QRectF Box(const CDataGeo& lowerLeft, const CDataGeo& size) const {
    return QRectF(Map(lowerLeft.y + size.y, lowerLeft.x), Map(lowerLeft.y, lowerLeft.x + size.x)).normalized();
  }

 private:
  CDataGeo origin_;
  CDataGeo span_;
  QRectF target_;
};

}  // namespace

void PaintGraph(const CTesselDoc& doc, QPainter& painter, const QRectF& target) {
  painter.fillRect(target, Qt::white);
  CWorldToScreen world(doc, target);
  if (!world.Valid()) return;
  painter.save();
  painter.setClipRect(target);

  if (doc.graph.showMap && doc.planarPositions) {
    if (doc.isMapSet) {
      for (size_t i = 0; i < doc.mapSetFiles.size() && i < doc.mapSetPictures.size(); ++i)
        doc.mapSetPictures[i].RenderPicture(painter, world.Box(doc.mapSet.origins[i], doc.mapSet.extents[i]));
    } else if (doc.mapLoaded) {
      doc.mapPicture.RenderPicture(painter, world.Box(doc.mapOrigin, doc.mapExtent));
    }
  }

  if (doc.hasResults && doc.coverageReady && doc.coverageBitmaps[kBitmapPower]) {
    CPicture coverage;
    coverage.SetRaster(*doc.coverageBitmaps[kBitmapPower]);
    painter.setOpacity(doc.overlayAlpha > 0 ? doc.overlayAlpha / 255.0 : 0.75);
    coverage.RenderPicture(painter, world.Box(doc.dataOrigin, doc.dataExtent));
    painter.setOpacity(1.0);
  }

  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const CAPInfo& bs : doc.baseStations) {
    const auto& readings = doc.showRawReadings || bs.points.empty() ? bs.rawReadings : bs.points;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColourOf(bs.colour));
    for (const CData& r : readings) painter.drawEllipse(world.Map(r.y, r.x), 1.8, 1.8);
  }
  if (doc.showBsMarkers) {
    for (const CAPInfo& bs : doc.baseStations) {
      if (!bs.isLocated && !(doc.resultsValid && bs.pathLossSlopeDb < 0)) continue;
      const QPointF at = world.Map(bs.position.y, bs.position.x);
      QPolygonF flag({at + QPointF(0, -14), at + QPointF(10, -10), at + QPointF(0, -6)});
      painter.setPen(QPen(Qt::black, 1.5));
      painter.drawLine(at, at + QPointF(0, -14));
      painter.setBrush(ColourOf(bs.colour));
      painter.drawPolygon(flag);
    }
  }
  painter.restore();
}
