// The graph window driven as a user drives it: the mouse modes, their dialogs and the
// undo of the edits, each checked in the document and in the painted picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "support/ModalAnswerer.h"
#include "support/ScriptedUi.h"
#include "support/SurveyFixtures.h"
#include "views/graph/GraphDialogs.h"
#include "render/GraphInteraction.h"
#include "render/Legend.h"
#include "views/graph/TesselView.h"

namespace {

// Scripted answers; the graph calls go to the real view.
class GraphUi : public CScriptedUi {
 public:
  CTesselView* view = nullptr;
  IGraphView& GraphView() override { return view ? *view : CScriptedUi::GraphView(); }
  void UpdateAllViews() override {
    CScriptedUi::UpdateAllViews();
    if (view) view->Invalidate();
  }
};

// A 201 x 201 client over the world 0..200 m: one pixel per metre, y up.
struct GraphFixture {
  GraphUi ui;
  CTesselDoc doc{ui};
  CTesselView view{doc};
  GraphFixture() {
    ui.view = &view;
    doc.planarPositions = 1;
    doc.latLonAxes = 0;
    doc.metresPerUnit = 1.0;
    doc.viewOrigin = {0, 0};
    doc.viewSpan = {200, 200};
    doc.showRawReadings = 1;
    doc.canSelectPoints = 1;
    view.resize(201, 201);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
  }
  // Readings on a zigzag 5 m apart over the window's middle, levels slope * log10(d + 1) - 30
  // around (ty, tx).
  int AddStation(int n, double slope = -30, double ty = 60, double tx = 150) {
    CKnownStation s;
    s.n = n, s.slope = slope, s.ty = ty, s.tx = tx, s.y0 = 40, s.xStep = 5, s.nudge = 1;
    s.colour = 0x0000FF;
    return AddKnownStation(doc, s);
  }
  QPoint Pixel(double y, double x) const { return QPoint(int(x), int(200 - y)); }
  QRgb At(const QPoint& p) {
    QApplication::processEvents();
    view.repaint();
    return view.ScreenImage().pixel(p);
  }
};

}  // namespace

TEST(GraphFlows, ARubberBandLeavesNothingBehindWhereItWas) {
  GraphFixture f;
  f.AddStation(20);
  f.doc.panel.selectedBsIndex = 0;
  ASSERT_TRUE(f.view.OnCommand(32812));
  f.At(QPoint(0, 0));
  const QImage before = f.view.ScreenImage();
  const QPoint from = f.Pixel(150, 20);
  QTest::mousePress(&f.view, Qt::LeftButton, {}, from);
  QTest::mouseMove(&f.view, f.Pixel(20, 180));  // a large band first
  f.At(from);
  const QPoint to = f.Pixel(120, 50);  // then a small one
  QTest::mouseMove(&f.view, to);
  f.At(from);
  const QImage after = f.view.ScreenImage();
  ASSERT_EQ(after.size(), before.size());
  const QRect band = QRect(from, to).normalized().adjusted(-3, -3, 3, 3);
  int outside = 0, inside = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) ++(band.contains(x, y) ? inside : outside);
  EXPECT_EQ(outside, 0);  // the large band is gone
  EXPECT_GT(inside, 0);   // the small one is there
}

