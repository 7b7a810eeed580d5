// The map view's mouse, wheel and keys: the click modes' presses, drags and releases,
// and the information window under the mouse.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "mapping/WorldWindow.h"
#include "render/GraphInteraction.h"
#include "render/GraphPictures.h"
#include "views/UiThread.h"
#include "views/graph/GraphDialogs.h"
#include "views/graph/TesselView.h"

namespace {

// A station under drag is moved by this much from viewOrigin on both axes. EndStationMove or
// CancelStationMove later gives it a real position.
constexpr int kStationParkOffset = 10000000;  // a dragged station is painted nowhere

// A ruler press and release this close together are a click, not a drag.
constexpr int kRulerClickSlop = 2;

}  // namespace

// ---- Mouse -------------------------------------------------------------------------------------

void CTesselView::mousePressEvent(QMouseEvent* event) {
  // While busy_ is set, a worker owns the document, so no mouse handler touches it.
  if (busy_) return;
  const QPoint at = event->position().toPoint();
  mouse_ = at;
  // Only left presses start a click mode. Right buttons are handled on release.
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  switch (mode_) {
    case Mode::Ruler:
      // The second of two clicks is measured when it is released.
      if (rulerAnchored_ && rulerAwaitingSecond_) break;
      // A first press outside the view leaves the ruler unanchored. The release then only leaves
      // ruler mode.
      rulerAnchored_ = Inside(at);
      if (rulerAnchored_) rulerStart_ = at;
      else InvalidPoint("The 1st Point Is Out of View!");
      break;
    case Mode::SelectPoints:
      selectAnchored_ = Inside(at);
      if (selectAnchored_) selectStart_ = at;
      else InvalidPoint("The 1st Point Is Out of View!");
      break;
    case Mode::MoveStation: {
      const CGraphFrame frame = CGraphFrame::Make(doc_, view_.visibleWindow, ClientWidth(), ClientHeight());
      // A negative hit means no station is under the mouse, and no move starts.
      hitBsIndex_ = HitTestStation(doc_, frame, at.x(), at.y());
      if (hitBsIndex_ < 0) break;
      // The move is opened in the edit history before the position is overwritten. The release or
      // CancelDrag closes it.
      doc_.Edits().BeginStationMove(hitBsIndex_);
      // Starting a move clears the results and hides the coverage, contour, cell-radius and
      // channel overlays.
      doc_.hasResults = doc_.coverageReady = doc_.showMultipleContours = 0;
      doc_.showCoverageOverlay = doc_.showCellRadius = doc_.showChannelCoverage = 0;
      // The station is parked off the view, so the rebuilt graph does not show it at its old
      // place. paintEvent draws its icon at the mouse while dragging_ is set.
      doc_.baseStations[size_t(hitBsIndex_)].position =
          CDataGeo(doc_.viewOrigin.y - kStationParkOffset, doc_.viewOrigin.x - kStationParkOffset);
      dragging_ = true;
      Invalidate();
      break;
    }
    default: break;
  }
  update();
}

void CTesselView::mouseMoveEvent(QMouseEvent* event) {
  if (busy_) return;
  const QPoint at = event->position().toPoint();
  // The comparison uses the previous mouse_ before it is overwritten.
  const bool moved = at != mouse_;
  mouse_ = at;
  const CGraphFrame frame = CGraphFrame::Make(doc_, view_.visibleWindow, ClientWidth(), ClientHeight());
  emit positionText(PositionReadout(doc_, frame, at.x(), at.y(), Inside(at)));
  // Only the union of the last drawn overlay and the new one is repainted. This erases the old
  // band or line and draws the new one.
  if (selectAnchored_ || rulerAnchored_ || dragging_) update(overlayDrawn_ | OverlayRect());
  if (showInfoWindow_) {
    // The info window is hidden only when the mouse really moves away from where it was shown.
    // Restarting the timer on each move shows it again once the mouse rests.
    if (info_->isVisible() && at != hoverPoint_ && moved) info_->hide();
    hoverTimer_.start();
  }
}

