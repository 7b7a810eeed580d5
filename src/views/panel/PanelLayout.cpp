/*
 * Computes where the control panel's controls, labels, separator lines and fills go for one
 * project state, without touching any widget. LayOutPanel builds a CLayoutPass and runs it once.
 * Run first settles the table and results modes, the edited station, the tree height and the
 * scroll state, which comes from the previous pass's content height. It then calls the section
 * builders in panel order; each takes the running y and returns the y below its own parts.
 * Controls are recorded by id as a rectangle or as hidden, and x positions past the design's right
 * frame shift by the extra width. When the table view is active, the drawn parts are dropped and
 * every control is flagged hidden.
 */
#include "views/panel/PanelLayout.h"

#include <algorithm>

#include "model/ProjectData.h"

// Gives the highlighted index only when it is in range and that station is ticked. For example,
// selectedBsIndex 2 with three stations whose third is unticked gives -1, and so does a negative
// or past-the-end index.
int EditedStation(const CTesselData& d) {
  const int s = d.panel.selectedBsIndex;
  const bool ticked = s >= 0 && size_t(s) < d.baseStations.size() && d.baseStations[size_t(s)].isSelected;
  return ticked ? s : -1;
}

namespace {

// Builds one pass; the positions follow each other down the panel, so the steps keep the
// order in which the panel shows its parts.
class CLayoutPass {
 public:
  // grow_ is clamped at zero, so a panel narrower than its design never pulls controls left; width
  // 300 gives grow_ 63.
  CLayoutPass(const CTesselData& d, const CPanelMeasures& m) : d_(d), m_(m), grow_(std::max(0, m.width - kPanelDesignWidth)) {}

  CPanelLayout Run();

 private:
  // QHash assignment overwrites any earlier entry for the id, so when one pass places or hides the
  // same control twice, the last decision wins.
  void Place(int id, const QRect& r) { out_.controls[id] = Stretched(id, r); }
  void Hide(int id) { out_.controls[id] = std::nullopt; }
  void Hide(std::initializer_list<int> ids) {
    for (int id : ids) Hide(id);
  }
  void AddLabel(int x, int y, const QString& text, int font = 0) { out_.labels.push_back({QPoint(x, y), text, font}); }
  // Both x ends go through Widened and y stays. With grow_ 63, a line from 10 to 215 runs from 10
  // to 278.
  void AddLine(int x1, int y1, int x2, int y2) { out_.lines.push_back(QLine(Widened(x1), y1, Widened(x2), y2)); }
  // The frames' right edges move with a panel dragged wider than its design.
  int Widened(int x) const { return x >= 209 ? x + grow_ : x; }
  // Only listed ids whose right edge already reaches 190 widen, and their left edge stays put. A
  // rect at x 6 with width 208 has right() 213 and widens by grow_; a listed rect at x 100 with
  // width 50 (right 149) keeps its size.
  QRect Stretched(int id, QRect r) const {
    static const QVector<int> stretching = {165, 114, 115, 124, 125, 148, 151, 156, 246, 248, 249, 250, 251, 252, 253};
    if (grow_ > 0 && stretching.contains(id) && r.right() >= 190) r.setRight(r.right() + grow_);
    return r;
  }

  void ScrollBar();
  int ViewOptions(int y);
  int ClusteringForm(int y);
  int ChannelSection(int y);
  int Reliability(int y);

