// The panel's custom controls, driven with real mouse and key events.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

#include "views/panel/ApTreeCtrl.h"
#include "views/panel/PanelButtons.h"
#include "views/panel/PanelPictures.h"
#include "views/panel/RangeControl.h"
#include "views/panel/ResolutionControl.h"

namespace {

// A range control shown at its own size; the thumbs are grabbed at their middle row.
struct Range {
  // Defaults are -120 to -30 dBm with a gap of 1, the least allowed distance between the thumbs.
  // The spy records each thumbReleased; its arguments 1 and 2 are the low and high values.
  explicit Range(int lo = -120, int hi = -30, int gap = 1, bool oneThumb = false)
      : control(215, lo, hi, "dBm", nullptr, 32, gap, oneThumb), spy(&control, &CRangeControl::thumbReleased) {
    // Sizing to GetSize makes the thumb x positions and hit tests use the control's own geometry.
    control.resize(control.GetSize());
    control.show();
  }
  // The drag passes through a midpoint before reaching the target, so the control sees real
  // motion, and releases where the last move ended.
  void Drag(int fromX, int toX) {
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(fromX, 16));
    QTest::mouseMove(&control, QPoint((fromX + toX) / 2, 16));
    QTest::mouseMove(&control, QPoint(toX, 16));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(toX, 16));
  }
  CRangeControl control;
  QSignalSpy spy;
};

}  // namespace

TEST(RangeControl, ThumbsStayInsideTheBoundsAndApart) {
  struct Case {
    const char* what;
    int low, high;
    bool dragLow;
    int toX;
    int wantLow, wantHigh;
  };
  // With a gap of 1, the low thumb pushed past the high one at -60 stops at -61, and the high
  // thumb stops at -99 above a low of -100.
  const Case cases[] = {
      {"low past the high stops one step below it", -100, -60, true, 199, -61, -60},
      {"high below the low stops one step above it", -100, -60, false, 0, -100, -99},
      {"low below the minimum stops at it", -100, -60, true, -50, -120, -60},
      {"high above the maximum stops at it", -100, -60, false, 400, -100, -30},
  };
  for (const Case& c : cases) {
    Range r;
    r.control.SetValues(c.low, c.high);
    // The press lands exactly on the chosen thumb's x, so that thumb is picked up.
    const int from = c.dragLow ? r.control.LowX() : r.control.HighX();
    r.Drag(from, c.toX);
    EXPECT_EQ(r.control.lowValue, c.wantLow) << c.what;
    EXPECT_EQ(r.control.highValue, c.wantHigh) << c.what;
    // Two moves per drag still give one notification, sent only on release.
    ASSERT_EQ(r.spy.count(), 1) << c.what;
    EXPECT_EQ(r.spy[0][1].toInt(), c.wantLow) << c.what;
    EXPECT_EQ(r.spy[0][2].toInt(), c.wantHigh) << c.what;
  }
}

TEST(RangeControl, OverlappingThumbsPickUpTheLowOne) {
  // A gap of 0 lets both thumbs share -75 and one x; the press must then pick the low thumb, which
  // is drag state 1.
  Range r(-120, -30, 0);
  r.control.SetValues(-75, -75);
  QTest::mousePress(&r.control, Qt::LeftButton, {}, QPoint(r.control.LowX(), 16));
  EXPECT_EQ(r.control.dragState, 1);
  QTest::mouseRelease(&r.control, Qt::LeftButton, {}, QPoint(r.control.LowX(), 16));
}

TEST(RangeControl, AClickOnTheTrackDoesNothing) {
  Range r;
  r.control.SetValues(-110, -40);
  // x 100 falls on the track between the thumbs at -110 and -40, away from both.
  QTest::mouseClick(&r.control, Qt::LeftButton, {}, QPoint(100, 16));
  EXPECT_EQ(r.spy.count(), 0);
  EXPECT_EQ(r.control.lowValue, -110);
  EXPECT_EQ(r.control.highValue, -40);
}

TEST(RangeControl, AClickAndReleaseOnAThumbKeepsItsValueAndNotifiesOnce) {
  // Before, a plain click on the high thumb moved it by two pixels' worth.
  for (int high : {-30, -31, -44, -50, -77}) {
    Range r;
    r.control.SetValues(-120, high);
    QTest::mouseClick(&r.control, Qt::LeftButton, {}, QPoint(r.control.HighX(), 16));
    EXPECT_EQ(r.control.highValue, high);
    EXPECT_EQ(r.control.lowValue, -120);
    EXPECT_EQ(r.spy.count(), 1);
  }
  // Grabbing the high thumb anywhere on its picture and dropping it where it was.
  Range r;
  r.control.SetValues(-120, -60);
  const int x = r.control.HighX();
  // Grabs 6 px left, 2 px left and 3 px right of the thumb's x all pick up the high thumb.
  // Releasing at the grab point after a 20 px move restores -60, so the grab offset is taken out.
  for (int grab : {x - 6, x - 2, x + 3}) {
    QTest::mousePress(&r.control, Qt::LeftButton, {}, QPoint(grab, 16));
    ASSERT_EQ(r.control.dragState, 2) << grab;
    QTest::mouseMove(&r.control, QPoint(grab + 20, 16));
    QTest::mouseRelease(&r.control, Qt::LeftButton, {}, QPoint(grab, 16));
    EXPECT_EQ(r.control.highValue, -60) << grab;
  }
}

