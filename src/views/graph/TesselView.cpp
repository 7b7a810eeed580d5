#include "views/graph/TesselView.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

#include "document/TesselDoc.h"
#include "render/Legend.h"

CTesselView::CTesselView(CTesselDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("graphView");
  setAutoFillBackground(false);
  setMinimumSize(100, 100);
}

void CTesselView::SetDocumentBusy(bool busy) {
  busy_ = busy;
  update();
}

void CTesselView::ResetZoom() { view_.visibleWindow = CVisibleWindow(); }
void CTesselView::ResetSelection() {}

void CTesselView::Redraw() {
  QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void CTesselView::resizeEvent(QResizeEvent* event) {
  // Only the UI thread writes these, and only while no worker reads them.
  if (!busy_) {
    doc_.graph.clientWidth = event->size().width();
    doc_.graph.clientHeight = event->size().height();
  }
  QWidget::resizeEvent(event);
}

void CTesselView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (busy_) return;  // a worker owns the document until it ends
  PaintGraph(doc_, view_, painter, width(), height());
  // The legend stands over the graph's top-right corner, as its own window will.
  if (view_.legendShown) DrawLegend(painter, UpdateLegend(doc_), view_.legendRect);
  if (doc_.baseStations.empty() && !doc_.mapLoaded) {
    painter.setPen(Qt::gray);
    painter.drawText(rect(), Qt::AlignCenter, "Create a new project (File > New Project) to load survey logs.");
  }
}
