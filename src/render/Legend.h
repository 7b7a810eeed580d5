// The legend box and the information bubble of the graph, drawn into any painter
// (their windows, the graph snapshot).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <vector>

#include "model/Records.h"

class CTesselDoc;

// What the legend shows: its copy of the document's state, refreshed before every paint.
struct CLegendData {
  std::vector<COLORREF> pathColours;
  std::vector<CDataFile> files;
  std::array<COLORREF, 10> levelColours{};  // highest level first, 0x00RRGGBB
  int alpha = 0;                            // of the colour swatches
  bool showPath = false;
  bool showScale = false;
  bool showThreshold = false;
  int scaleKind = 0;  // 0 power, 1 SNR, 2 number of stations, 3 points, 4 reliability, 5 dB range
  double scaleMax = 0;
  double scaleMin = 0;
  // The two levels the threshold rows name (the contour levels while the threshold
  // areas are shown, else the scale's range).
  double thresholdHigh = 0;
  double thresholdLow = 0;
};

// The 8-point legend and information font.
QFont LegendFont();

CLegendData UpdateLegend(const CTesselDoc& doc);
QSize GetLegendSize(const CLegendData& legend);
// The text beside colour swatch i (0 at the top) of the scale section.
QString LegendScaleLabel(const CLegendData& legend, int i);
void DrawLegend(QPainter& painter, const CLegendData& legend, const QRect& rect);

// The information window's size for a text (lines separated by line feeds).
QSize InfoWindowSize(const QString& text);
// Paints the information bubble over `under` (what lies beneath the window, window-sized)
// into the painter's rectangle rect; the pointer marks the corner at the mouse.
void DrawInfoBubble(QPainter& painter, const QRect& rect, const QImage& under, const QString& text, bool pointRight,
                    bool pointDown);
