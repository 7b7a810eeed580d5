// The panel's arithmetic, without widgets: what is shown where for a project state.
#include <gtest/gtest.h>

#include "model/ProjectData.h"
#include "views/panel/PanelLayout.h"

namespace {

CTesselData RawProject(int stations, int selected) {
  CTesselData d;
  d.showRawReadings = 1;
  d.baseStations.resize(size_t(stations));
  for (auto& bs : d.baseStations) bs.isSelected = 1;
  d.panel.selectedBsIndex = selected;
  return d;
}

bool Shown(const CPanelLayout& l, int id) { return l.controls.value(id).has_value(); }
QRect At(const CPanelLayout& l, int id) { return l.controls.value(id).value_or(QRect()); }

}  // namespace

TEST(PanelLayout, TheClusteringFormEditsTheTickedHighlightedStationBelowTheTree) {
  CPanelMeasures m;
  const CPanelLayout l = LayOutPanel(RawProject(3, 1), m);
  EXPECT_EQ(l.formStation, 1);
  ASSERT_TRUE(Shown(l, 165));
  // The tree holds the root, the stations and a spare row, and its sideways bar.
  const int treeHeight = 5 * 18 + 5 + m.treeScrollBarHeight;
  EXPECT_EQ(At(l, 165).height(), treeHeight);
  // The name box comes 20 px under the line that closes the tree.
  EXPECT_EQ(At(l, 246).top(), At(l, 165).top() + treeHeight + 20);
  for (int id : {248, 249, 250, 251, 252, 253, 245, 235, 234}) EXPECT_TRUE(Shown(l, id)) << id;
  EXPECT_LT(At(l, 253).bottom(), At(l, 245).top());
  EXPECT_TRUE(l.labels.contains(CPanelLayout::Label{QPoint(10, At(l, 246).top()), "Name:", 0}));

  // An unticked highlight edits nothing: the boxes go, the buttons stay.
  CTesselData unticked = RawProject(3, 1);
  unticked.baseStations[1].isSelected = 0;
  const CPanelLayout u = LayOutPanel(unticked, m);
  EXPECT_EQ(u.formStation, -1);
  for (int id : {246, 248, 253}) EXPECT_FALSE(Shown(u, id)) << id;
  for (int id : {245, 235, 234}) EXPECT_TRUE(Shown(u, id)) << id;
  EXPECT_EQ(EditedStation(unticked), -1);
}

TEST(PanelLayout, AWiderPanelGivesItsRoomToTheRightEdgeOnly) {
  CPanelMeasures narrow, wide;
  wide.width = narrow.width + 40;
  const CTesselData d = RawProject(2, 0);
  const CPanelLayout a = LayOutPanel(d, narrow), b = LayOutPanel(d, wide);
  EXPECT_EQ(At(b, 165).width(), At(a, 165).width() + 40);  // the tree
  EXPECT_EQ(At(b, 246).width(), At(a, 246).width() + 40);  // a box at the right edge
  EXPECT_EQ(At(b, 245), At(a, 245));                       // the Input button keeps its place
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (int i = 0; i < a.lines.size(); ++i) {
    EXPECT_EQ(b.lines[i].x1(), a.lines[i].x1() >= 209 ? a.lines[i].x1() + 40 : a.lines[i].x1());
  }
}

TEST(PanelLayout, TheScrollStateFollowsThePassBefore) {
  CTesselData d = RawProject(5, 0);
  CPanelMeasures m;
  m.height = 300;
  const CPanelLayout first = LayOutPanel(d, m);
  EXPECT_FALSE(first.scrollBarShown);  // nothing measured yet
  ASSERT_GT(first.contentHeight, m.height);
  m.contentHeightBefore = first.contentHeight;
  m.scrollOffset = -(first.contentHeight - m.height) * 2;  // beyond the end: held at the end
  const CPanelLayout second = LayOutPanel(d, m);
  EXPECT_TRUE(second.scrollBarShown);
  EXPECT_EQ(second.scrollPos, 1000);
  EXPECT_EQ(second.scrollOffset, -(first.contentHeight - m.height));
  EXPECT_EQ(At(second, 165).top(), At(first, 165).top() + second.scrollOffset);
  // Content that fits exactly needs no bar.
  m.contentHeightBefore = m.height;
  EXPECT_FALSE(LayOutPanel(d, m).scrollBarShown);
  EXPECT_EQ(LayOutPanel(d, m).scrollOffset, 0);
}

TEST(PanelLayout, WithTheTableShownNothingButTheBackground) {
  CTesselData d = RawProject(2, 0);
  d.resultsValid = 1;
  d.coverageReady = 1;
  d.panel.channelSectionExpanded = 1;
  d.panel.viewOptionsExpanded = 1;
  const CPanelLayout graph = LayOutPanel(d, {});
  EXPECT_TRUE(Shown(graph, 140));  // the contour control of a processed project
  EXPECT_EQ(graph.contourCaption, "Draw Signal Power Contour (dBm)");
  d.activeViewKind = 1;
  const CPanelLayout table = LayOutPanel(d, {});
  EXPECT_TRUE(table.hideEveryControl);
  EXPECT_TRUE(table.labels.isEmpty());
  EXPECT_TRUE(table.lines.isEmpty());
  EXPECT_TRUE(table.fills.isEmpty());
  EXPECT_EQ(table.formStation, -1);
}
