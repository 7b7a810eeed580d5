/*
 * Paints the map view and keeps its picture caches, its scroll bars, its legend and info child
 * windows, its mode cursors and its command handling. graph_ holds the full rendering from
 * PaintGraph. It is rebuilt only when Invalidate has set dirty_ or the client size changes.
 * screen_ is a copy of graph_ on which the selection band, the ruler line and the dragged marker
 * are drawn. Each paint restores only the previous overlay's rectangle from graph_. Scroll-bar
 * actions move view_ through ScrollVertical or ScrollHorizontal and force a rebuild. Commands pass
 * CommandEnabled before OnCommand acts on them.
 */
#include "views/graph/TesselView.h"

#include <QApplication>
#include <QBitmap>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "mapping/Coordinates.h"
#include "mapping/WorldWindow.h"
#include "render/ColourPaths.h"
#include "render/GraphInteraction.h"
#include "render/GraphPictures.h"
#include "views/CommandIds.h"
#include "views/UiThread.h"
#include "views/graph/GraphDialogs.h"

using namespace command;

namespace {

// The click modes' cursors, drawn here: a magnifier with a plus or a minus, and a ruler.
QCursor MagnifierCursor(bool plus) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(255, 255, 255, 200));
  // The lens is a circle of radius 9 around (12,12) with a handle to the lower right. The hotspot
  // is the lens centre, so a zoom aims at it.
  p.drawEllipse(QPointF(12, 12), 9, 9);
  p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(19, 19), QPointF(28, 28));
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(8, 12), QPointF(16, 12));
  if (plus) p.drawLine(QPointF(12, 8), QPointF(12, 16));
  return QCursor(pixmap, 12, 12);
}

QCursor RulerCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(250, 220, 90));
  QPolygon body;
  body << QPoint(1, 8) << QPoint(8, 1) << QPoint(30, 23) << QPoint(23, 30);
  p.drawPolygon(body);
  // Six ticks lie 4 px apart along the body, alternating 4 px and 2 px long. The hotspot is the
  // marked corner (0,0).
  for (int k = 0; k < 6; ++k) {
    const int at = 6 + k * 4;
    const int len = k % 2 ? 2 : 4;
    p.drawLine(at - 2, at - 4 + 2, at - 2 + len, at - 4 + 2 - len);
  }
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(0, 0, 4, 0);
  p.drawLine(0, 0, 0, 4);
  return QCursor(pixmap, 0, 0);
}

}  // namespace

// ---- Legend and information windows ---------------------------------------------------------

CLegendWnd::CLegendWnd(QWidget* parent) : QWidget(parent) {
  setObjectName("legendWindow");
  // The legend lies over the map, so clicks and moves must fall through to the view beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void CLegendWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawLegend(p, data, rect());
}

CInfoWnd::CInfoWnd(QWidget* parent) : QWidget(parent) {
  setObjectName("infoWindow");
  // Like the legend, the bubble lets mouse events through to the view.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

QSize CInfoWnd::SetText(const QString& text) {
  text_ = text;
  update();
  // The size is computed from the text alone. The caller sets the geometry itself.
  return InfoWindowSize(text);
}

// The flags take effect on the next paint, which the caller's show() brings.
void CInfoWnd::SetPointer(bool pointRight, bool pointDown) {
  pointRight_ = pointRight;
  pointDown_ = pointDown;
}

void CInfoWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The stored background is used only if it matches the current size. Otherwise a white one is
  // drawn under the bubble.
  QImage under = under_.size() == size() ? under_ : QImage(size(), QImage::Format_RGB32);
  if (under_.size() != size()) under.fill(Qt::white);
  DrawInfoBubble(p, rect(), under, text_, pointRight_, pointDown_);
}

// ---- The view --------------------------------------------------------------------------------

