#include "render/ReportRenderers.h"

#include <QPainter>

#include "document/TesselDoc.h"
#include "render/GraphPainter.h"

namespace {

QImage PaintWhole(CTesselDoc& doc, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintGraph(doc, painter, QRectF(0, 0, width, height));
  return image;
}

}  // namespace

// First cut: the plain graph painting at the report's size; the report's own layer rules follow.
QImage RenderSurveyPicture(CTesselDoc& doc, int, bool, bool, bool, bool) {
  return PaintWhole(doc, kSurveyPictureWidth, kSurveyPictureHeight);
}

QImage RenderCwPicture(CTesselDoc& doc, bool, bool, bool, bool) {
  return PaintWhole(doc, kCwPictureWidth, kCwPictureHeight);
}
