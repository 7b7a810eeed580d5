// The right pane: the graph of the project, with its click modes (ruler, move a base
// station, select points, zoom in and out), wheel zoom, scroll bars, legend and
// information windows.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "document/UiServices.h"
#include "render/GraphPainter.h"
#include "render/Legend.h"

class CTesselDoc;
class QScrollBar;

// The legend box in the graph's top-right corner.
class CLegendWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CLegendWnd(QWidget* parent);
  CLegendData data;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The speech bubble beside the mouse.
class CInfoWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CInfoWnd(QWidget* parent);
  // Stores the text and returns the size it needs.
  QSize SetText(const QString& text);
  void SetPointer(bool pointRight, bool pointDown);
  // What lies under the window, for its shadow.
  void SetBackground(const QImage& under) { under_ = under; }
  QString Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QImage under_;
  bool pointRight_ = false;
  bool pointDown_ = false;
};

class CTesselView : public QWidget, public IGraphView {
  Q_OBJECT
 public:
  CTesselView(CTesselDoc& doc, QWidget* parent = nullptr);

  void SetDocumentBusy(bool busy);

  void ResetZoom() override;
  void ResetSelection() override;
  void Redraw() override;
  // The document changed: paint the graph again.
  void Invalidate();

  // The graph's commands: whether one is enabled and checked now (nothing for ids that
  // are not the graph's), and carrying it out.
  std::optional<bool> CommandEnabled(int id) const;
  std::optional<bool> CommandChecked(int id) const;
  bool OnCommand(int id);

  // The graph's client size (the window less its scroll bars).
  int ClientWidth() const;
  int ClientHeight() const;
  const CGraphViewState& ViewState() const { return view_; }
  CGraphViewState& ViewState() { return view_; }
  QScrollBar* VerticalBar() const { return vBar_; }
  QScrollBar* HorizontalBar() const { return hBar_; }
  CLegendWnd* LegendWindow() const { return legend_; }
  CInfoWnd* InfoWindow() const { return info_; }
  // The picture of the last paint, rubber bands included.
  QImage ScreenImage() const { return screen_; }

  enum class Mode { None, Ruler, MoveStation, SelectPoints, ZoomIn, ZoomOut };
  Mode ClickMode() const { return mode_; }
  bool InfoWindowEnabled() const { return showInfoWindow_; }
  // A station drag ends without a drop (the capture was lost): the station goes back.
  void CancelDrag();
  // Shows the information for the mouse resting at (mx, my).
  void ShowInfoAt(const QPoint& at);

 signals:
  // The position readout for the status bar.
  void positionText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void SetMode(Mode mode);
  bool Inside(const QPoint& p) const;
  void InvalidPoint(const char* text);
  void ApplyScrollBars();
  void ScrollAction(bool vertical, int action);
  void FitInWindow();
  void FitInMapAndPath(int width = 0, int height = 0);
  void UpdateCursor();
  // After any zoom: the scroll bars follow the visible window, and the graph repaints.
  void ZoomChanged();

  CTesselDoc& doc_;
  CGraphViewState view_;
  bool busy_ = false;
  bool dirty_ = true;
  QImage graph_;   // the painted graph
  QImage screen_;  // the graph with what the mouse draws over it
  QRect overlayDrawn_;  // where screen_ differs from graph_
  QRect OverlayRect() const;  // what the mouse draws now covers
  Mode mode_ = Mode::None;
  bool showInfoWindow_ = false;
  int hitBsIndex_ = -1;
  QPoint rulerStart_, selectStart_, mouse_, hoverPoint_;
  bool rulerAnchored_ = false;
  // The first ruler point was a click (no drag): the next click gives the second.
  bool rulerAwaitingSecond_ = false;
  bool selectAnchored_ = false;
  bool dragging_ = false;
  QScrollBar* vBar_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  CLegendWnd* legend_ = nullptr;
  CInfoWnd* info_ = nullptr;
  QTimer hoverTimer_;
};