CTesselView::CTesselView(CTesselDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("graphView");
  setAutoFillBackground(false);
  setMinimumSize(100, 100);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  vBar_ = new QScrollBar(Qt::Vertical, this);
  hBar_ = new QScrollBar(Qt::Horizontal, this);
  for (QScrollBar* bar : {vBar_, hBar_}) {
    // The bars stay hidden until a zoom. actionTriggered fires with the slider already moved, and
    // ScrollAction then sets it back to the position view_ accepts.
    bar->setRange(0, 1000);
    bar->hide();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { ScrollAction(bar == vBar_, action); });
  }
  legend_ = new CLegendWnd(this);
  legend_->setWindowTitle("Legned Window");
  info_ = new CInfoWnd(this);
  info_->setWindowTitle("Info Window");
  hoverTimer_.setSingleShot(true);
  // The info window waits the style's tooltip delay. The timer is single-shot and restarted on
  // each move, and its timeout uses the latest mouse_.
  hoverTimer_.setInterval(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
  connect(&hoverTimer_, &QTimer::timeout, this, [this] { ShowInfoAt(mouse_); });
}

void CTesselView::SetDocumentBusy(bool busy) {
  VELTRANO_ASSERT_UI_THREAD(this);
  busy_ = busy;
  // A pending hover is stopped because ShowInfoAt reads the document the worker now owns.
  if (busy) {
    hoverTimer_.stop();
    info_->hide();
  }
  Invalidate();
}

void CTesselView::ResetZoom() {
  VELTRANO_ASSERT_UI_THREAD(this);
  // Scroll bars are not touched here. FitInWindow and FitInMapAndPath call ApplyScrollBars
  // afterwards.
  view_.visibleWindow = CVisibleWindow();
  view_.hScrollPos = view_.vScrollPos = 0;
  // The bars go with the zoom even while the legend keeps the paint from touching them.
  view_.isZoomed = 0;
  view_.scrollBarsShown = false;
}
void CTesselView::ResetSelection() { VELTRANO_ASSERT_UI_THREAD(this); }

void CTesselView::Redraw() {
  VELTRANO_ASSERT_UI_THREAD(this);
  // The Invalidate is queued and runs after the current event. Invalidate itself marks the graph
  // dirty at once.
  QMetaObject::invokeMethod(this, [this] { Invalidate(); }, Qt::QueuedConnection);
}

void CTesselView::Invalidate() {
  VELTRANO_ASSERT_UI_THREAD(this);
  dirty_ = true;
  update();
}

int CTesselView::ClientWidth() const {
  // The bar's width is subtracted only while it is shown. The result is at least 1, so a frame
  // never has zero size.
  return std::max(1, width() - (!vBar_->isHidden() ? vBar_->sizeHint().width() : 0));
}
int CTesselView::ClientHeight() const {
  return std::max(1, height() - (!hBar_->isHidden() ? hBar_->sizeHint().height() : 0));
}

bool CTesselView::Inside(const QPoint& p) const {
  // The right and bottom edges are exclusive: with ClientWidth 800, x = 799 is inside and x = 800
  // is not.
  return p.x() >= 0 && p.y() >= 0 && p.x() < ClientWidth() && p.y() < ClientHeight();
}

void CTesselView::InvalidPoint(const char* text) { doc_.ui.ShowMessage(text, "Invalid Point", MsgIcon::Error); }

void CTesselView::resizeEvent(QResizeEvent* event) {
  ApplyScrollBars();
  // Only the UI thread writes these, and only while no worker reads them.
  if (!busy_) {
    doc_.graph.clientWidth = ClientWidth();
    doc_.graph.clientHeight = ClientHeight();
  }
  // The next paint rebuilds graph_ at the new size.
  dirty_ = true;
  QWidget::resizeEvent(event);
}