TEST(GraphFlows, SplitByRectangleThenUndoAndRedo) {
  GraphFixture f;
  f.AddStation(20);
  f.doc.panel.selectedBsIndex = 0;
  ASSERT_TRUE(f.view.OnCommand(32812));
  EXPECT_EQ(f.view.ClickMode(), CTesselView::Mode::SelectPoints);
  // Readings 10..13 lie at x 50..65: drag a rectangle around them.
  const QPoint from = f.Pixel(70, 48);
  const QPoint to = f.Pixel(30, 67);
  QTest::mousePress(&f.view, Qt::LeftButton, {}, from);
  QTest::mouseMove(&f.view, to);
  // The rubber band is dashed in RGB(50, 50, 10) on the band's left edge.
  bool band = false;
  for (int y = from.y(); y <= to.y(); ++y) band = band || f.At(QPoint(from.x() - 1, y)) == qRgb(50, 50, 10);
  EXPECT_TRUE(band);
  f.ui.names.push_back(std::string("cut"));
  QTest::mouseRelease(&f.view, Qt::LeftButton, {}, to);
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[1].name, "cut");
  EXPECT_EQ(f.doc.baseStations[1].rawReadings.size(), 4u);
  EXPECT_EQ(f.view.ClickMode(), CTesselView::Mode::None);  // one rectangle per command
  EXPECT_NE(f.At(QPoint(from.x() - 1, from.y() + 5)), qRgb(50, 50, 10));

  QUndoStack& stack = f.doc.Edits().Stack();
  stack.undo();
  ASSERT_EQ(f.doc.baseStations.size(), 1u);
  EXPECT_EQ(f.doc.baseStations[0].rawReadings.size(), 20u);
  stack.redo();
  ASSERT_EQ(f.doc.baseStations.size(), 2u);
  EXPECT_EQ(f.doc.baseStations[1].rawReadings.size(), 4u);

  // A release outside the view splits nothing.
  f.view.OnCommand(32812);
  QTest::mousePress(&f.view, Qt::LeftButton, {}, from);
  QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(250, 250));
  EXPECT_EQ(f.doc.baseStations.size(), 2u);
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.messages.back().text, "The 2nd Point Is Out of View!");
  EXPECT_EQ(f.ui.messages.back().title, "Invalid Point");
}

TEST(GraphFlows, MarkerMoveRefusedAtSlopeMinusEightAndDropOutsideRestores) {
  GraphFixture f;
  f.AddStation(25, -8, 60, 150);
  CAPInfo& bs = f.doc.baseStations[0];
  bs.isSelected = 1;
  bs.position = CDataGeo(100, 100);
  f.doc.resultsValid = 1;
  f.doc.showRawReadings = 0;
  ASSERT_TRUE(f.view.OnCommand(32814));
  const QPoint marker = f.Pixel(100, 100);
  QTest::mousePress(&f.view, Qt::LeftButton, {}, marker);
  // Parked out of sight while dragged; the icon follows the mouse.
  EXPECT_LT(f.doc.baseStations[0].position.y, -1e6);
  const QPoint drop = f.Pixel(60, 150);
  QTest::mouseMove(&f.view, drop);
  EXPECT_NE(f.At(drop), qRgb(255, 255, 255));
  QTest::mouseRelease(&f.view, Qt::LeftButton, {}, drop);
  // The fit gives slope -8: refused, the station goes back, nothing to undo.
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.messages.back().title, "Invalid Position");
  EXPECT_EQ(f.doc.baseStations[0].position, CDataGeo(100, 100));
  EXPECT_EQ(f.doc.Edits().Stack().count(), 0);
  EXPECT_EQ(f.view.ClickMode(), CTesselView::Mode::None);

  // A drop outside the view, and a drag whose capture is lost, put it back too.
  f.view.OnCommand(32814);
  QTest::mousePress(&f.view, Qt::LeftButton, {}, marker);
  QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(-30, 40));
  EXPECT_EQ(f.doc.baseStations[0].position, CDataGeo(100, 100));
  f.view.OnCommand(32814);
  QTest::mousePress(&f.view, Qt::LeftButton, {}, marker);
  f.view.CancelDrag();
  EXPECT_EQ(f.doc.baseStations[0].position, CDataGeo(100, 100));
  EXPECT_FALSE(f.doc.Edits().MoveInProgress());
}

