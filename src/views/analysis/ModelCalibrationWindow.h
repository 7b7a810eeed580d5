// "Model Calibration": a standard propagation model tuned to the survey's averaged
// points, beside Station Analysis. The model, the mobile height and the filters are
// chosen at the top; "Calibrate" fits the selected (or all) stations and shows the table
// of constants and errors, and the measured-against-predicted and residual plots of the
// stations together or of one station. "Save Report..." writes the HTML page.
#pragma once

#include <QWidget>
#include <optional>

#include "analysis/Calibration.h"

class CTesselDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class CCalibrationPlotWidget;

class CModelCalibrationWindow : public QWidget {
  Q_OBJECT
 public:
  CModelCalibrationWindow(CTesselDoc& doc, QWidget* parent = nullptr);

  // Brings the window up (the stations may have changed since it was last shown).
  void ShowWindow();
  // The settings the controls hold; nothing, with the reason, when a box holds no number.
  std::optional<CCalibrationSettings> Settings(QString* problem = nullptr) const;
  // The stations the scope names: the selected ones or all.
  std::vector<int> Stations() const;
  const std::optional<CCalibrationResult>& Result() const { return result_; }
  // The page of the last result; false with the reason.
  bool SaveReport(const QString& path, QString* error = nullptr) const;

 public slots:
  // Calibrates with the controls' settings; false (and the reason shown) without a result.
  bool Calibrate();
  void SaveReportAs();
  // A run, a marker move or a typed position changed the stations: the result is stale.
  void ModelChanged();

 private:
  void ModelChosen();
  void FillTable();
  void FillPlotChooser();
  void ShowMessage(const QString& text, bool error);

  CTesselDoc& doc_;
  std::optional<CCalibrationResult> result_;
  int plotStation_ = -1;  // -1: the stations together
  QComboBox* model_ = nullptr;
  QLineEdit* rxHeight_ = nullptr;
  QLineEdit* minDistance_ = nullptr;
  QLineEdit* maxDistance_ = nullptr;
  QLineEdit* floor_ = nullptr;
  QLineEdit* margin_ = nullptr;
  QSpinBox* binPoints_ = nullptr;
  QComboBox* scope_ = nullptr;
  QPushButton* calibrate_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* message_ = nullptr;
  QTableWidget* table_ = nullptr;
  QComboBox* plotChooser_ = nullptr;
  CCalibrationPlotWidget* scatter_ = nullptr;
  CCalibrationPlotWidget* residuals_ = nullptr;
};