void CTesselView::ApplyScrollBars() {
  const bool shown = view_.scrollBarsShown;
  const int vw = vBar_->sizeHint().width();
  const int hh = hBar_->sizeHint().height();
  // While the bars are shown, each is shortened by the other's thickness. This leaves the
  // bottom-right square that paintEvent fills.
  vBar_->setGeometry(width() - vw, 0, vw, height() - (shown ? hh : 0));
  hBar_->setGeometry(0, height() - hh, width() - (shown ? vw : 0), hh);
  // Visibility is switched only when it changes. The client size then changes too, so the graph
  // must be rebuilt.
  if (!vBar_->isHidden() != shown) {
    vBar_->setVisible(shown);
    hBar_->setVisible(shown);
    dirty_ = true;
  }
  const double xExt = view_.visibleWindow.x1 - view_.visibleWindow.x0;
  const double yExt = view_.visibleWindow.y1 - view_.visibleWindow.y0;
  const int text = fontMetrics().height();
  vBar_->setSingleStep(ScrollLineStep(ClientHeight(), yExt, text));
  vBar_->setPageStep(ScrollPageStep(ClientHeight(), yExt));
  hBar_->setSingleStep(ScrollLineStep(ClientWidth(), xExt, text));
  hBar_->setPageStep(ScrollPageStep(ClientWidth(), xExt));
  // With signals blocked, setting the values sends nothing back to this view.
  QSignalBlocker blockV(vBar_);
  QSignalBlocker blockH(hBar_);
  vBar_->setValue(view_.vScrollPos);
  hBar_->setValue(view_.hScrollPos);
}

void CTesselView::ScrollAction(bool vertical, int action) {
  QScrollBar* bar = vertical ? vBar_ : hBar_;
  ::ScrollAction how = ::ScrollAction::Track;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: how = ::ScrollAction::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: how = ::ScrollAction::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: how = ::ScrollAction::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: how = ::ScrollAction::PageDown; break;
    case QAbstractSlider::SliderToMinimum: how = ::ScrollAction::Top; break;
    case QAbstractSlider::SliderToMaximum: how = ::ScrollAction::Bottom; break;
    case QAbstractSlider::SliderMove: how = ::ScrollAction::Track; break;
    // Actions not listed return before view_ is touched.
    default: return;
  }
  const int text = fontMetrics().height();
  if (vertical)
    ScrollVertical(view_, how, bar->sliderPosition(), ClientHeight(), text);
  else
    ScrollHorizontal(view_, how, bar->sliderPosition(), ClientWidth(), text);
  // The slider goes back to the position view_ accepted, which can differ from where it was
  // dragged.
  bar->setSliderPosition(vertical ? view_.vScrollPos : view_.hScrollPos);
  Invalidate();
}

QRect CTesselView::OverlayRect() const {
  QRect r;
  // Each rectangle is grown by 3 px so that the line pens are covered. The marker's rectangle
  // starts 16 px up and left of the mouse, as paintEvent draws the icon.
  if (selectAnchored_) r |= QRect(selectStart_, mouse_).normalized().adjusted(-3, -3, 3, 3);
  if (rulerAnchored_) r |= QRect(rulerStart_, mouse_).normalized().adjusted(-3, -3, 3, 3);
  if (dragging_) r |= QRect(mouse_ - QPoint(16, 16), QSize(kMarkerIconSize, kMarkerIconSize)).adjusted(-1, -1, 1, 1);
  return r;
}