// A right release on a station opens the picture chooser. The station's marker changes only on OK.
void CTesselView::mouseReleaseEvent(QMouseEvent* event) {
  if (busy_) return;
  const QPoint at = event->position().toPoint();
  mouse_ = at;
  const bool inside = Inside(at);
  const int w = ClientWidth();
  const int h = ClientHeight();
  const CGraphFrame frame = CGraphFrame::Make(doc_, view_.visibleWindow, w, h);
  if (event->button() == Qt::RightButton) {
    const int hit = HitTestStation(doc_, frame, at.x(), at.y());
    if (hit >= 0) {
      CAPInfo& bs = doc_.baseStations[size_t(hit)];
      CDialogBspic dialog(this);
      dialog.pictureIndex = bs.markerState;
      dialog.pictureIcon = bs.markerIcon;
      if (dialog.exec() == QDialog::Accepted) {
        bs.markerState = dialog.pictureIndex;
        bs.markerIcon = dialog.pictureIcon;
        Invalidate();
      }
    }
    hitBsIndex_ = -1;
    return;
  }
  if (event->button() != Qt::LeftButton) return;

  // With kRulerClickSlop = 2, a press at (100,100) and release at (101,100) is a click, whose
  // second click is measured on its release. A drag to (150,120) is measured at once.
  if (mode_ == Mode::Ruler && rulerAnchored_ && !rulerAwaitingSecond_ &&
      (at - rulerStart_).manhattanLength() <= kRulerClickSlop) {
    // A click rather than a drag: the line follows the mouse to the next click.
    rulerAwaitingSecond_ = true;
    update();
    return;
  }
  // Ruler mode ends whether or not the second point is inside the view.
  if (mode_ == Mode::Ruler && rulerAnchored_) {
    rulerAnchored_ = rulerAwaitingSecond_ = false;
    SetMode(Mode::None);
    if (inside) {
      const CRulerReading r = MeasureRuler(doc_, ClientToWorld(frame, rulerStart_.x(), rulerStart_.y()),
                                           ClientToWorld(frame, at.x(), at.y()));
      // The measured line stays drawn under the dialog.
      {
        // The line is drawn into graph_, the cached full picture. The Invalidate after the dialog
        // closes rebuilds graph_ and removes it.
        QPainter p(&graph_);
        p.setPen(QPen(Qt::blue, 1));
        p.drawLine(rulerStart_, at);
      }
      update();
      CRulerDlg dialog(this);
      dialog.firstY = r.firstY;
      dialog.firstX = r.firstX;
      dialog.secondY = r.secondY;
      dialog.secondX = r.secondX;
      dialog.xLabel = r.xLabel;
      dialog.yLabel = r.yLabel;
      dialog.distanceCaption = r.caption;
      dialog.distanceText = r.distance;
      dialog.isPlanar = r.planar ? 1 : 0;
      dialog.exec();
    } else {
      InvalidPoint("The 2nd Point Is Out of View!");
    }
    Invalidate();
  } else if (mode_ == Mode::Ruler) {
    SetMode(Mode::None);
  }

  if (mode_ == Mode::SelectPoints && selectAnchored_) {
    selectAnchored_ = false;
    SetMode(Mode::None);
    if (inside) {
      const CDataGeo a = ClientToWorld(frame, selectStart_.x(), selectStart_.y());
      const CDataGeo b = ClientToWorld(frame, at.x(), at.y());
      update();
      // The corners are sorted so that the top is the larger y and the left the smaller x. The
      // rectangle can then be dragged in any direction. The panel's selected station is split by
      // it.
      doc_.Edits().SplitStation(doc_.panel.selectedBsIndex, std::max(a.y, b.y), std::min(a.y, b.y),
                                std::min(a.x, b.x), std::max(a.x, b.x));
    } else {
      InvalidPoint("The 2nd Point Is Out of View!");
    }
    Invalidate();
  }

  if (mode_ == Mode::MoveStation && dragging_) {
    dragging_ = false;
    SetMode(Mode::None);
    if (inside) {
      doc_.Edits().EndStationMove(ClientToWorld(frame, at.x(), at.y()));
    } else {
      // A drop outside the view puts the station back where it was.
      doc_.Edits().CancelStationMove();
    }
    hitBsIndex_ = -1;
    Invalidate();
  }

  // Zooming happens on release. A release outside the view shows a message and keeps the zoom
  // mode.
  if (mode_ == Mode::ZoomIn || mode_ == Mode::ZoomOut) {
    if (!inside) {
      InvalidPoint("The Point Is Out of View!");
      return;
    }
    if (mode_ == Mode::ZoomIn)
      ZoomInAt(view_.visibleWindow, w, h, at.x(), at.y());
    else
      ZoomOutAt(view_.visibleWindow, w, h, at.x(), at.y());
    ZoomChanged();
  }
}

