#include "render/PrintGraph.h"

#include <gtest/gtest.h>

#include <QPainter>

TEST(PrintGraph, PictureRectangleOnThePage) {
  struct Case {
    QSize snapshot, page;
    QRect rect;
  } cases[] = {
      // Much wider than the page: not centred, the height shrinks with the width.
      {{2000, 500}, {1000, 1000}, {10, 10, 980, 230}},
      // Taller than the page allows: the page height limits it and it is centred.
      {{500, 1000}, {1000, 1000}, {260, 10, 480, 980}},
      {{0, 10}, {100, 100}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintPictureRect(c.snapshot, c.page), c.rect) << c.snapshot.width();
}

TEST(PrintGraph, DrawsTheSnapshotInAFrame) {
  QImage snapshot(100, 50, QImage::Format_RGB32);
  snapshot.fill(Qt::red);
  QImage page(220, 220, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    p.setPen(Qt::blue);
    PrintGraph(p, snapshot, QRect(0, 0, 220, 220));
  }
  // 200 x 90 at (10, 10).
  EXPECT_EQ(page.pixelColor(100, 50), QColor(Qt::red));
  EXPECT_EQ(page.pixelColor(10, 50), QColor(Qt::blue));
  EXPECT_EQ(page.pixelColor(210, 50), QColor(Qt::blue));
  EXPECT_EQ(page.pixelColor(100, 100), QColor(Qt::blue));
  EXPECT_EQ(page.pixelColor(100, 150), QColor(Qt::white));
}
