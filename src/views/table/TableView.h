// The right pane's table window: one row per measurement of the project.
#pragma once

#include <QTableWidget>

class CTesselDoc;

class CTableView : public QTableWidget {
  Q_OBJECT
 public:
  CTableView(CTesselDoc& doc, QWidget* parent = nullptr);
  // Refills the rows from the document.
  void Fill();

 private:
  CTesselDoc& doc_;
};
