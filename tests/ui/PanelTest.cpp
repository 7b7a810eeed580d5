// The control panel over a real document: layout, scrolling, the tree and the
// clustering form.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>
#include <cmath>

#include "document/TesselDoc.h"
#include "document/EditHistory.h"
#include "support/CommaLocale.h"
#include "support/ScriptedUi.h"
#include "support/SurveyFixtures.h"
#include "views/panel/ApTreeCtrl.h"
#include "views/panel/ControlView.h"

namespace {

// Scripted answers, with the document's panel calls going to the real panel.
class PanelUi : public CScriptedUi {
 public:
  CControlView* panel = nullptr;
  IControlPanel& ControlPanel() override { return panel ? *panel : CScriptedUi::ControlPanel(); }
};

struct PanelFixture {
  PanelUi ui;
  CTesselDoc doc{ui};
  CControlView view{doc};
  PanelFixture() {
    ui.panel = &view;
    doc.planarPositions = 1;
    view.resize(237, 900);
    view.show();
  }
  // A station whose readings lie 20 m apart on a zigzag.
  int AddStation(double frequencyMHz, int n, COLORREF colour) {
    CKnownStation s;
    s.frequencyMHz = frequencyMHz, s.n = n;
    s.level = [](int k) { return -60.0 - k; };
    s.colour = colour;
    s.channelFrequency = true;
    return AddKnownStation(doc, s);
  }
  QStringList TreeLabels() const {
    QStringList labels;
    for (QTreeWidgetItemIterator it(&view.Tree()); *it; ++it) labels << (*it)->text(0);
    return labels;
  }
  QLineEdit* Box(int id) const { return view.ControlAs<QLineEdit>(id); }
};

QRgb IconCentre(const QPixmap& icon) { return icon.toImage().pixel(8, 8); }

}  // namespace

TEST(ControlPanel, WithoutAProjectItIsAPlainArea) {
  PanelFixture f;
  f.view.RefreshFromDocument();
  EXPECT_TRUE(f.view.PaintedLabels().isEmpty());
  for (int id : {247, 171, 101, 165, 215, 190, 245, 234})
    EXPECT_FALSE(f.view.Control(id)->isVisible()) << id;
  EXPECT_FALSE(f.view.ScrollBarShown());
}

TEST(ControlPanel, TheTreeFollowsASplitAndAMerge) {
  PanelFixture f;
  f.doc.showRawReadings = 1;
  f.AddStation(900, 10, 0x0000FF);
  f.AddStation(1800, 4, 0x00FF00);
  f.doc.baseStations[0].name = "RV1";
  f.doc.baseStations[0].channelNumber = 6;
  f.view.RebuildTreeIcons();
  f.view.RebuildTree();
  EXPECT_EQ(f.TreeLabels(), (QStringList{"Survey Channels", "900.0000 MHz, RV1, CH: 6", "1800.0000 MHz, , CH: 0"}));
  EXPECT_TRUE(f.view.Tree().isVisible());

  f.ui.names.push_back(std::string("middle"));
  ASSERT_TRUE(f.doc.SplitStationByRectangle(0, 20, 0, 40, 60));
  const QStringList afterSplit = f.TreeLabels();
  ASSERT_EQ(afterSplit.size(), 1 + int(f.doc.baseStations.size()));
  EXPECT_EQ(f.doc.baseStations.size(), 3u);
  EXPECT_EQ(afterSplit.filter("middle").size(), 1);
  // One icon per station after the white root and the dot, each in its station's colour.
  ASSERT_EQ(f.view.TreeIcons().size(), 2 + int(f.doc.baseStations.size()));
  for (size_t s = 0; s < f.doc.baseStations.size(); ++s) {
    const COLORREF c = f.doc.baseStations[s].colour;
    EXPECT_EQ(IconCentre(f.view.TreeIcons()[int(s) + 2]), qRgb(RedOf(c), GreenOf(c), BlueOf(c))) << s;
  }

  // Merge the two 900 MHz stations.
  int selected = 0;
  for (auto& bs : f.doc.baseStations)
    if (bs.frequencyMHz == 900) bs.isSelected = 1, ++selected;
  ASSERT_EQ(selected, 2);
  f.ui.names.push_back(std::string("Tower"));
  f.doc.MergeStations();
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  const QStringList afterMerge = f.TreeLabels();
  EXPECT_EQ(afterMerge.size(), 3);
  EXPECT_EQ(afterMerge.filter("Tower").size(), 1);
  EXPECT_EQ(afterMerge.filter("middle").size(), 0);
  EXPECT_EQ(f.view.TreeIcons().size(), 4);
  // Ticks follow the stations' selection, the root's too.
  QTreeWidgetItem* root = f.view.Tree().topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) {
    const int s = root->child(i)->data(0, Qt::UserRole).toInt();
    EXPECT_EQ(root->child(i)->checkState(0) == Qt::Checked, bool(f.doc.baseStations[size_t(s)].isSelected));
  }
  EXPECT_EQ(root->checkState(0), Qt::Checked);
}

