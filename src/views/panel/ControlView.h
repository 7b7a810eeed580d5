// The left pane: the control panel. For now it lists the project's base stations;
// the full panel of sections and custom controls grows on this widget.
#pragma once

#include <QWidget>

#include "document/UiServices.h"

class CTesselDoc;
class QTreeWidget;
class QLabel;

class CControlView : public QWidget, public IControlPanel {
  Q_OBJECT
 public:
  CControlView(CTesselDoc& doc, QWidget* parent = nullptr);

  // While a worker runs the panel must not read the document.
  void SetDocumentBusy(bool busy);

  // IControlPanel (called from any thread; work is handed to the UI thread).
  void RebuildTreeIcons() override;
  void RebuildTree() override;
  void ResetSelection() override;
  void EnableButton(PanelButton button, bool enabled) override;
  void CollapseSections() override;
  void SetPowerRange(int low, int high) override;
  void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) override;
  void Redraw() override;

 public slots:
  void RefreshFromDocument();

 private:
  template <class F>
  void OnUiThread(F&& f);

  CTesselDoc& doc_;
  QTreeWidget* tree_;
  QLabel* status_;
  bool busy_ = false;
};
