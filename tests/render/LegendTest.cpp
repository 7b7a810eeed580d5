/*
 * Checks the legend helpers against hand-worked expectations: band labels from LegendScaleLabel,
 * the legend state UpdateLegend derives from a document, the layout from GetLegendSize, the pixels
 * DrawLegend paints, and the info bubble's size and painting. Each test builds either a bare
 * CLegendData or a CTesselDoc driven by a CScriptedUi, then compares strings, sizes or sampled
 * pixel colours. The geometry checks use the row height L, which is the legend font height plus 2,
 * just as the layout does.
 */
#include "render/Legend.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "document/TesselDoc.h"
#include "support/ScriptedUi.h"

// Each case gives the labels of bands 0 and 9 of a ten-band scale. For kind 0 from -120 to -30 the
// span of 90 gives bands 9 wide, and band 0 is the top band -39:-30 while band 9 is the bottom
// band -120:-111. Kind 5 instead runs upward, with band 0 at 1.0:1.9.
TEST(Legend, ScaleLabelsByKind) {
  struct Case {
    int kind;
    double min, max;
    const char* first;
    const char* last;
  } cases[] = {
      {0, -120, -30, ", -39:-30", ", -120:-111"},
      {2, 0, 10, ", N=1", ", N>=10"},
      {4, 0, 1, ", 90:100", ",  0:10"},  // "%2.0f" pads to two places
      {4, 0.5, 1, ", 95:100", ", 50:55"},  // a 50-100 % range is not labelled 0-100
      {5, 1, 10, ", 1.0:1.9", ", 9.1:10.0"},
  };
  for (const Case& c : cases) {
    CLegendData legend;
    legend.scaleKind = c.kind;
    legend.scaleMin = c.min;
    legend.scaleMax = c.max;
    EXPECT_EQ(LegendScaleLabel(legend, 0).toStdString(), c.first) << c.kind << " " << c.min;
    EXPECT_EQ(LegendScaleLabel(legend, 9).toStdString(), c.last) << c.kind << " " << c.min;
  }
  // With the default range, kind 2 still gives band 8 a single count. Only band 9 gets the ">="
  // form.
  CLegendData overlap;
  overlap.scaleKind = 2;
  EXPECT_EQ(LegendScaleLabel(overlap, 8).toStdString(), ", N=9");
}

// With power coverage and its overlay shown, the scale keeps kind 0 over the fixed range -120 to
// -30 even though the colour path is on. The threshold rows take the panel's high and low contour
// levels.
TEST(Legend, ContourLevelsNameTheThresholdRowsButLeaveAColourPathScaleAlone) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  doc.pathModeColour = 1;
  doc.coverageKind = kCoveragePower;
  doc.coverageReady = 1;
  doc.showCoverageOverlay = 1;
  doc.panel.contourLevelHigh = -70;
  doc.panel.contourLevelLow = -95;
  const CLegendData legend = UpdateLegend(doc);
  EXPECT_TRUE(legend.showScale);
  EXPECT_TRUE(legend.showThreshold);
  EXPECT_EQ(legend.scaleKind, 0);
  EXPECT_EQ(legend.scaleMax, -30);
  EXPECT_EQ(legend.scaleMin, -120);
  EXPECT_EQ(legend.thresholdHigh, -70);
  EXPECT_EQ(legend.thresholdLow, -95);
}

// Columns are the points, reliability and margin path modes, the coverage kind and the expected
// scale kind. Points wins over everything and gives 3, then reliability gives 4, then margin gives
// 5. With no path mode set, coverage kinds 1, 2 and 3 give scale kinds 0, 1 and 2.
TEST(Legend, ScaleKindFollowsTheFirstRuleThatApplies) {
  struct Case {
    int points, reliability, margin, coverageKind, kind;
  } cases[] = {{1, 1, 1, 1, 3}, {0, 1, 1, 1, 4}, {0, 0, 1, 2, 5}, {0, 0, 0, 1, 0}, {0, 0, 0, 2, 1}, {0, 0, 0, 3, 2}};
  for (const Case& c : cases) {
    CScriptedUi ui;
    CTesselDoc doc(ui);
    doc.pathModePoints = c.points;
    doc.pathModeReliability = c.reliability;
    doc.pathModeMargin = c.margin;
    doc.coverageKind = c.coverageKind;
    EXPECT_EQ(UpdateLegend(doc).scaleKind, c.kind);
  }
}

