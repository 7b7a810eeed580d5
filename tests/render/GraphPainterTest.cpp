#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "document/TesselDoc.h"
#include "render/GraphPainter.h"
#include "support/ScriptedUi.h"

TEST(GraphPainter, DrawsReadingsInTheirStationColourInsideTheWorldWindow) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.planarPositions = 1;
  doc.showRawReadings = 1;
  doc.viewOrigin = {0, 0};
  doc.viewSpan = {100, 200};
  CAPInfo bs;
  bs.colour = MakeRgb(255, 0, 0);
  bs.rawReadings = {CData(50, 100, -70, 1)};  // the middle of the window
  doc.baseStations.push_back(bs);
  doc.channels.emplace_back();

  QImage image(200, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  PaintGraph(doc, painter, QRectF(0, 0, 200, 100));
  painter.end();
  EXPECT_EQ(image.pixelColor(100, 50), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
}

TEST(GraphPainter, AnEmptyWindowPaintsOnlyTheBackground) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  PaintGraph(doc, painter, QRectF(0, 0, 20, 20));
  painter.end();
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}
