// The pieces every plot of the program is drawn from: fonts sized to the picture, the
// plotting area, titles, axes and legends. The station plots and the calibration plots
// share them, so the two look alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

#include "render/StationPlots.h"

namespace plotparts {

// A station's colour in its plots.
QColor PlotColour(const CTesselData& doc, int station);

// The share of the target's height one line of text takes, and its bounds in pixels.
inline constexpr double kTextShare = 1.0 / 38;
inline constexpr double kMinTextPx = 10;
inline constexpr double kMaxTextPx = 15;
// Points nearer than this many decades below the farthest one are pinned to the axis.
inline constexpr double kMaxDecades = 4;
inline constexpr double kMinDecades = 0.3;
inline constexpr double kMinDotSpacingPx = 4;

inline const QColor kGridColour(226, 226, 226);
inline const QColor kFrameColour(90, 90, 90);
inline const QColor kTextColour(30, 30, 30);
inline const QColor kOutsideFitSetColour(150, 150, 150);
inline const QColor kPredictionColour(40, 40, 40);

enum class Mark { Line, Dashed, Band, FilledDot, HollowDot };

struct CFonts {
  QFont text;
  QFont title;
  double line = 0;  // height of one text line
};

struct CLegendEntry {
  Mark mark;
  QColor colour;
  QString text;
};

bool AxesUsable(const CPlotAxes& a);
CFonts MakeFonts(const QPainter& painter, const QRectF& target);
QRectF PlotArea(const QRectF& target);
void DrawTitles(QPainter& p, const QRectF& target, const CFonts& fonts, const std::string& title,
                const std::string& caption);
void DrawLinearAxis(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const QString& title);
void DrawLogAxis(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const QString& title);
void DrawLegend(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const std::vector<CLegendEntry>& entries);
void DistanceRange(CPlotAxes& a, double nearest, double far);
void LevelRange(CPlotAxes& a, double lowLevel, double highLevel);
void DrawLevelAxis(QPainter& p, const CPlotAxes& a, const CFonts& fonts, const QRectF& target,
                   const QString& title = "Level (dBm)");

}  // namespace plotparts