  // Both are references, so the pass must not outlive its arguments; LayOutPanel creates and runs
  // it within one expression.
  const CTesselData& d_;
  const CPanelMeasures& m_;
  const int grow_;
  CPanelLayout out_;
  // While the table is shown the panel shows the project without results, its sections
  // closed; the document's own flags stay as they are.
  bool tableShown_ = false;
  // Set by Run before any section runs; the sections read them rather than the document.
  bool resultsShown_ = false;
  int selected_ = -1;
  int treeHeight_ = 0;
  // Column where the second coordinate box of the selected-channel rows starts: 110 with the
  // scroll bar shown, 109 without. Run sets it right after ScrollBar.
  int half_ = 109;
  static constexpr int kInner = 220;
  static constexpr int kButton = 32;  // the square check buttons
};

CPanelLayout CLayoutPass::Run() {
  // Any nonzero view kind counts as the table being shown.
  tableShown_ = d_.activeViewKind != 0;
  resultsShown_ = d_.resultsValid && !tableShown_;
  selected_ = EditedStation(d_);
  // The count stops at five, so the tree's box does not grow past five stations.
  const int n = std::min(int(d_.baseStations.size()), 5);
  // Room for the root, n stations and a spare row, and for the tree's sideways bar.
  const int treeRow = std::max(m_.lineHeight, std::max(18, m_.treeRowHeight));
  // With 3 stations, lineHeight 15, treeRowHeight 18 and a 16-pixel bar: 5 rows × 18 + 5 + 16 =
  // 111.
  treeHeight_ = (n + 2) * treeRow + 5 + m_.treeScrollBarHeight;

  // ScrollBar has to run first: half_ depends on the bar, and every section starts from
  // scrollOffset.
  ScrollBar();
  half_ = out_.scrollBarShown ? 110 : 109;

  if (!resultsShown_) {
    out_.background = m_.menuColour;
    // The white backdrop for the raw-readings sections covers the tree plus the form: 307 pixels
    // more with a station being edited, 127 without. Run widens its right edge at the end.
    if (d_.showRawReadings && d_.activeViewKind == 0)
      out_.fills.push_back(
          {QRect(5, 5 + out_.scrollOffset, 210, treeHeight_ - 5 + (selected_ >= 0 ? 307 : 127)), Qt::white});
  } else {
    out_.background = Qt::white;
  }

  // The offset is zero or negative, so the content starts above the top when the panel is
  // scrolled.
  int y = out_.scrollOffset;
  y = ViewOptions(y);
  if (resultsShown_)
    Place(171, QRect(5, y, 210, 20));
  else
    Hide(171);
  y = ClusteringForm(y);
  y = ChannelSection(y);
  y = Reliability(y);
  if (!d_.showRawReadings) y += 30;
  // Measured from the offset, so scrolling does not change it. Offset -100 and a final y of 500
  // give 620. The next pass reads it back as contentHeightBefore.
  out_.contentHeight = y - out_.scrollOffset + 20;
  // Fills are plain rectangles that skip AddLine, so their right edges are widened here instead; a
  // fill whose right() is 209 or more moves with the frames.
  for (auto& fill : out_.fills) fill.first.setRight(Widened(fill.first.right()));

  // The full layout is still computed first, so the controls map, the scroll state and
  // contentHeight stay filled in; only the drawn parts are discarded.
  if (tableShown_) {
    out_.hideEveryControl = true;
    out_.labels.clear();
    out_.lines.clear();
    out_.fills.clear();
  }
  return out_;
}

// A content that fits exactly has no overflow to divide by: no bar.
void CLayoutPass::ScrollBar() {
  // The overflow uses the previous pass's content height, so the bar follows the layout one pass
  // behind.
  const int overflow = m_.contentHeightBefore - m_.height;
  out_.scrollPos = m_.scrollPos;
  out_.scrollOffset = m_.scrollOffset;
  if (overflow <= 0) {
    out_.scrollBarShown = false;
    out_.scrollOffset = 0;
    return;
  }
  out_.scrollBarShown = true;
  // Maps the offset onto 0..1000; offset -150 with overflow 300 gives 500. The product is taken in
  // 64 bits so it cannot overflow int.
  out_.scrollPos = int(qint64(out_.scrollOffset) * -1000 / overflow);
  // When the content has shrunk below the old offset, the position is clamped to the bottom.
  // Overflow 200 with offset -300 gives 1500, which becomes 1000 with offset -200.
  if (out_.scrollPos > 1000) {
    out_.scrollPos = 1000;
    out_.scrollOffset = -overflow;
  }
}

int CLayoutPass::ViewOptions(int y) {
  const bool open = d_.panel.viewOptionsExpanded && !tableShown_;
  constexpr int w = kButton;
  constexpr int h = kButton;
  // With results shown, the header row takes 20 pixels above the section and gap adds 20 below it.
  int gap = 0;
  if (resultsShown_) {
    Place(247, QRect(5, y, 210, 20));
    y += 20;
    gap = 20;
  } else {
    Hide(247);
  }
  if (open) {
    AddLabel(15, y, "Transparency");
    Place(136, QRect(10, y + 16, kInner - 20, m_.lineHeight + 12));
    AddLine(10, y, 10, y + 134);
    AddLine(210, y, 210, y + 134);
    for (int dy : {50, 92, 134}) AddLine(10, y + dy, 210, y + dy);
    // The button rows sit 5 pixels higher. Starting at y 0 with the default 32-pixel resolution
    // control, the first row lands at 55, the second at 97, and the section returns 129.
    y -= 5;
    int x = 25;
    for (int id : {132, 218, 229, 134, 221}) {
      Place(id, QRect(x, y + 60, w, h));
      x += w + 1;
    }
    y += h + 10;
    Place(142, QRect(25, y + 60, w, h));
    Place(143, QRect(25 + w + 1, y + 60, w, h));
    Place(186, QRect(QPoint(25 + 2 * (w + 1), y + 60), m_.resolutionControl));
    y += m_.resolutionControl.height() + 60;
  } else {
    Hide({-136, 136, 132, 218, 186});
  }
  y += gap;
  // The shared check buttons are hidden only when neither this section nor the clustering form
  // will place them; with raw readings on, ClusteringForm places them later and that placement
  // wins.
  if (!d_.showRawReadings && !open) Hide({221, 229, 134, 142, 143});
  return y;
}

int CLayoutPass::ClusteringForm(int y) {
  constexpr int w = kButton;
  constexpr int h = kButton;
  // The tree is hidden here only when the channel section will not place it either.
  if (!d_.showRawReadings || tableShown_) {
    Hide({234, 235, 245, 246, 248, 249, 250, 251, 252, 253});
    if (!(d_.panel.channelSectionExpanded && !tableShown_)) Hide(165);
    return y;
  }
  // Top of the form's side frame lines drawn at the end.
  const int formTop = y + 5;
  out_.formStation = selected_;
  AddLabel(50, y + 10, "Clustering Points", 1);
  AddLine(5, y + 5, 215, y + 5);
  AddLine(5, y + 30, 215, y + 30);
  y += 35;
  Place(165, QRect(6, y, kInner - 12, treeHeight_));
  y += treeHeight_;
  AddLine(5, y + 5, 215, y + 5);
  // Seven rows 20 pixels apart for the edited station; y ends 160 below the tree line.
  if (selected_ >= 0) {
    y += 20;
    // Above 0.5 metres per unit the labels say metres, otherwise feet.
    const bool metres = d_.metresPerUnit > 0.5;
    AddLabel(10, y, "Name:");
    Place(246, QRect(100, y, 100, 18));
    AddLabel(10, y + 20, "Trans. Power (dBm):");
    Place(248, QRect(150, y + 20, 50, 18));
    AddLabel(10, y + 40, "Antenna Gain:");
    Place(249, QRect(150, y + 40, 50, 18));
    AddLabel(10, y + 60, metres ? "Antenna Height (m):" : "Antenna Height (Ft):");
    Place(250, QRect(150, y + 60, 50, 18));
    AddLabel(10, y + 80, "Antenna Direction (Deg.):");
    Place(251, QRect(150, y + 80, 50, 18));
    if (d_.planarPositions) {
      AddLabel(10, y + 100, metres ? "Antenna Position (in Meter)" : "Antenna Position (in Feet)");
      AddLabel(60, y + 120, "Y:");
      AddLabel(60, y + 140, "X:");
    } else {
      AddLabel(10, y + 100, "Antenna Position (Decimal Degree)");
      AddLabel(10, y + 120, "Latitude:");
      AddLabel(10, y + 140, "Longitude:");
    }
    Place(252, QRect(120, y + 120, 80, 18));
    Place(253, QRect(120, y + 140, 80, 18));
    y += 140;
    AddLine(5, y + 30, 215, y + 30);
  } else {
    Hide({246, 248, 249, 250, 251, 252, 253});
    // Without a station, y steps back 20 so that the button row at y + 42 sits just under the
    // tree's closing line.
    y -= 20;
  }
  int x = 25;
  // The same five ids ViewOptions may have placed; these placements replace those.
  for (int id : {229, 134, 221, 142, 143}) {
    Place(id, QRect(x, y + 42, w, h));
    x += w + 1;
  }
  y += h + 10;
  AddLine(5, y + 37, 215, y + 37);
  Place(245, QRect(10, y + 42, 60, 20));
  Place(235, QRect(80, y + 42, 60, 20));
  Place(234, QRect(150, y + 42, 60, 20));
  y += 42;
  AddLine(5, y + 27, 215, y + 27);
  AddLine(5, formTop, 5, y + 27);
  AddLine(215, formTop, 215, y + 27);
  return y;
}

// When closed, it hides its controls, keeps the default caption and adds only 10 pixels.
int CLayoutPass::ChannelSection(int y) {
  constexpr int w = kButton;
  constexpr int h = kButton;
  const int H = m_.lineHeight;
  if (!(d_.panel.channelSectionExpanded && !tableShown_)) {
    Hide({216, 215, 262, 263, 264, 265, 266, 114, 115, 124, 125, 168, 189, 190, 141, 183, 140});
    out_.contourCaption = "Show Contour";
    return y + 10;
  }
  const int top = y + 20;
  y += 18;
  Place(216, QRect(10, top, 200, 16));
  Place(215, QRect(10, y + 18, 200, 32));
  AddLine(10, y + 51, 209, y + 51);
  // The grey fill behind the button strip; Run widens it with the other fills.
  out_.fills.push_back({QRect(QPoint(10, y + 52), QPoint(210, y + 84)), m_.menuColour});
  Place(262, QRect(12, y + 52, w, h));
  int x = 10 + w + 3;
  for (int id : {266, 263, 264, 265}) {
    Place(id, QRect(x, y + 52, 32, 32));
    x += w + 1;
  }
  y += H + 70;
  AddLine(10, y - 1, 209, y - 1);
  // When both this and the clustering form run, this later placement of the tree wins.
  Place(165, QRect(10, y, 200, treeHeight_));
  y += treeHeight_;
  if (selected_ >= 0) {
    const bool metres = d_.metresPerUnit > 0.5;
    const int half = half_;
    AddLabel(12, y + 20, "BS Location of Selected Channel");
    if (d_.planarPositions) {
      AddLabel(12, y + 40, metres ? "Y(m):" : "Y(ft):");
      AddLabel(half + 2, y + 40, metres ? "X(m):" : "X(ft):");
    } else {
      AddLabel(12, y + 40, "Lat:");
      AddLabel(half + 2, y + 40, "Lon:");
    }
    AddLabel(12, y + 60, "Path Loss Exponent:");
    AddLabel(12, y + 80, "Shadowing Std. in dB:");
    // The coordinate boxes start after their labels as the label font draws them.
    const int firstX = std::max(m_.fiveCharsWidth - 9, 12 + m_.yLabelWidth + 2);
    const int secondX = std::max(half + m_.fiveCharsWidth - 13, half + 2 + m_.xLabelWidth + 2);
    Place(114, QRect(firstX, y + 40, half - firstX - 2, H));
    Place(115, QRect(secondX, y + 40, kInner - 12 - secondX, H));
    Place(124, QRect(kInner - 60, y + 60, 47, H));
    Place(125, QRect(kInner - 60, y + 80, 47, H));
    AddLine(10, y + 58, 209, y + 58);
    AddLine(10, y + 98, 209, y + 98);
    y += 50;
  } else {
    Hide({114, 115, 124, 125});
    AddLine(10, y + 1, 209, y + 1);
    // Without a station, y steps back 30 so the resolution controls follow the tree's closing
    // line.
    y -= 30;
  }
  Place(168, QRect(QPoint(10, y + 60), m_.resolutionControl));
  Place(189, QRect(QPoint(110, y + 60), m_.resolutionControl));
  AddLine(10, y + 102, 209, y + 102);
  y += m_.resolutionControl.height() + 20;
  Place(190, QRect(20, y + 60, 100, 20));
  y += 80;
  // Contour controls appear only once coverage is ready. GPS data adds two check buttons beside
  // the caption; other data hides them.
  if (d_.coverageReady && !tableShown_) {
    if (d_.dataKind == kDataGps) {
      Place(141, QRect(130, y - 26, w, h));
      Place(183, QRect(165, y - 26, w, h));
    } else {
      Hide({141, 183});
    }
    y += h - 20;
    Place(140, QRect(10, y + 20, kInner - 20, H + 12));
    // The caption is stored as well as drawn; a closed section resets it to "Show Contour".
    out_.contourCaption = d_.coverageKind == kCoverageSnr       ? "Draw SNR Contour (dB)"
                          : d_.coverageKind == kCoverageOverlap ? "Draw Contour for Overlay BSs"
                                                                : "Draw Signal Power Contour (dBm)";
    AddLabel(10, y, out_.contourCaption);
    y += 50;
  } else {
    Hide({141, 183, 140});
  }
  y += 10;
  AddLine(9, top, 9, y);
  AddLine(211, top, 211, y);
  AddLine(10, y, 209, y);
  return y;
}

int CLayoutPass::Reliability(int y) {
  y += 30;
  // The header appears only when results are shown without raw readings; the body also needs the
  // section open.
  if (d_.showRawReadings || !resultsShown_)
    Hide(101);
  else
    Place(101, QRect(5, y, 210, 20));
  const bool open = d_.panel.reliabilityExpanded && !tableShown_;
  if (!open || d_.showRawReadings || !resultsShown_) {
    Hide({173, 174, 148, 153, 156, 149, 150, 151});
    return y;
  }
  const int H = m_.lineHeight;
  // 220 / 3 gives 73: the three columns are about 73 pixels wide.
  const int third = kInner / 3;
  const int top = y + 20;
  Place(173, QRect(10, y + 20, 200, 20));
  Place(174, QRect(10, y + 40, 200, 18));
  AddLine(10, y + 60, 209, y + 60);
  y += 40;
  AddLabel(12, y + 25, "Power Threshold in dBm:");
  Place(148, QRect(kInner - 62, y + 25, 50, H));
  AddLine(10, y + 43, 209, y + 43);
  AddLabel(12, y + 45, d_.metresPerUnit < 0.5 ? "Radius (feet)" : "Radius (meter)");
  AddLabel(kInner - 85, y + 45, "Bn. Reliability");
  Place(153, QRect(11, y + 65, third - 11, 20));
  Place(156, QRect(kInner - third - 2, y + 65, third - 11, 20));
  Place(149, QRect(third + 2, y + 60, third - 5, 15));
  Place(150, QRect(third + 2, y + 75, third - 5, 15));
  AddLine(10, y + 93, 209, y + 93);
  AddLabel(12, y + 95, "Cell Reliability:");
  Place(151, QRect(kInner - 67, y + 95, 55, H));
  AddLine(10, y + 113, 209, y + 113);
  AddLine(9, top, 9, y + 113);
  AddLine(210, top, 210, y + 113);
  // The extra 115 covers the body's rows and its closing line.
  return y + 115;
}

}  // namespace

// The pass is a temporary, so its references to d and m stay valid for the whole call.
CPanelLayout LayOutPanel(const CTesselData& d, const CPanelMeasures& m) { return CLayoutPass(d, m).Run(); }