TEST(RangeControl, TransparencyReleasedAtNinetySixReportsFifty) {
  Range r(0, 100, 0, true);
  r.control.SetValues(0, 100);
  QTest::mousePress(&r.control, Qt::LeftButton, {}, QPoint(r.control.LowX(), 16));
  ASSERT_EQ(r.control.dragState, 1);
  // dragOffset is where the press landed on the thumb; adding it to 96 places the thumb itself at
  // 96.
  const int offset = r.control.dragOffset.x();
  QTest::mouseMove(&r.control, QPoint(96 + offset, 16));
  QTest::mouseRelease(&r.control, Qt::LeftButton, {}, QPoint(96 + offset, 16));
  EXPECT_EQ(r.control.lowValue, 50);  // trunc(71 / 1.4)
  ASSERT_EQ(r.spy.count(), 1);
  EXPECT_EQ(r.spy[0][1].toInt(), 50);
}

TEST(RangeControl, ArrowKeysMoveTheThumbsWithTheSameClamping) {
  Range r;
  r.control.SetValues(-61, -60);
  // The low thumb is already one step below the high one, so Right is clamped and leaves it at
  // -61.
  QTest::keyClick(&r.control, Qt::Key_Right);
  EXPECT_EQ(r.control.lowValue, -61);  // one step below the high thumb at most
  // Shift moves the high thumb; Left would take it to -61, which the low thumb's -61 plus the gap
  // forbids.
  QTest::keyClick(&r.control, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(r.control.highValue, -60);
  QTest::keyClick(&r.control, Qt::Key_Left);
  EXPECT_EQ(r.control.lowValue, -62);
  // All three keystrokes notify, including the two clamped ones that changed nothing.
  EXPECT_EQ(r.spy.count(), 3);
}

TEST(ResolutionControl, ThumbRunsOverEightyFourPixelsBetweenItsBounds) {
  CResolutionControl c(186, nullptr);
  c.resize(c.GetSize());
  c.show();
  QSignalSpy spy(&c, &CResolutionControl::valueChosen);
  // The arguments read as value, minimum, maximum, reset value and unit label; a value at the
  // maximum puts the thumb at its far end, 84.
  c.SetValues(10, 3, 10, 5, "Lines");
  EXPECT_EQ(c.thumbPos, 84);
  EXPECT_DOUBLE_EQ(c.Value(), 10);
  c.SetValues(3, 3, 10, 5, "Lines");
  EXPECT_EQ(c.thumbPos, 0);
  EXPECT_DOUBLE_EQ(c.Value(), 3);
  EXPECT_EQ(spy.count(), 0);  // SetValues tells nobody

  // Dragging far past either end stops at the ends and reports on release.
  QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(c.thumbPos + 5, 24));
  ASSERT_EQ(c.dragState, 1);
  QTest::mouseMove(&c, QPoint(300, 24));
  QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(300, 24));
  EXPECT_EQ(c.thumbPos, 84);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy[0][1].toDouble(), 10);

  // The reset button: the grid control resets to trunc(2 / 7 * 84) = 24.
  QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(8, 7));
  EXPECT_EQ(c.dragState, 2);
  EXPECT_EQ(c.thumbPos, 24);
  ASSERT_EQ(spy.count(), 2);
  // 3 + 24 * 7 / 84 = 5, which is exactly the reset value passed to SetValues.
  EXPECT_DOUBLE_EQ(spy[1][1].toDouble(), 3 + 24 * 7.0 / 84);
  QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(8, 7));
  // The release after a reset press adds no second notification.
  EXPECT_EQ(spy.count(), 2);
}

TEST(ResolutionControl, MatrixReadoutHasOneDecimalAndAnEmptyRangeIsSafe) {
  CResolutionControl c(189, nullptr);
  // With integerDisplay off, the readout shows one decimal.
  c.integerDisplay = false;
  c.SetValues(200, 50, 200, 200, "Meter(X)");
  EXPECT_EQ(c.thumbPos, 84);
  EXPECT_EQ(c.Readout(), "200.0 Meter(X)");
  // A data box of no width: minimum equals maximum. The thumb stays at its start.
  c.SetValues(0, 0, 0, 0, "Meter(X)");
  EXPECT_EQ(c.thumbPos, 0);
  EXPECT_DOUBLE_EQ(c.Value(), 0);
  EXPECT_EQ(c.Readout(), " 0.0 Meter(X)");
}