TEST(GraphFlows, ZoomInAndOutCycleWithScrollBars) {
  GraphFixture f;
  f.AddStation(20);
  ASSERT_TRUE(f.view.OnCommand(32783));
  for (int k = 0; k < 6; ++k) QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(100, 100));
  const CVisibleWindow& w = f.view.ViewState().visibleWindow;
  EXPECT_NEAR(w.x1 - w.x0, std::pow(0.8, 6), 1e-9);
  QApplication::processEvents();
  EXPECT_TRUE(f.view.VerticalBar()->isVisible());
  EXPECT_TRUE(f.view.HorizontalBar()->isVisible());
  // Scrolling to the top shows the top of the world.
  f.view.VerticalBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_NEAR(f.view.ViewState().visibleWindow.y1, 1.0, 1e-9);
  ASSERT_TRUE(f.view.OnCommand(32784));
  EXPECT_EQ(f.view.ClickMode(), CTesselView::Mode::ZoomOut);
  for (int k = 0; k < 6; ++k) QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(f.view.ClientWidth() / 2, 50));
  EXPECT_NEAR(f.view.ViewState().visibleWindow.x1 - f.view.ViewState().visibleWindow.x0, 1.0, 1e-9);
  QApplication::processEvents();
  EXPECT_FALSE(f.view.VerticalBar()->isVisible());
  // "Fit in the window" with the legend on also takes the bars away.
  f.view.OnCommand(32783);
  QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(100, 100));
  f.doc.showLegend = 1;
  f.view.OnCommand(32786);
  QApplication::processEvents();
  EXPECT_FALSE(f.view.ViewState().scrollBarsShown);
  EXPECT_FALSE(f.view.VerticalBar()->isVisible());
}

TEST(GraphFlows, RulerMeasuresThreeFourFive) {
  GraphFixture f;
  f.AddStation(20);
  f.doc.metresPerUnit = 1.0;
  QString caption, distance, calculated;
  ModalAnswerer answer([&](QWidget* modal) {
    auto* ruler = qobject_cast<CRulerDlg*>(modal);
    if (!ruler) return;
    caption = ruler->Box(1066)->text();
    distance = ruler->Box(1022)->text();
    ruler->Box(1023)->setText("0");
    ruler->Box(1025)->setText("0");
    ruler->Box(1024)->setText("3");
    ruler->Box(1026)->setText("4");
    ruler->findChild<QPushButton*>("button1042")->click();
    calculated = ruler->Box(1022)->text();
  });
  ASSERT_TRUE(f.view.OnCommand(32775));
  QTest::mousePress(&f.view, Qt::LeftButton, {}, f.Pixel(100, 100));
  QTest::mouseMove(&f.view, f.Pixel(130, 140));
  QTest::mouseRelease(&f.view, Qt::LeftButton, {}, f.Pixel(130, 140));
  EXPECT_EQ(answer.seen, 1);
  EXPECT_EQ(caption, "Distance (Meter)");
  EXPECT_EQ(distance, "50.000");
  EXPECT_EQ(calculated, "5.000");
  EXPECT_EQ(f.view.ClickMode(), CTesselView::Mode::None);  // one measurement per command
}

