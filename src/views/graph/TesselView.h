// The right pane: the graph of the project. Painting grows here with the render layer.
#pragma once

#include <QWidget>

#include "document/UiServices.h"
#include "render/GraphPainter.h"

class CTesselDoc;

class CTesselView : public QWidget, public IGraphView {
  Q_OBJECT
 public:
  CTesselView(CTesselDoc& doc, QWidget* parent = nullptr);

  void SetDocumentBusy(bool busy);

  void ResetZoom() override;
  void ResetSelection() override;
  void Redraw() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CTesselDoc& doc_;
  CGraphViewState view_;
  bool busy_ = false;
};