void CTesselView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const int w = ClientWidth();
  const int h = ClientHeight();
  if (busy_) {
    // A worker owns the document until it ends: show the last picture.
    if (!screen_.isNull()) painter.drawImage(0, 0, screen_);
    return;
  }
  // The graph is rebuilt when invalidated or when the client size differs from the cached picture.
  const bool fresh = dirty_ || graph_.size() != QSize(w, h);
  if (fresh) {
    graph_ = QImage(w, h, QImage::Format_RGB32);
    graph_.fill(Qt::white);
    QPainter p(&graph_);
    PaintGraph(doc_, view_, p, w, h);
    if (doc_.baseStations.empty() && !doc_.mapLoaded) {
      p.setPen(Qt::gray);
      p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, "Create a new project (File > New Project) to load survey logs.");
    }
    dirty_ = false;
    // The legend window sits where the paint placed it.
    if (view_.legendShown && doc_.showLegend) {
      legend_->data = UpdateLegend(doc_);
      legend_->setGeometry(view_.legendRect);
      legend_->show();
      legend_->update();
    } else {
      legend_->hide();
    }
    // If the painted state changed whether the bars show, they are applied after this paint. A
    // rebuild follows because the client size changes.
    if (!vBar_->isHidden() != view_.scrollBarsShown) QMetaObject::invokeMethod(this, [this] {
        ApplyScrollBars();
        Invalidate();
      }, Qt::QueuedConnection);
  }
  // A rebuilt graph is copied in full. Otherwise only the previous overlay's rectangle is
  // restored.
  if (screen_.size() != graph_.size() || fresh) {
    screen_ = graph_.copy();
  } else if (!overlayDrawn_.isEmpty()) {
    // Only what the last band, ruler or marker covered is put back: a mouse move does
    // not copy the whole graph.
    QPainter restore(&screen_);
    // Source mode copies the graph's pixels as they are, without blending them over the old
    // overlay.
    restore.setCompositionMode(QPainter::CompositionMode_Source);
    restore.drawImage(overlayDrawn_.topLeft(), graph_, overlayDrawn_);
  }
  // The rectangle remembered here is what the next paint restores.
  overlayDrawn_ = OverlayRect();
  {
    QPainter over(&screen_);
    if (selectAnchored_) {
      QRect band = QRect(selectStart_, mouse_).normalized().adjusted(-1, -1, 1, 1);
      // The band is kept from starting left of or above the view's first pixel.
      band.setLeft(std::max(0, band.left()));
      band.setTop(std::max(0, band.top()));
      over.setPen(QPen(QColor(50, 50, 10), 1, Qt::DashLine));
      over.setBrush(Qt::NoBrush);
      over.drawRect(band);
    }
    if (rulerAnchored_) {
      over.setPen(QPen(Qt::blue, 1, Qt::DotLine));
      over.drawLine(rulerStart_, mouse_);
    }
    // The index is checked against the current station count before the icon is read.
    if (dragging_ && hitBsIndex_ >= 0 && size_t(hitBsIndex_) < doc_.baseStations.size())
      over.drawImage(mouse_ - QPoint(16, 16), MarkerIcon(doc_.baseStations[size_t(hitBsIndex_)].markerIcon));
  }
  // Only the requested part of the picture is copied to the widget.
  const QRect part = event->rect().intersected(screen_.rect());
  painter.drawImage(part.topLeft(), screen_, part);
  // The square between the two bars is filled with the window colour.
  if (!vBar_->isHidden()) painter.fillRect(QRect(w, h, width() - w, height() - h), palette().window());
}

// ---- Modes and commands ----------------------------------------------------------------------

void CTesselView::SetMode(Mode mode) {
  mode_ = mode;
  // Leaving any mode drops a half-done ruler or rectangle. dragging_ is not touched here.
  rulerAnchored_ = selectAnchored_ = rulerAwaitingSecond_ = false;
  UpdateCursor();
}

void CTesselView::UpdateCursor() {
  switch (mode_) {
    case Mode::ZoomIn: setCursor(MagnifierCursor(true)); break;
    case Mode::ZoomOut: setCursor(MagnifierCursor(false)); break;
    case Mode::Ruler: setCursor(RulerCursor()); break;
    default: unsetCursor(); break;
  }
}

// nullopt marks an id this view does not handle, and OnCommand then returns false. A disabled
// command is taken without action.
std::optional<bool> CTesselView::CommandEnabled(int id) const {
  const bool shown = doc_.resultsValid || doc_.showRawReadings;
  switch (id) {
    case kRuler:
    case kMoveStation:
    case kZoomIn:
    case kZoomOut:
    case kFitWindow:
    case kFitMapPath: return shown;
    case kSelectPoints: return doc_.canSelectPoints != 0;
    case kInfoWindow:
    case kLegend: return doc_.resultsValid != 0;
    case kMapInfo: return doc_.mapLoaded && doc_.mapKind == kMapGeo;
    case kDirections: return doc_.CanToggleDirections();
    case kGeoCodeMap: return doc_.CanToggleGeoCodeMap();
    default: return std::nullopt;
  }
}