TEST(GraphFlows, PictureChooserOfIndexSevenShowsPictureZero) {
  GraphFixture f;
  f.AddStation(20);
  f.doc.baseStations[0].isSelected = 1;
  f.doc.baseStations[0].position = CDataGeo(100, 100);
  f.doc.baseStations[0].markerState = 7;
  f.doc.baseStations[0].markerIcon = 999;
  int index = -1, icon = -1;
  bool clickedAway = false;
  ModalAnswerer answer([&](QWidget* modal) {
    auto* chooser = qobject_cast<CDialogBspic*>(modal);
    if (!chooser) return;
    chooser->repaint();
    index = chooser->pictureIndex;
    icon = chooser->pictureIcon;
    // A click on picture 4, then Cancel: the station keeps its picture.
    QTest::mouseClick(chooser, Qt::LeftButton, {}, CDialogBspic::PictureRect(4).center());
    clickedAway = chooser->pictureIndex == 4;
  });
  QTest::mouseClick(&f.view, Qt::RightButton, {}, f.Pixel(100, 100));
  EXPECT_EQ(answer.seen, 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(icon, 185);
  EXPECT_TRUE(clickedAway);
  EXPECT_EQ(f.doc.baseStations[0].markerState, 7);
}

TEST(GraphFlows, ReadoutGoesToTheStatusPane) {
  GraphFixture f;
  f.AddStation(20);
  QString text;
  QObject::connect(&f.view, &CTesselView::positionText, [&](const QString& t) { text = t; });
  QTest::mouseMove(&f.view, f.Pixel(50, 20));
  EXPECT_EQ(text, "(X = 20.000, Y = 50.000)");
}

#include "tools/ProjectFixtures.h"
#include "views/panel/ControlView.h"
#include "views/panel/PanelButtons.h"

namespace {

// Scripted answers with the real panel and the real graph beside each other.
class PaneUi : public GraphUi {
 public:
  CControlView* panel = nullptr;
  IControlPanel& ControlPanel() override { return panel ? *panel : CScriptedUi::ControlPanel(); }
};

struct PanesFixture {
  PaneUi ui;
  CTesselDoc doc{ui};
  CControlView panel{doc};
  CTesselView view{doc};
  PanesFixture() {
    ui.panel = &panel;
    ui.view = &view;
    CProjectFixtureOptions options;
    options.results = true;
    FillSampleProject(doc, options);
    doc.resultsValid = 1;
    doc.showRawReadings = 0;
    doc.activeViewKind = 0;
    doc.coverageOptions.threads = 1;
    for (auto& bs : doc.baseStations) bs.isSelected = 1;
    doc.panel.channelSectionExpanded = 1;
    doc.panel.reliabilityExpanded = 1;
    panel.resize(237, 1400);
    view.resize(400, 300);
    panel.show();
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    panel.RebuildTree();
    panel.RefreshFromDocument();
  }
  void Click(int id) {
    QWidget* w = panel.Control(id);
    ASSERT_NE(w, nullptr) << id;
    ASSERT_TRUE(w->isVisible()) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
  }
  int InkPixels() {
    view.Invalidate();
    view.repaint();
    const QImage image = view.ScreenImage();
    int ink = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) ++ink;
    return ink;
  }
};

}  // namespace

TEST(PanelFlows, PlotContourFillsTheGraphWithCoverage) {
  PanesFixture f;
  const int before = f.InkPixels();
  f.doc.ui.UpdateAllViews();
  f.Click(190);
  EXPECT_EQ(f.ui.workersStarted, 1);
  EXPECT_EQ(f.doc.coverageReady, 1);
  EXPECT_EQ(f.doc.showChannelCoverage, 1);
  EXPECT_FALSE(f.doc.gridLevels.empty());
  // The combined coverage covers much more of the picture than the markers did.
  EXPECT_GT(f.InkPixels(), before);
}

TEST(PanelFlows, ReliabilityArrowWritesTheBoxes) {
  PanesFixture f;
  auto box = [&](int id) { return f.panel.ControlAs<QLineEdit>(id); };
  ASSERT_NE(box(148), nullptr);
  box(148)->setText("-90");
  box(153)->setText("100");
  f.Click(150);
  EXPECT_FALSE(box(156)->text().isEmpty());
  EXPECT_FALSE(box(151)->text().isEmpty());
  EXPECT_EQ(f.doc.panel.reliabilityThresholdDbm, -90.0f);
}

TEST(PanelFlows, ColourPathButtonOpensItsRangeAndColoursThePath) {
  PanesFixture f;
  f.ui.rangeDialogs.push_back([](int id, CRangeTexts& t) {
    EXPECT_EQ(id, 507);
    t.maxText = "30";
    return true;
  });
  f.Click(263);
  EXPECT_EQ(f.doc.pathModePoints, 1);
  EXPECT_EQ(f.doc.pointsRangeMax, 30);
  EXPECT_EQ(f.doc.showLegend, 1);
  EXPECT_EQ(f.panel.ControlAs<CBitCheckButton>(263)->GetCheckState(), 1);
  // The legend window stands in the graph's top-right corner.
  f.InkPixels();
  EXPECT_TRUE(f.view.LegendWindow()->isVisible());
  EXPECT_EQ(f.view.LegendWindow()->geometry().right(), f.view.ClientWidth() - 1);
  EXPECT_EQ(f.view.LegendWindow()->geometry().top(), 0);
}

