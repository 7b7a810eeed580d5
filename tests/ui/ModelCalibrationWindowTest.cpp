/*
 * Tests the model calibration window from the outside. A helper fills a document with two base
 * stations whose readings straddle an urban Hata path-loss curve with a raised first constant. The
 * tests find child widgets by object name, set the scope and typed fields, and run the
 * calibration. They then check the result, table, plots, report file, and that ModelChanged drops
 * a stale result. The last test checks that the main frame's menu entry opens one window and
 * reuses it on later triggers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <filesystem>

#include "app/MainFrame.h"
#include "document/TesselDoc.h"
#include "support/ImageChecks.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "views/analysis/ModelCalibrationWindow.h"

namespace {

// Station 0, "North", has its antenna details and points 2 dB either side of the urban
// Hata model with K1 4 dB higher; station 1 has no transmit power.
void AddStations(CTesselDoc& doc) {
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.metresPerUnit = 1.0;
  // The three vectors are sized together so that each station index also has a channel entry and
  // an antenna-details entry.
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  doc.apFiles.resize(2);
  CModelConstants k = DefaultConstants(PropagationModel::HataUrban, 900, 1.5);
  // The first test expects calibration to recover this raised first constant to within 0.05.
  k[0] += 4;
  for (int s = 0; s < 2; ++s) {
    CAPInfo& bs = doc.baseStations[size_t(s)];
    bs.frequencyMHz = 900;
    bs.name = s == 0 ? "North" : "South";
    bs.colour = 0x0000C0;
    bs.isLocated = 1;
    for (int i = 0; i < 200; ++i) {
      // Distances are spread logarithmically: i = 0 gives 0.2 km and i = 199 gives 0.2 * 20 = 4
      // km, each step multiplying by 20^(1/199).
      const double km = 0.2 * std::pow(20.0, i / 199.0);
      // Alternating -2 and +2 dB keeps the mean error at zero, and the spread is sqrt(200 * 4 /
      // 199) ≈ 2.005, which the table shows as "2.01".
      bs.points.emplace_back(1000 * km, 0, 50 - PathLossDb(k, km, 30, 1.5) + (i % 2 ? 2 : -2), 1);
    }
  }
  // Only station 0 gets power, antenna and height, so the all-stations calibration fails on
  // station 1.
  doc.apFiles[0].power = "40";
  doc.apFiles[0].antenna = "10";
  doc.apFiles[0].height = "30";
}

}  // namespace

TEST(ModelCalibrationWindow, CalibratesTheChosenStationsAndShowsTheTableAndPlots) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  AddStations(doc);
  CModelCalibrationWindow window(doc);
  EXPECT_EQ(window.windowTitle(), "Model Calibration");
  auto* scope = window.findChild<QComboBox*>("stationScope");
  auto* message = window.findChild<QLabel*>("calibrationMessage");
  auto* table = window.findChild<QTableWidget*>("calibrationTable");
  auto* chooser = window.findChild<QComboBox*>("plotChooser");
  auto* save = window.findChild<QPushButton*>("saveReport");
  ASSERT_TRUE(scope && message && table && chooser && save);
  EXPECT_EQ(window.findChild<QComboBox*>("modelChoice")->currentText(), "Okumura-Hata, urban (small/medium city)");
  EXPECT_EQ(window.findChild<QLineEdit*>("maxDistance")->placeholderText(), "20");

  // All stations: station 1 has no power; no result, and the message says so.
  scope->setCurrentIndex(1);
  EXPECT_FALSE(window.Calibrate());
  EXPECT_TRUE(message->text().contains("No transmit power in the antenna details of South (station 1)"));
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_FALSE(save->isEnabled());

  // The selected station alone.
  doc.baseStations[0].isSelected = 1;
  // Index 0 limits calibration to selected stations, so station 0 is marked selected first.
  scope->setCurrentIndex(0);
  // Clicking the button instead of calling Calibrate() checks that the button is connected to the
  // calibration.
  window.findChild<QPushButton*>("calibrate")->click();
  ASSERT_TRUE(window.Result().has_value()) << message->text().toStdString();
  const CCalibrationResult& r = *window.Result();
  EXPECT_NEAR(r.joint.tuned[0], DefaultConstants(PropagationModel::HataUrban, 900, 1.5)[0] + 4, 0.05);
  // There is one row for the single chosen station plus the joint row.
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), "0: North");
  EXPECT_EQ(table->item(1, 0)->text(), "All together");
  EXPECT_EQ(table->item(1, 7)->text(), "0.00");  // mean error after
  EXPECT_EQ(table->item(1, 8)->text(), "2.01");  // 2 dB either side, n - 1
  EXPECT_EQ(table->item(0, 11)->text(), "-");  // no raw readings to check
  EXPECT_EQ(chooser->count(), 2);
  EXPECT_TRUE(save->isEnabled());
  // The window is given a real size so the plots have area to paint before they are grabbed.
  window.resize(1200, 900);
  for (const char* name : {"scatterPlot", "residualPlot"}) {
    QWidget* plot = window.findChild<QWidget*>(name);
    ASSERT_NE(plot, nullptr);
    EXPECT_FALSE(AllWhite(plot->grab().toImage())) << name;
  }
  // After the chooser switches, the scatter plot redraws for the other entry and must still show
  // something.
  chooser->setCurrentIndex(1);
  EXPECT_FALSE(AllWhite(window.findChild<QWidget*>("scatterPlot")->grab().toImage()));

  CTempDir dir;
  QString error;
  EXPECT_TRUE(window.SaveReport(QString::fromStdString(dir.File("c.html")), &error)) << error.toStdString();
  EXPECT_TRUE(std::filesystem::exists(dir.File("c.html")));

  // A stale result goes when the stations change.
  window.ModelChanged();
  EXPECT_FALSE(window.Result().has_value());
  EXPECT_FALSE(save->isEnabled());
}

TEST(ModelCalibrationWindow, ATypedNumberMustBeOne) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  AddStations(doc);
  CModelCalibrationWindow window(doc);
  window.findChild<QComboBox*>("stationScope")->setCurrentIndex(0);
  doc.baseStations[0].isSelected = 1;
  // A comma decimal separator is rejected, and Settings reports which field is wrong.
  window.findChild<QLineEdit*>("rxHeight")->setText("1,5");
  QString problem;
  EXPECT_FALSE(window.Settings(&problem).has_value());
  EXPECT_EQ(problem, "The mobile height is not a number.");
  EXPECT_FALSE(window.Calibrate());
  window.findChild<QLineEdit*>("rxHeight")->setText("3");
  // Max distance is left empty, so Settings falls back to its placeholder value of 20.
  window.findChild<QLineEdit*>("minDistance")->setText("0.5");
  const auto settings = window.Settings();
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->mobileHeightM, 3);
  EXPECT_EQ(*settings->minDistanceKm, 0.5);
  EXPECT_EQ(*settings->maxDistanceKm, 20);  // the model's
  EXPECT_TRUE(window.Calibrate());
}

TEST(ModelCalibrationWindow, OpensFromTheViewMenu) {
  CMainFrame frame;
  QAction* entry = nullptr;
  for (QAction* a : frame.findChildren<QAction*>())
    if (a->text() == "&Model Calibration...") entry = a;
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isEnabled());
  entry->trigger();
  auto* window = frame.findChild<CModelCalibrationWindow*>("modelCalibration");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  window->hide();
  entry->trigger();  // the same window again
  // A single child window after the second trigger shows the entry reuses the existing window.
  EXPECT_EQ(frame.findChildren<CModelCalibrationWindow*>().size(), 1);
  EXPECT_TRUE(window->isVisible());
  window->hide();
}