// Only used files count: the fourth file is built with a trailing 0, and its longer name neither
// widens the legend nor adds a row. So the width is the second name's advance plus 40, and the
// height is one heading row plus three file rows plus 5. The scale then adds ten rows plus 25, and
// the threshold adds two rows plus 20.
TEST(Legend, SizeOfAPathOnlyLegend) {
  CLegendData legend;
  legend.showPath = true;
  legend.files = {CDataFile("short.klf", "/a", kFileKlf), CDataFile("a-much-longer-name.klf", "/b", kFileKlf),
                  CDataFile("c.klf", "/c", kFileKlf), CDataFile("not-used-and-longest-of-all.klf", "/d", kFileKlf, 0)};
  legend.pathColours = {1, 2, 3};
  const QFontMetrics m(LegendFont());
  const int L = m.height() + 2;
  EXPECT_EQ(GetLegendSize(legend), QSize(m.horizontalAdvance("a-much-longer-name.klf") + 40, L + 3 * L + 5));
  legend.showScale = true;
  legend.showThreshold = true;
  EXPECT_EQ(GetLegendSize(legend).height(), L + 3 * L + 5 + 10 * L + 25 + 2 * L + 20);
}

TEST(Legend, DrawsSwatchesWithTheOverlayAlphaAndAFrame) {
  CLegendData legend;
  legend.showScale = true;
  legend.alpha = 255;
  for (int i = 0; i < 10; ++i) legend.levelColours[size_t(i)] = 0x00FF0000u;  // 0x00RRGGBB: red
  const QSize size = GetLegendSize(legend);
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    DrawLegend(p, legend, QRect(QPoint(0, 0), size));
  }
  const int L = QFontMetrics(LegendFont()).height() + 2;
  const int firstSwatchTop = L + 5 + L + 2;
  // A swatch pixel equals the level colour at alpha 255 but is white at alpha 0, so alpha blends
  // each swatch over the white legend body, which sits inside a (20,20,20) frame.
  EXPECT_EQ(image.pixelColor(15, firstSwatchTop + 1), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(0, 5), QColor(20, 20, 20));                 // left edge
  EXPECT_EQ(image.pixelColor(40, size.height() - 1), QColor(20, 20, 20));  // bottom edge
  EXPECT_EQ(image.pixelColor(5, 2), QColor(Qt::white));
  legend.alpha = 0;
  {
    QPainter p(&image);
    DrawLegend(p, legend, QRect(QPoint(0, 0), size));
  }
  EXPECT_EQ(image.pixelColor(15, firstSwatchTop + 1), QColor(Qt::white));
}

// The width is the widest line's advance plus one 'X' advance plus 20. The height is one text
// height more than the three lines, plus 25.
TEST(InfoBubble, SizeGrowsByTheMarginsAroundTheText) {
  const QFontMetrics m(LegendFont());
  const int cw = m.horizontalAdvance('X');
  const int ch = m.height();
  const QString text = "Lon = 1.00000\nN = 3\n the widest line of the three";
  EXPECT_EQ(InfoWindowSize(text),
            QSize(m.horizontalAdvance(" the widest line of the three") + cw + 20, 3 * ch + ch + 25));
}

TEST(InfoBubble, PaintsABubbleOverAHalfShadedBackground) {
  const QString text = "N = 1\n";
  const QSize size = InfoWindowSize(text);
  QImage under(size, QImage::Format_RGB32);
  under.fill(QColor(200, 100, 0));
  QImage window(size, QImage::Format_RGB32);
  {
    QPainter p(&window);
    DrawInfoBubble(p, QRect(QPoint(0, 0), size), under, text, false, false);
  }
  // Outside the bubble and its shadow the window copies the background image. Under the shadow the
  // background is shaded, and inside the bubble it is white.
  EXPECT_EQ(window.pixelColor(2, size.height() - 2), QColor(200, 100, 0));  // outside bubble and shadow
  EXPECT_EQ(window.pixelColor(size.width() / 2, size.height() - 2), QColor(164, 114, 64));  // shadow
  EXPECT_EQ(window.pixelColor(size.width() / 2, size.height() - 9), QColor(Qt::white));     // bubble
}

// Colours go to used files in order, so the unused b.klf takes none, and c.klf, the second used
// file, gets the second colour. Rows start at L + 2 and are sampled at their middle, 12 pixels in.
TEST(Legend, PathRowsGiveTheNthUsedFileTheNthColour) {
  CLegendData legend;
  legend.showPath = true;
  legend.files = {CDataFile("a.klf", "/a", kFileKlf), CDataFile("b.klf", "/b", kFileKlf, 0),
                  CDataFile("c.klf", "/c", kFileKlf)};
  legend.pathColours = {MakeRgb(255, 0, 0), MakeRgb(0, 128, 0)};
  const QSize size = GetLegendSize(legend);
  QImage image(size, QImage::Format_RGB32);
  {
    QPainter p(&image);
    DrawLegend(p, legend, QRect(QPoint(0, 0), size));
  }
  const int L = QFontMetrics(LegendFont()).height() + 2;
  const int firstRow = L + 2;
  EXPECT_EQ(image.pixelColor(12, firstRow + L / 2), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(12, firstRow + L + L / 2), QColor(0, 128, 0));
}