#include "support/TempDir.h"
#include "tools/SurveySimulator.h"

TEST(PanelFlows, GpsProjectFromNewProjectToDoneWithASplitOnTheWay) {
  CTempDir dir;
  CSimulatedSurvey survey;
  std::string error;
  ASSERT_TRUE(SimulateSurvey(SurveyKind::Gps, SurveyScale::Small, 1, dir.Path().string(), survey, error)) << error;
  PaneUi ui;
  CTesselDoc doc(ui);
  CControlView panel(doc);
  CTesselView view(doc);
  ui.panel = &panel;
  ui.view = &view;
  panel.resize(237, 1400);
  view.resize(400, 300);
  panel.show();
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  doc.OnNewDocument();  // the start-up request asks nothing
  ui.dataFileDialogs.push_back([&](CDataFilePicker& m) {
    m.files.emplace_back(survey.logs[0], dir.File(survey.logs[0]), kFileKlf, 1);
    m.gpsData = 1;
    return true;
  });
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_EQ(ui.workersStarted, 1);
  ASSERT_FALSE(doc.baseStations.empty());
  EXPECT_EQ(doc.showRawReadings, 1);
  EXPECT_EQ(doc.canSelectPoints, 1);
  view.Invalidate();
  view.repaint();

  // Split the first station by a rectangle over the left half of the graph.
  doc.panel.selectedBsIndex = 0;
  const size_t stations = doc.baseStations.size();
  ASSERT_TRUE(view.OnCommand(32812));
  ui.names.push_back(std::string("west"));
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1, 1));
  QTest::mouseMove(&view, QPoint(view.ClientWidth() / 2, view.ClientHeight() - 2));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(view.ClientWidth() / 2, view.ClientHeight() - 2));
  ASSERT_EQ(doc.baseStations.size(), stations + 1);
  EXPECT_EQ(doc.baseStations[1].name, "west");
  EXPECT_EQ(doc.Edits().Stack().count(), 1);

  // "Done": processed, and the history starts over.
  ui.answers.push_back(MsgAnswer::Yes);
  panel.RefreshFromDocument();
  QWidget* done = panel.Control(234);
  ASSERT_TRUE(done->isVisible());
  QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
  EXPECT_EQ(ui.workersStarted, 2);
  EXPECT_EQ(doc.resultsValid, 1);
  EXPECT_EQ(doc.showRawReadings, 0);
  EXPECT_EQ(doc.Edits().Stack().count(), 0);
  // The processed graph shows the walk path: some pixels are not white.
  view.Invalidate();
  view.repaint();
  const QImage image = view.ScreenImage();
  int ink = 0;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) ink += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(ink, 50);
}

TEST(GraphDialogs, RangeBoxLeftEmptyHandsBackAnEmptyString) {
  CDialogRangePath dialog(509);
  dialog.maxText = " 10";
  dialog.minText = "  1";
  dialog.thirdText = " 90";
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(dialog.MaxBox()->text(), " 10");
    dialog.MinBox()->clear();
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.minText, "");
  EXPECT_EQ(dialog.maxText, " 10");
  EXPECT_EQ(dialog.thirdText, " 90");
  EXPECT_EQ(dialog.windowTitle(), "Set Up Plot Range");
  // The points dialog has no third box.
  CDialogRangePath points(507);
  EXPECT_EQ(points.ThirdBox(), nullptr);
}