std::optional<bool> CTesselView::CommandChecked(int id) const {
  switch (id) {
    case kRuler: return mode_ == Mode::Ruler;
    // Move Station is shown checked only while station markers are also visible.
    case kMoveStation: return mode_ == Mode::MoveStation && doc_.showBsMarkers;
    case kSelectPoints: return mode_ == Mode::SelectPoints && doc_.showRawReadings;
    case kZoomIn: return mode_ == Mode::ZoomIn;
    case kZoomOut: return mode_ == Mode::ZoomOut;
    case kInfoWindow: return showInfoWindow_;
    case kLegend: return doc_.showLegend != 0;
    case kDirections: return view_.showDirections != 0;
    case kGeoCodeMap: return doc_.graph.showMap != 0;
    default: return std::nullopt;
  }
}

bool CTesselView::OnCommand(int id) {
  std::optional<bool> enabled = CommandEnabled(id);
  if (!enabled) return false;
  if (!*enabled) return true;
  // Choosing the active mode again returns to Mode::None.
  auto toggle = [&](Mode m) { SetMode(mode_ == m ? Mode::None : m); };
  switch (id) {
    case kRuler: toggle(Mode::Ruler); break;
    case kMoveStation:
      // The command does nothing while markers are hidden, even though it is enabled.
      if (!doc_.showBsMarkers) break;
      toggle(Mode::MoveStation);
      if (mode_ == Mode::MoveStation) doc_.ui.UpdateAllViews();
      break;
    case kSelectPoints:
      toggle(Mode::SelectPoints);
      Invalidate();
      break;
    case kZoomIn: toggle(Mode::ZoomIn); break;
    case kZoomOut: toggle(Mode::ZoomOut); break;
    case kFitWindow: FitInWindow(); break;
    case kFitMapPath: FitInMapAndPath(); break;
    case kInfoWindow:
      showInfoWindow_ = !showInfoWindow_;
      if (!showInfoWindow_) info_->hide();
      break;
    case kLegend:
      doc_.showLegend = doc_.showLegend ? 0 : 1;
      if (!doc_.showLegend) legend_->hide();
      Invalidate();
      break;
    case kMapInfo: {
      CSilentFeedback quiet;
      // If MapInformation gives no value, no dialog opens.
      if (auto info = MapInformation(doc_, quiet)) {
        auto q = [](const std::string& s) { return QString::fromStdString(s); };
        CMapInfoDlg dialog(q(info->north), q(info->south), q(info->east), q(info->west), q(info->length),
                           q(info->width), this);
        dialog.exec();
      }
      break;
    }
    case kDirections: {
      // The compass picture is rebuilt before the repaint that shows it.
      if (doc_.ToggleDirections(view_.showDirections)) view_.compassBitmap = BuildCompass(doc_);
      Invalidate();
      break;
    }
    case kGeoCodeMap: {
      const CVisibleWindow& w = view_.visibleWindow;
      // The visible window's fractions become a world rectangle. With viewOrigin.x 10, viewSpan.x
      // 4, x0 0.25 and x1 0.75, the left edge is 11 and the width is 2.
      doc_.ToggleGeoCodeMap(doc_.viewOrigin.x + doc_.viewSpan.x * w.x0, doc_.viewOrigin.y + doc_.viewSpan.y * w.y0,
                            doc_.viewSpan.x * (w.x1 - w.x0), doc_.viewSpan.y * (w.y1 - w.y0));
      Invalidate();
      break;
    }
    default: return false;
  }
  return true;
}

void CTesselView::FitInWindow() {
  FitWorldWindow(doc_, ClientWidth(), ClientHeight(), false);
  // The zoom is reset only when results or raw readings are shown.
  if (doc_.resultsValid || doc_.showRawReadings) ResetZoom();
  ApplyScrollBars();
  doc_.ui.UpdateAllViews();
  Invalidate();
}

void CTesselView::FitInMapAndPath(int width, int height) {
  if (!doc_.resultsValid && !doc_.showRawReadings) return;
  // The given size is used only if both sides are positive. For example, (0, 600) falls back to
  // the client size for both.
  const bool given = width > 0 && height > 0;
  FitWorldWindowToMapAndPath(doc_, given ? width : ClientWidth(), given ? height : ClientHeight());
  ResetZoom();
  ApplyScrollBars();
  Invalidate();
}