TEST(BitCheckButton, StatesFramesAndClicks) {
  // The id 132 given here is what the clicked signal passes back.
  CBitCheckButton b(132, "Walk Path", nullptr);
  b.SetBitmap(PanelPictures::CheckStrip(PanelPictures::Glyph::Footprints));
  EXPECT_EQ(b.GetSize(), QSize(32, 32));
  b.show();
  b.SetCheckState(2);
  EXPECT_EQ(b.ShownFrame(), 2);  // the disabled frame, while enabled
  EXPECT_EQ(b.QueryCheck(), 2);
  // 3 is not an accepted state, so the state stays at 2.
  b.SetCheck(3);
  EXPECT_EQ(b.GetCheckState(), 2);
  b.SetCheck(0);
  EXPECT_EQ(b.QueryCheck(), 0);

  // Auto-toggle: the receiver of the click sees the new state.
  b.autoToggle = true;
  int seen = -1;
  // Reading the state inside the handler shows that auto-toggle changes the state before clicked
  // is sent.
  QObject::connect(&b, &CBitCheckButton::clicked, [&](int id) {
    EXPECT_EQ(id, 132);
    seen = b.GetCheckState();
  });
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(seen, 1);
  // Space acts like a click and toggles the state back to 0.
  QTest::keyClick(&b, Qt::Key_Space);
  EXPECT_EQ(seen, 0);
  b.SetCheckState(2);
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(seen, 2);  // indeterminate stays
  b.setEnabled(false);
  EXPECT_EQ(b.ShownFrame(), 2);
  b.SetCheckState(1);
  seen = -1;
  // With the button disabled and set to 1, a click neither sends clicked nor reaches the handler.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(seen, -1);  // a disabled button sends nothing
}

TEST(ImageTextButton, TakesItsPictureSizeAndSendsItsCommand) {
  CImageTextButton b(190, nullptr);
  b.SetBitmaps(PanelPictures::ButtonFace(100, 20, false), PanelPictures::ButtonFace(100, 20, true));
  b.SetText("Plot Contour");
  // The button takes the size of its 100 by 20 picture.
  EXPECT_EQ(b.size(), QSize(100, 20));
  QSignalSpy spy(&b, &CImageTextButton::command);
  b.show();
  QTest::mouseClick(&b, Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  // The command signal carries the id given at construction.
  EXPECT_EQ(spy[0][0].toInt(), 190);
}

TEST(ApTreeCtrl, CheckBoxAndIconPressesSendTheirCodes) {
  CApTreeCtrl tree(165, nullptr);
  tree.resize(240, 160);
  auto* root = new QTreeWidgetItem(&tree, QStringList("Survey Channels"));
  root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
  root->setCheckState(0, Qt::Unchecked);
  auto* item = new QTreeWidgetItem(root, QStringList("900.0000 MHz, RV1, CH: 6"));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  item->setIcon(0, QIcon(PanelPictures::MaskedIcon(Qt::red, PanelPictures::StarMask())));
  tree.ExpandAll();
  tree.show();
  // Waiting for exposure makes the item rectangles used by PartRect and HitTest valid.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  QSignalSpy spy(&tree, &CApTreeCtrl::notification);

  // HitTest is checked first, so a failure points at the geometry rather than the click handling.
  const QPoint box = tree.PartRect(item, CApTreeCtrl::Part::CheckBox).center();
  ASSERT_EQ(tree.HitTest(box), CApTreeCtrl::Part::CheckBox);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(item->checkState(0), Qt::Checked);  // toggled once, on the press
  ASSERT_EQ(spy.count(), 1);
  // Argument 1 is the notification code and argument 2 is the item that was hit.
  EXPECT_EQ(spy[0][1].toInt(), 100);
  EXPECT_EQ(spy[0][2].value<QTreeWidgetItem*>(), item);

  const QPoint icon = tree.PartRect(item, CApTreeCtrl::Part::Icon).center();
  ASSERT_EQ(tree.HitTest(icon), CApTreeCtrl::Part::Icon);
  // A left and then a right click on the icon send different codes, 101 and 102.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, icon);
  QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, icon);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy[1][1].toInt(), 101);
  EXPECT_EQ(spy[2][1].toInt(), 102);
  EXPECT_EQ(item->checkState(0), Qt::Checked);  // icons leave the tick alone

  // Space on the current item is a check-box click.
  tree.setCurrentItem(item);
  // A Space key sent to the tree toggles the current item and sends the same code, 100, as a
  // check-box click.
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_EQ(item->checkState(0), Qt::Unchecked);
  ASSERT_EQ(spy.count(), 4);
  EXPECT_EQ(spy[3][1].toInt(), 100);
}