TEST(ControlPanel, AContentThatFitsExactlyHasNoScrollBar) {
  PanelFixture f;
  f.doc.resultsValid = 1;
  f.doc.panel.channelSectionExpanded = 1;
  f.doc.panel.viewOptionsExpanded = 1;
  f.AddStation(900, 4, 0xFF);
  f.view.resize(237, 300);
  f.view.RefreshFromDocument();
  const int content = f.view.ContentHeight();
  ASSERT_GT(content, 300);
  EXPECT_TRUE(f.view.ScrollBarShown());

  // Exactly fitting: no overflow to divide by, no bar, content at the top.
  f.view.resize(237, content);
  f.view.RefreshFromDocument();
  EXPECT_FALSE(f.view.ScrollBarShown());
  EXPECT_EQ(f.view.ScrollOffset(), 0);
  f.view.Scroll(1);
  f.view.Scroll(3);
  EXPECT_EQ(f.view.ScrollOffset(), 0);

  // Scrolled to the bottom, then the content shrinks: clamped to the new bottom.
  f.view.resize(237, content - 100);
  f.view.RefreshFromDocument();
  f.view.Scroll(3);
  EXPECT_EQ(f.view.ScrollPos(), 1000);
  EXPECT_EQ(f.view.ScrollOffset(), -100);
  f.doc.panel.viewOptionsExpanded = 0;
  f.view.RefreshFromDocument();
  EXPECT_FALSE(f.view.ScrollBarShown());
  EXPECT_EQ(f.view.ScrollOffset(), 0);
  EXPECT_TRUE(f.view.Control(171)->isVisible());
  EXPECT_EQ(f.view.Control(171)->y(), f.view.Control(247)->y() + 40);
}

TEST(ControlPanel, TheFormKeepsTypedTextUntilTheShownStationChanges) {
  PanelFixture f;
  f.doc.showRawReadings = 1;
  f.AddStation(900, 4, 0xFF);
  f.AddStation(1800, 4, 0xFF00);
  f.doc.apFiles[0].power = "40";
  f.doc.apFiles[1].power = "33";
  f.doc.baseStations[0].isSelected = 1;
  f.doc.panel.selectedBsIndex = 0;
  f.view.RebuildTree();
  EXPECT_EQ(f.Box(248)->text(), "40");
  EXPECT_TRUE(f.view.PaintedLabels().contains("Antenna Height (Ft):"));

  f.Box(248)->clear();
  QTest::keyClicks(f.Box(248), "43");
  f.Box(246)->setText("Roof");
  for (int i = 0; i < 3; ++i) {
    f.view.RefreshFromDocument();
    f.view.repaint();
  }
  EXPECT_EQ(f.Box(248)->text(), "43");
  EXPECT_EQ(f.Box(246)->text(), "Roof");

  // Another station: the boxes show its values.
  f.doc.baseStations[0].isSelected = 0;
  f.doc.baseStations[1].isSelected = 1;
  f.doc.panel.selectedBsIndex = 1;
  f.view.RefreshFromDocument();
  EXPECT_EQ(f.Box(248)->text(), "33");
  EXPECT_EQ(f.Box(246)->text(), "");
}

TEST(ControlPanel, InputKeepsAnUneditedHeightThroughUnitToggles) {
  PanelFixture f;
  f.doc.showRawReadings = 1;
  f.AddStation(900, 4, 0xFF);
  f.doc.apFiles[0].height = "10";
  f.doc.baseStations[0].isSelected = 1;
  f.doc.panel.selectedBsIndex = 0;
  f.view.RefreshFromDocument();
  EXPECT_EQ(f.Box(250)->text(), "10");

  f.doc.ApplyMetric(1);
  f.view.RefreshFromDocument();
  EXPECT_EQ(f.Box(250)->text(), " 3.05");
  EXPECT_TRUE(f.view.PaintedLabels().contains("Antenna Height (m):"));
  f.view.OnCommand(245);  // "Input" without touching the box
  f.doc.ApplyMetric(0);
  f.view.RefreshFromDocument();
  EXPECT_EQ(f.doc.apFiles[0].height, "10");
  EXPECT_EQ(f.Box(250)->text(), "10");

  // What the user types is what is stored.
  f.Box(250)->clear();
  QTest::keyClicks(f.Box(250), "12.5");
  f.view.OnCommand(245);
  EXPECT_EQ(f.doc.apFiles[0].height, "12.5");
}