TEST(GraphDialogs, PictureSquaresExcludeTheirRightAndBottomEdges) {
  CDialogBspic dialog;
  dialog.pictureIndex = 2;
  dialog.pictureIcon = 258;
  dialog.show();
  const QRect first = CDialogBspic::PictureRect(0);
  // On the right edge line of picture 0 (x + 32): between squares, nothing changes.
  QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(first.x() + 32, first.y() + 5));
  EXPECT_EQ(dialog.pictureIndex, 2);
  QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(first.x() + 5, first.y() + 32));
  EXPECT_EQ(dialog.pictureIndex, 2);
  QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(first.x() + 31, first.y() + 31));
  EXPECT_EQ(dialog.pictureIndex, 0);
  EXPECT_EQ(dialog.pictureIcon, 185);
  // The chosen picture is framed in RGB(20, 20, 20).
  const QImage shot = dialog.grab().toImage();
  EXPECT_EQ(shot.pixelColor(first.x(), first.y() + 10), QColor(20, 20, 20));
}

TEST(GraphFlows, InformationWindowBesideTheMouse) {
  GraphFixture f;
  f.AddStation(20);
  f.doc.resultsValid = 1;
  f.doc.baseStations[0].isSelected = 1;
  ASSERT_TRUE(f.view.OnCommand(32797));
  EXPECT_TRUE(f.view.InfoWindowEnabled());
  f.view.ShowInfoAt(QPoint(10, 10));
  ASSERT_TRUE(f.view.InfoWindow()->isVisible());
  const QString text = f.view.InfoWindow()->Text();
  EXPECT_TRUE(text.startsWith("X(m) = 10.000, Y(m) = 190.000 \n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\n No selected channel covers this point\n")) << text.toStdString();
  EXPECT_EQ(f.view.InfoWindow()->size(), InfoWindowSize(text));
  EXPECT_EQ(f.view.InfoWindow()->pos(), QPoint(11, 11));
  // Near the right and bottom edges it turns to the left and upwards.
  f.view.resize(600, 600);
  f.view.ShowInfoAt(QPoint(595, 595));
  const QRect r = f.view.InfoWindow()->geometry();
  EXPECT_EQ(r.right(), 595 - 2);
  EXPECT_EQ(r.bottom(), 595 - 2);
  // Switching the window off hides it.
  f.view.OnCommand(32797);
  EXPECT_FALSE(f.view.InfoWindow()->isVisible());
}

TEST(GraphDialogs, MapInformationShowsItsSixFields) {
  CMapInfoDlg dialog("45.10000 N", "45.00000 N", "7.10000 E", "7.00000 E", "11119.49 m", "7862.52 m");
  EXPECT_EQ(dialog.windowTitle(), "Map Information");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("North")->text(), "45.10000 N");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Width (Lon)")->text(), "7862.52 m");
  EXPECT_TRUE(dialog.findChild<QLineEdit*>("West")->isReadOnly());
}

TEST(GraphFlows, FitCommandsWithoutStationsOrWithOnePosition) {
  GraphFixture f;
  // No stations and no readings: the window stays, nothing divides by nothing.
  ASSERT_TRUE(f.view.OnCommand(32806));
  ASSERT_TRUE(f.view.OnCommand(32786));
  EXPECT_TRUE(std::isfinite(f.doc.viewSpan.x) && std::isfinite(f.doc.viewSpan.y));
  // A survey of one position: a world window of some size around it, and a readout.
  f.doc.readingsAll = {CData(10, 20, -70, 1)};
  f.AddStation(1);
  f.view.OnCommand(32806);
  EXPECT_GT(f.doc.viewSpan.x, 0);
  EXPECT_GT(f.doc.viewSpan.y, 0);
  QString text;
  QObject::connect(&f.view, &CTesselView::positionText, [&](const QString& t) { text = t; });
  QTest::mouseMove(&f.view, QPoint(100, 100));
  EXPECT_TRUE(text.startsWith("(X = ")) << text.toStdString();
  EXPECT_FALSE(text.contains("nan")) << text.toStdString();
  f.At(QPoint(100, 100));  // paints
  EXPECT_FALSE(f.view.ScreenImage().isNull());
}

