// Where the control panel shows what: worked out from the project and a few measures of
// the panel's fonts and controls. A pure function, so the arithmetic is tested without
// widgets; the panel only applies the result.
#pragma once

#include <QColor>
#include <QHash>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>

struct CTesselData;

// The station the clustering form and the selected-channel boxes show: the highlighted
// station while it is ticked, else none (-1).
int EditedStation(const CTesselData& d);

struct CPanelMeasures {
  int width = 237;   // the panel's size
  int height = 600;
  int lineHeight = 15;      // the panel font's line height
  int fiveCharsWidth = 40;  // "XXXXX" in the panel font
  int treeRowHeight = 18;
  int treeScrollBarHeight = 16;
  // The label font's width of the coordinate boxes' labels.
  int yLabelWidth = 30;  // "Y(ft):" or "Lat:"
  int xLabelWidth = 30;  // "X(ft):" or "Lon:"
  QSize resolutionControl = QSize(96, 32);
  QColor menuColour = QColor(240, 240, 240);
  // The layout of the pass before: the scroll state follows its content height.
  int contentHeightBefore = 0;
  int scrollOffset = 0;
  int scrollPos = 0;
};

struct CPanelLayout {
  struct Label {
    QPoint at;
    QString text;
    int font = 0;  // 0 label font, 1 title font
    bool operator==(const Label&) const = default;
  };
  // Every control the pass decides on: its place when shown, nullopt when hidden.
  // Controls the pass does not name keep what they had.
  QHash<int, std::optional<QRect>> controls;
  bool hideEveryControl = false;  // the table is shown: nothing but the background
  QVector<Label> labels;
  QVector<QLine> lines;
  QVector<QPair<QRect, QColor>> fills;
  QColor background;
  bool scrollBarShown = false;
  int scrollPos = 0;  // 0..1000
  int scrollOffset = 0;
  int contentHeight = 0;
  int formStation = -1;     // the station the clustering form shows; -1 none
  QString contourCaption;   // the contour range control's title
};

// The width the panel is drawn for; a wider panel gives the room to the tree and the
// boxes at its right edge.
constexpr int kPanelDesignWidth = 237;

CPanelLayout LayOutPanel(const CTesselData& d, const CPanelMeasures& m);
