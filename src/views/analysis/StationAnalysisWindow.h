// "Station Analysis": the path-loss plot and the route profile of a chosen station, with
// a station chooser; prints and saves as PNG. Tell it when a model changes.
#pragma once

#include <QImage>
#include <QWidget>

#include "render/StationPlots.h"

class CTesselDoc;
class QComboBox;
class QLabel;
class QPushButton;
class CStationPlotWidget;

class CStationAnalysisWindow : public QWidget {
  Q_OBJECT
 public:
  CStationAnalysisWindow(CTesselDoc& doc, QWidget* parent = nullptr);

  // Chooses the station and brings the window up.
  void ShowStation(int station);
  int Station() const { return station_; }
  // The "No propagation model: ..." line of a station without a model, else empty.
  QString ReasonText() const;
  // Both plots one above the other on white; null without a model.
  QImage Picture(QSize plotSize = QSize(1000, 650)) const;
  // Writes Picture() through a temporary file; false with the reason.
  bool SavePng(const QString& path, QString* error = nullptr) const;

 public slots:
  // A run, a marker move or a typed position changed the stations or their models.
  void ModelChanged();
  void Print();
  void SaveAsPng();

 private:
  void FillChooser();
  void Refresh();
  ProfileAxis Along() const;

  CTesselDoc& doc_;
  int station_ = -1;
  CStationModelView view_;  // of station_, as of the last change
  QComboBox* chooser_ = nullptr;
  QComboBox* along_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* save_ = nullptr;
  CStationPlotWidget* pathLoss_ = nullptr;
  CStationPlotWidget* profile_ = nullptr;
};