TEST(GraphFlows, RulerMeasuresBetweenTwoClicksAsWellAsByADrag) {
  GraphFixture f;
  f.AddStation(20);
  QString distance;
  ModalAnswerer answer([&](QWidget* modal) {
    if (auto* ruler = qobject_cast<CRulerDlg*>(modal)) distance = ruler->Box(1022)->text();
  });
  ASSERT_TRUE(f.view.OnCommand(32775));
  // The first click anchors the line; it follows the mouse to the second click.
  QTest::mouseClick(&f.view, Qt::LeftButton, {}, f.Pixel(100, 100));
  EXPECT_EQ(answer.seen, 0);
  QTest::mouseMove(&f.view, f.Pixel(130, 140));
  bool line = false;
  for (int x = 101; x < 140; ++x) line = line || f.At(f.Pixel(100 + (x - 100) * 0.75, x)) == qRgb(0, 0, 255);
  EXPECT_TRUE(line);
  QTest::mouseClick(&f.view, Qt::LeftButton, {}, f.Pixel(130, 140));
  EXPECT_EQ(answer.seen, 1);
  EXPECT_EQ(distance, "50.000");
  EXPECT_EQ(f.view.ClickMode(), CTesselView::Mode::None);
  // Escape between the clicks drops the first point.
  f.view.OnCommand(32775);
  QTest::mouseClick(&f.view, Qt::LeftButton, {}, f.Pixel(100, 100));
  QTest::keyClick(&f.view, Qt::Key_Escape);
  QTest::mouseClick(&f.view, Qt::LeftButton, {}, f.Pixel(130, 140));
  QApplication::processEvents();
  EXPECT_EQ(answer.seen, 1);
}

TEST(GraphFlows, TheWheelZoomsAroundThePointer) {
  GraphFixture f;
  f.AddStation(20);
  auto wheel = [&](QPoint at, int delta) {
    QWheelEvent event(QPointF(at), QPointF(f.view.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.view, &event);
  };
  auto worldAt = [&](QPoint at) {
    const CGraphFrame frame =
        CGraphFrame::Make(f.doc, f.view.ViewState().visibleWindow, f.view.ClientWidth(), f.view.ClientHeight());
    return ClientToWorld(frame, at.x(), at.y());
  };
  const QPoint at(120, 60);
  wheel(at, 120);
  const CVisibleWindow& w = f.view.ViewState().visibleWindow;
  EXPECT_NEAR(w.x1 - w.x0, 0.8, 1e-9);
  EXPECT_NEAR(w.y1 - w.y0, 0.8, 1e-9);
  QApplication::processEvents();
  EXPECT_TRUE(f.view.VerticalBar()->isVisible());
  // With the bars in place the world point under the mouse stays under it.
  const CDataGeo before = worldAt(at);
  wheel(at, 240);
  EXPECT_NEAR(w.x1 - w.x0, 0.8 * 0.64, 1e-9);
  const CDataGeo zoomed = worldAt(at);
  EXPECT_NEAR(zoomed.x, before.x, 1e-6);
  EXPECT_NEAR(zoomed.y, before.y, 1e-6);
  // Back out: never past the whole window, and the bars go.
  for (int k = 0; k < 5; ++k) wheel(at, -120);
  EXPECT_EQ(w.x0, 0.0);
  EXPECT_EQ(w.x1, 1.0);
  EXPECT_EQ(w.y1, 1.0);
  QApplication::processEvents();
  EXPECT_FALSE(f.view.VerticalBar()->isVisible());
  // Between the ruler's two clicks the wheel leaves the view alone.
  f.view.OnCommand(32775);
  QTest::mouseClick(&f.view, Qt::LeftButton, {}, at);
  wheel(at, 120);
  EXPECT_EQ(w.x1 - w.x0, 1.0);
}