void CTesselView::ZoomChanged() {
  ScrollPositionsAfterZoom(view_);
  // An extent below 1.0 counts as zoomed. For example, y0 = 0.25 and y1 = 0.75 give 0.5, and the
  // bars are shown.
  const double yExt = view_.visibleWindow.y1 - view_.visibleWindow.y0;
  // The bars follow the zoom even while the legend is shown.
  view_.isZoomed = yExt < 1.0 ? 1 : 0;
  view_.scrollBarsShown = view_.isZoomed != 0;
  ApplyScrollBars();
  Invalidate();
}

// The wheel zooms around the mouse, as map viewers do, in any click mode; not while a
// ruler line, a rectangle or a marker is under way, whose first point is a pixel.
void CTesselView::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  // Ignored events go on to the parent widget. A wheel with no vertical turn is ignored too.
  if (busy_ || dragging_ || rulerAnchored_ || selectAnchored_ || (!doc_.resultsValid && !doc_.showRawReadings) ||
      !Inside(at) || event->angleDelta().y() == 0) {
    event->ignore();
    return;
  }
  WheelZoomAt(view_.visibleWindow, ClientWidth(), ClientHeight(), at.x(), at.y(), event->angleDelta().y());
  ZoomChanged();
  const CGraphFrame frame = CGraphFrame::Make(doc_, view_.visibleWindow, ClientWidth(), ClientHeight());
  // The readout is sent again because the world point under the still mouse has changed.
  emit positionText(PositionReadout(doc_, frame, at.x(), at.y(), true));
  event->accept();
}

void CTesselView::CancelDrag() {
  // Anchors are cleared in any mode, but the ruler and select modes themselves stay active. Only a
  // station drag is undone in the edit history and leaves its mode.
  rulerAnchored_ = selectAnchored_ = rulerAwaitingSecond_ = false;
  if (dragging_) {
    dragging_ = false;
    hitBsIndex_ = -1;
    if (mode_ == Mode::MoveStation) SetMode(Mode::None);
    doc_.Edits().CancelStationMove();
  }
  Invalidate();
}

void CTesselView::leaveEvent(QEvent* event) {
  if (!busy_) emit positionText(QString());
  hoverTimer_.stop();
  QWidget::leaveEvent(event);
}

// Losing the mouse (another window, a hidden view, Escape) ends a drag without a drop.
void CTesselView::focusOutEvent(QFocusEvent* event) {
  // A popup taking focus, such as a menu, does not end the drag.
  if (dragging_ && event->reason() != Qt::PopupFocusReason) CancelDrag();
  QWidget::focusOutEvent(event);
}

void CTesselView::hideEvent(QHideEvent* event) {
  if (dragging_) CancelDrag();
  QWidget::hideEvent(event);
}

void CTesselView::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while something is under way. Otherwise the base class gets it.
  if (event->key() == Qt::Key_Escape && (dragging_ || rulerAnchored_ || selectAnchored_)) {
    CancelDrag();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- Information under the mouse ---------------------------------------------------------------

void CTesselView::ShowInfoAt(const QPoint& at) {
  // The window is placed one pixel below and to the right of the mouse. It flips to the other side
  // only where it would overflow and the other side has room. With ClientWidth 800, at.x 700 and
  // width 200: 901 > 800 and 499 >= 0, so x = 499 and the pointer faces right.
  if (busy_ || !doc_.resultsValid || !showInfoWindow_ || !Inside(at)) return;
  const CGraphFrame frame = CGraphFrame::Make(doc_, view_.visibleWindow, ClientWidth(), ClientHeight());
  const QString text = InformationText(doc_, frame, at.x(), at.y());
  const QSize size = info_->SetText(text);
  int x = at.x() + 1;
  int y = at.y() + 1;
  bool pointRight = false;
  bool pointDown = false;
  if (x + size.width() > ClientWidth() && at.x() - size.width() - 1 >= 0) {
    x = at.x() - size.width() - 1;
    pointRight = true;
  }
  if (y + size.height() > ClientHeight() && at.y() - size.height() - 1 >= 0) {
    y = at.y() - size.height() - 1;
    pointDown = true;
  }
  info_->SetPointer(pointRight, pointDown);
  const QRect place(QPoint(x, y), size);
  // The window gets the piece of the screen it covers to paint over. Before the first paint
  // screen_ is null, and CInfoWnd then uses white.
  info_->SetBackground(screen_.isNull() ? QImage() : screen_.copy(place));
  info_->setGeometry(place);
  info_->show();
  info_->raise();
  hoverPoint_ = at;
}
