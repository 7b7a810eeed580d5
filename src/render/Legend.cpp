/*
 * Paints the graph's legend box and its information bubble in one serif font. UpdateLegend copies
 * the document's path, colour-scale and threshold state into a CLegendData. GetLegendSize measures
 * that data and DrawLegend paints it, both in the same section order (path list, ten-row scale,
 * two threshold rows), so a change to one has to be matched in the other. LegendScaleLabel gives
 * the text of each scale row. InfoWindowSize and DrawInfoBubble size and paint the bubble,
 * blending a grey shadow into the picture beneath it.
 */
#include "render/Legend.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/TesselDoc.h"
#include "model/NumberText.h"
#include "picture/Colour.h"

namespace {

// Level colours are kept as 0x00RRGGBB with red in the high byte, so 0x00FF8000 gives QColor(255,
// 128, 0).
QColor FromRRGGBB(COLORREF c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Text with its top-left corner at (x, y), as the legend places every line.
void TextAt(QPainter& p, int x, int y, const QString& text) {
  // drawText places its point on the baseline, so adding the ascent puts the text's top edge at y.
  p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

// Each legend row is the font height plus 2 pixels, and GetLegendSize and DrawLegend both step by
// this amount.
int LineHeight(const QFontMetrics& m) { return m.height() + 2; }

const char* ScaleTitle(int kind) {
  static const char* const titles[] = {"Power: dBm", "SNR: dB", "N APs", "N Points", "Prob (%)", "Var (dB)"};
  // Any kind outside 0 to 5 falls back to the power title.
  return kind >= 0 && kind < 6 ? titles[kind] : titles[0];
}

void Swatch(QPainter& p, const QRect& box, QColor colour, int alpha) {
  // An alpha of 0, which UpdateLegend sets while raw readings are shown, leaves the row without a
  // swatch, and an alpha above 255 is capped at opaque.
  if (alpha <= 0) return;
  p.save();
  p.setOpacity(std::min(alpha, 255) / 255.0);
  p.fillRect(box, colour);
  p.restore();
}

}  // namespace

QFont LegendFont() {
  // The face the windows ask for; the font mapper picks the nearest serif face. 8 points
  // at 96 dots per inch.
  QFont font;
  font.setFamilies({"Times New Roman", "Nimbus Roman", "Liberation Serif", "Tinos", "DejaVu Serif"});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(11);
  return font;
}

CLegendData UpdateLegend(const CTesselDoc& doc) {
  CLegendData l;
  l.files = doc.dataFiles;
  l.pathColours = doc.pathColours;
  // The document's scale runs from the lowest level up, so it is reversed here: legend row 0, the
  // top row, takes document index 9, the highest level.
  for (int i = 0; i < 10; ++i) l.levelColours[size_t(i)] = doc.colourScaleA[size_t(9 - i)];
  l.alpha = doc.showRawReadings ? 0 : doc.overlayAlpha;
  l.showPath = doc.showWalkPath != 0;
  // The scale section shows for multi-level coverage once coverage is ready, or whenever any path
  // mode is on.
  l.showScale = (doc.coverageReady && doc.showMultipleContours) || doc.AnyPathMode();
  l.showThreshold = doc.coverageReady && doc.showCoverageOverlay;
  // Path modes are checked first and in this order, so points take priority over reliability and
  // reliability over margin. Only when no path mode is on does the coverage kind choose between
  // SNR, station count and power.
  if (doc.pathModePoints) {
    l.scaleKind = 3, l.scaleMax = doc.pointsRangeMax, l.scaleMin = doc.pointsRangeMin;
  } else if (doc.pathModeReliability) {
    l.scaleKind = 4, l.scaleMax = doc.reliabilityRangeMax, l.scaleMin = doc.reliabilityRangeMin;
  } else if (doc.pathModeMargin) {
    l.scaleKind = 5, l.scaleMax = doc.marginRangeMaxDb, l.scaleMin = doc.marginRangeMinDb;
  } else if (doc.coverageKind == kCoverageSnr) {
    l.scaleKind = 1, l.scaleMax = doc.snrRangeMaxDb, l.scaleMin = doc.snrRangeMinDb;
  } else if (doc.coverageKind == kCoverageOverlap) {
    // The station-count scale has fixed rows, and LegendScaleLabel labels them by row number
    // without using this range.
    l.scaleKind = 2, l.scaleMax = 10, l.scaleMin = 0;
  } else {
    l.scaleKind = 0, l.scaleMax = doc.powerRangeMaxDbm, l.scaleMin = doc.powerRangeMinDbm;
  }
  // The contour levels name the threshold rows only; a colour-path scale keeps its range.
  l.thresholdHigh = doc.showCoverageOverlay ? doc.panel.contourLevelHigh : l.scaleMax;
  l.thresholdLow = doc.showCoverageOverlay ? doc.panel.contourLevelLow : l.scaleMin;
  return l;
}

QSize GetLegendSize(const CLegendData& legend) {
  // Height starts at one line. The path section adds one line per path colour, and its width is
  // the longest used file name plus 40 pixels for the line sample.
  const QFontMetrics m(LegendFont());
  const int L = LineHeight(m);
  int height = L;
  int width = 0;
  if (legend.showPath) {
    height += int(legend.pathColours.size()) * L;
    for (const CDataFile& f : legend.files)
      if (f.isUsed) width = std::max(width, m.horizontalAdvance(QString::fromStdString(f.fileName)) + 40);
  }
  // The 5-pixel gap between the path and scale sections is counted even when neither section is
  // shown, matching the step in DrawLegend.
  height += 5;
  if (legend.showScale) {
    width = std::max(width, 85);
    // Ten swatch rows plus the title spacing and padding.
    height += 10 * L + 5 + 20;
  }
  if (legend.showThreshold) {
    width = std::max(width, 80);
    height += 2 * L + 20;
  }
  return {width, height};
}

QString LegendScaleLabel(const CLegendData& legend, int i) {
  // For station counts, row i reads N=i+1 and the last row reads N>=10, so row 0 is ", N=1".
  if (legend.scaleKind == 2) return i == 9 ? QString(", N>=10") : QString(", N=%1").arg(i + 1);
  // Reliabilities are fractions; their labels are percentages.
  const bool percent = legend.scaleKind == 4;
  // For scaleMin -90 and scaleMax -40 (power), base is -90 and step is 5. Row 0 then reads ",
  // -45:-40" and row 9 reads ", -90:-85". For reliability 0.5 to 1.0, base is 50 and step is 5.
  const double base = percent ? std::trunc(legend.scaleMin * 100) : std::trunc(legend.scaleMin);
  const float step =
      percent ? float((legend.scaleMax * 100 - base) / 10) : float((legend.scaleMax - legend.scaleMin) / 10);
  // Only the dB-range kind counts upward from row 0 and prints one decimal: min -10 and max 10
  // make row 0 ", -10.0:-8.0".
  if (legend.scaleKind == 5)
    return QString::fromStdString(PrintfText(", %2.1f:%2.1f", base + double(step) * i, base + double(step) * (i + 1)));
  return QString::fromStdString(
      PrintfText(", %2.0f:%2.0f", base + double(step) * (9 - i), base + double(step) * (10 - i)));
}

void DrawLegend(QPainter& p, const CLegendData& legend, const QRect& rect) {
  p.save();
  // Antialiasing is off so the frame lines and swatch edges land on whole pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  const QFont font = LegendFont();
  p.setFont(font);
  const int L = LineHeight(QFontMetrics(font));
  const int x = rect.left();
  const int right = rect.left() + rect.width();
  const int bottom = rect.top() + rect.height();
  int y = rect.top();

  p.fillRect(rect, Qt::white);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  // Only the left and bottom edges are framed, and the bottom line sits on the last row inside
  // rect.
  p.drawLine(x, y, x, bottom);
  p.drawLine(x, bottom - 1, right, bottom - 1);

  p.setPen(Qt::black);
  if (legend.showPath) {
    TextAt(p, x + 5, y, "Path");
    y += L + 2;
    size_t n = 0;
    for (const CDataFile& f : legend.files) {
      if (!f.isUsed) continue;
      // Colours are paired with used files in order, skipping unused ones. A used file beyond the
      // end of the colour list is drawn in black.
      const QColor colour = n < legend.pathColours.size() ? QColorOf(legend.pathColours[n]) : QColor(Qt::black);
      ++n;
      p.setPen(QPen(colour, 1));
      p.setBrush(Qt::white);
      // A 4-pixel circle sits on a 25-pixel line sample, both centred vertically in the row.
      p.drawEllipse(QRect(x + 18, y + L / 2 - 2, 4, 4));
      p.drawLine(x + 10, y + L / 2, x + 35, y + L / 2);
      p.setPen(Qt::black);
      TextAt(p, x + 40, y, QString::fromStdString(f.fileName));
      y += L;
    }
  }
  y += 5;
  if (legend.showScale) {
    p.setPen(Qt::black);
    TextAt(p, x + 5, y, ScaleTitle(legend.scaleKind));
    y += L + 2;
    for (int i = 0; i < 10; ++i) {
      Swatch(p, QRect(x + 10, y, 20, L - 2), FromRRGGBB(legend.levelColours[size_t(i)]), legend.alpha);
      const QString label = LegendScaleLabel(legend, i);
      p.setPen(Qt::black);
      TextAt(p, x + 30, y, label);
      y += L;
    }
  }
  if (legend.showThreshold) {
    // Path kinds 3 to 5 have no threshold title of their own, so they use the power title.
    const int kind = legend.scaleKind <= 2 ? legend.scaleKind : 0;
    p.setPen(Qt::black);
    TextAt(p, x + 5, y, ScaleTitle(kind));
    y += L + 2;
    // The high-threshold row comes first and the low one under it, each in a fixed colour at the
    // legend's alpha.
    Swatch(p, QRect(x + 10, y, 20, L - 2), QColor(128, 80, 0), legend.alpha);
    Swatch(p, QRect(x + 10, y + L, 20, L - 2), QColor(128, 200, 0), legend.alpha);
    p.setPen(Qt::black);
    TextAt(p, x + 30, y, QString::fromStdString(FormatNumber(" >= %3.0f", legend.thresholdHigh)));
    TextAt(p, x + 30, y + L, QString::fromStdString(FormatNumber(" >= %3.0f", legend.thresholdLow)));
  }
  p.restore();
}

QSize InfoWindowSize(const QString& text) {
  const QFontMetrics m(LegendFont());
  // cw and ch give one character of horizontal and vertical padding on top of the fixed margins.
  const int cw = m.horizontalAdvance('X');
  const int ch = m.height();
  int widest = 0, height = 0;
  for (const QString& line : text.split('\n')) {
    widest = std::max(widest, m.horizontalAdvance(line));
    // With a font height of 13, two lines give a height of 26 + 13 + 25 = 64. The extra 25 covers
    // the 20-pixel top margin and 5-pixel bottom margin that DrawInfoBubble leaves.
    height += ch;  // an empty line counts the height of "X" as well
  }
  return {widest + cw + 20, height + ch + 25};
}

void DrawInfoBubble(QPainter& p, const QRect& r, const QImage& under, const QString& text, bool pointRight,
                    bool pointDown) {
  const QFont font = LegendFont();
  const QFontMetrics m(font);
  const int cw = m.horizontalAdvance('X');
  const int ch = m.height();
  // The body leaves 20 pixels at the top and 10 on each side for the pointer, and t insets the
  // text by half a character each way.
  const QRect b(QPoint(r.left() + 10, r.top() + 20), QPoint(r.right() - 10, r.bottom() - 5));
  const QRect t = b.adjusted(cw / 2, ch / 2, -cw / 2, -ch / 2);
  QPolygon triangle;
  // The pointer runs from the window corner at the mouse to two points 3 and 6 pixels in from the
  // matching body corner.
  if (!pointDown && pointRight)
    triangle << QPoint(r.right(), r.top()) << QPoint(b.right() - 6, b.top() + 3) << QPoint(b.right() - 3, b.top() + 6);
  else if (!pointDown)
    triangle << QPoint(r.left(), r.top()) << QPoint(b.left() + 3, b.top() + 6) << QPoint(b.left() + 6, b.top() + 3);
  else if (pointRight)
    triangle << QPoint(r.right(), r.bottom()) << QPoint(b.right() - 6, b.bottom() - 3)
             << QPoint(b.right() - 3, b.bottom() - 6);
  else
    triangle << QPoint(r.left(), r.bottom()) << QPoint(b.left() + 3, b.bottom() - 6)
             << QPoint(b.left() + 6, b.bottom() - 3);

  // The shadow: the shapes in grey, moved by (5, 5), mixed half and half with what lies beneath.
  QImage plain = under.convertToFormat(QImage::Format_RGB32).scaled(r.size());
  // plain keeps the background as it is, while shaded gets the grey shapes drawn in window
  // coordinates offset by (5, 5).
  QImage shaded = plain.copy();
  {
    QPainter s(&shaded);
    s.translate(-r.left() + 5, -r.top() + 5);
    s.setPen(QColor(128, 128, 128));
    s.setBrush(QColor(128, 128, 128));
    s.drawPolygon(triangle);
    s.drawRoundedRect(b, 5, 5);
  }
  // Each byte becomes half of plain plus half of shaded. Untouched pixels keep their value to
  // within one step, and the shadow comes out as a half-grey tint.
  for (int yy = 0; yy < plain.height(); ++yy) {
    auto* a = reinterpret_cast<uchar*>(plain.scanLine(yy));
    const auto* c = reinterpret_cast<const uchar*>(shaded.constScanLine(yy));
    for (int k = 0; k < plain.bytesPerLine(); ++k) a[k] = uchar(a[k] / 2 + c[k] / 2);
  }
  p.save();
  p.drawImage(r.topLeft(), plain);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  // The white body is drawn over the shadowed background and covers most of the shadow, leaving a
  // grey rim below and to the right.
  p.drawPolygon(triangle);
  p.drawRoundedRect(b, 5, 5);
  p.setFont(font);
  p.drawText(t, Qt::AlignLeft | Qt::AlignTop, text);
  p.restore();
}