TEST(ControlPanel, LabelsFollowTheUnitOnTheNextPass) {
  PanelFixture f;
  f.doc.resultsValid = 1;
  f.doc.metresPerUnit = 1.0;
  f.doc.panel.reliabilityExpanded = 1;
  f.doc.panel.channelSectionExpanded = 1;
  f.AddStation(900, 4, 0xFF);
  f.doc.baseStations[0].isSelected = 1;
  f.doc.panel.selectedBsIndex = 0;
  f.view.RefreshFromDocument();
  EXPECT_TRUE(f.view.PaintedLabels().contains("Radius (meter)"));
  EXPECT_TRUE(f.view.PaintedLabels().contains("Y(m):"));
  // 4 averaged points and no location: the detail boxes say N/A.
  EXPECT_EQ(f.Box(114)->text(), "N/A");
  f.doc.metresPerUnit = 0.3048;
  f.view.RefreshFromDocument();
  EXPECT_TRUE(f.view.PaintedLabels().contains("Radius (feet)"));
  EXPECT_TRUE(f.view.PaintedLabels().contains("Y(ft):"));
}

// A click on a ticked station's name makes it the station the clustering form shows and
// "Input" edits; on an unticked one the highlight stays with the station being edited.
TEST(ControlPanel, AClickOnANameChoosesTheStationTheFormEdits) {
  PanelFixture f;
  f.AddStation(900, 5, 0xFF);
  f.AddStation(1800, 5, 0xFF00);
  f.AddStation(2400, 5, 0xFF0000);
  f.doc.baseStations[1].name = "second";
  f.doc.showRawReadings = 1;
  f.doc.baseStations[0].isSelected = f.doc.baseStations[1].isSelected = 1;
  f.doc.panel.selectedBsIndex = 0;
  f.view.RebuildTree();
  f.view.RefreshFromDocument();
  auto item = [&](int station) -> QTreeWidgetItem* {
    for (QTreeWidgetItemIterator it(&f.view.Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == station) return *it;
    return nullptr;
  };
  ASSERT_NE(item(1), nullptr);
  emit f.view.Tree().notification(165, CApTreeCtrl::kLabelClicked, item(1));
  EXPECT_EQ(f.doc.panel.selectedBsIndex, 1);
  EXPECT_EQ(f.Box(246)->text(), "second");

  emit f.view.Tree().notification(165, CApTreeCtrl::kLabelClicked, item(2));  // not ticked
  EXPECT_EQ(f.doc.panel.selectedBsIndex, 1);
  EXPECT_EQ(f.view.Tree().currentItem(), item(1));
}

// Under a comma-decimal locale the position boxes still read and write a '.', and "Input"
// pressed to rename a station keeps its position to the last bit.
TEST(ControlPanel, InputKeepsPositionsUnderACommaDecimalLocale) {
  CCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh installs locales-all)";
  for (double unit : {1.0, 0.3048}) {
    PanelFixture f;
    f.doc.showRawReadings = 1;
    f.doc.metresPerUnit = unit;
    f.AddStation(900, 4, 0xFF);
    f.doc.baseStations[0].isSelected = 1;
    f.doc.panel.selectedBsIndex = 0;
    f.view.RefreshFromDocument();
    QUndoStack& stack = f.doc.Edits().Stack();

    f.Box(252)->clear();
    QTest::keyClicks(f.Box(252), "29.95");
    f.Box(253)->clear();
    QTest::keyClicks(f.Box(253), "28.65");
    f.view.OnCommand(245);
    ASSERT_EQ(f.doc.baseStations[0].isLocated, 1);
    const CDataGeo typed = f.doc.baseStations[0].position;
    EXPECT_EQ(typed.y, 29.95 * unit);
    EXPECT_EQ(typed.x, 28.65 * unit);
    f.view.RefreshFromDocument();
    EXPECT_EQ(f.Box(252)->text(), "29.950");
    EXPECT_EQ(f.Box(253)->text(), "28.650");
    EXPECT_EQ(stack.count(), 1);

    // Only the name changes.
    f.Box(246)->setText("Roof");
    f.Box(246)->setModified(true);
    f.view.OnCommand(245);
    EXPECT_EQ(f.doc.baseStations[0].name, "Roof");
    EXPECT_EQ(f.doc.baseStations[0].position.y, typed.y);
    EXPECT_EQ(f.doc.baseStations[0].position.x, typed.x);
    EXPECT_EQ(stack.count(), 2);
    f.view.RefreshFromDocument();
    EXPECT_EQ(f.Box(252)->text(), "29.950");

    // Nothing changed: no command.
    f.view.OnCommand(245);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(f.doc.baseStations[0].position.y, typed.y);

    // A comma is no number here: the position stays and the user is told.
    f.Box(252)->clear();
    QTest::keyClicks(f.Box(252), "29,5");
    const size_t shown = f.ui.messages.size();
    f.view.OnCommand(245);
    EXPECT_EQ(f.doc.baseStations[0].position.y, typed.y);
    EXPECT_EQ(f.ui.messages.size(), shown + 1);
  }
}
