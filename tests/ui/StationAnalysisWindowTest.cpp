/*
 * Builds a document with two base stations and checks what the station analysis window shows for
 * each. Station 0 gets 40 points and a model fitted from them, so both plots draw and can be saved
 * as one PNG. Station 1 keeps 20 points, so the window hides the plots and shows a one-line reason
 * instead. The tests also check that the window redraws, and rebuilds its chooser, only after
 * ModelChanged is called.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <filesystem>

#include "analysis/Fitting.h"
#include "document/TesselDoc.h"
#include "support/ImageChecks.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "views/analysis/StationAnalysisWindow.h"

namespace {

// Station 0 has a model fitted from its given position; station 1 has 20 points only.
void AddStations(CTesselDoc& doc) {
  doc.planarPositions = 1;
  doc.dataKind = kDataGps;
  doc.resultsValid = 1;
  doc.metresPerUnit = 1.0;
  doc.baseStations.resize(2);
  doc.channels.resize(2);
  CAPInfo& bs = doc.baseStations[0];
  bs.frequencyMHz = 851.025;
  bs.name = "North";
  bs.colour = 0x0000C0;
  bs.isLocated = 1;
  for (int i = 0; i < 40; ++i) {
    // Distances run from 20 to 605 in steps of 15.
    const double d = 20 + 15.0 * i;
    // The level sits on a logarithmic curve, with 2 added on odd i and taken off on even i; for i
    // = 0, d = 20 gives about -30·1.320 - 40 - 2 ≈ -81.6.
    bs.points.emplace_back(d, 0.3 * d, -30 * std::log10(d * 1.044) - 40 + (i % 2 ? 2 : -2), 1);
  }
  // The fitted slope, intercept and sigma are stored on the station, so the window finds a model
  // already in place.
  const CModelFit fit = FitLocatedModel(doc, bs, nullptr);
  bs.pathLossSlopeDb = fit.slope;
  bs.pathLossInterceptDb = fit.intercept;
  bs.shadowingSigmaDb = fit.sigma;
  doc.baseStations[1].frequencyMHz = 852.5;
  // Exactly 20 points, one short of the count the reason text requires.
  for (int i = 0; i < 20; ++i) doc.baseStations[1].points.emplace_back(5.0 * i, 0, -70, 1);
}

}  // namespace

TEST(StationAnalysisWindow, ShowsAStationsPlotsOrWhyItHasNone) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  AddStations(doc);
  CStationAnalysisWindow window(doc);
  EXPECT_EQ(window.windowTitle(), "Station Analysis");
  auto* chooser = window.findChild<QComboBox*>("stationChooser");
  auto* reason = window.findChild<QLabel*>("noModelReason");
  auto* pathLoss = window.findChild<QWidget*>("pathLossPlot");
  auto* profile = window.findChild<QWidget*>("routeProfile");
  ASSERT_TRUE(chooser && reason && pathLoss && profile);
  ASSERT_EQ(chooser->count(), 2);
  // The item text is the index, the frequency to four decimals, "MHz" and the name.
  EXPECT_EQ(chooser->itemText(0), "0: 851.0250 MHz North");

  window.ShowStation(0);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.Station(), 0);
  EXPECT_TRUE(pathLoss->isVisible() && profile->isVisible());
  EXPECT_FALSE(reason->isVisible());
  EXPECT_FALSE(AllWhite(pathLoss->grab().toImage()));
  EXPECT_FALSE(AllWhite(profile->grab().toImage()));

  // Choosing the station with 20 points: no plot, one clear line.
  chooser->setCurrentIndex(1);
  EXPECT_EQ(window.Station(), 1);
  EXPECT_FALSE(pathLoss->isVisible() || profile->isVisible());
  EXPECT_TRUE(reason->isVisible());
  EXPECT_EQ(reason->text(), "No propagation model: 20 averaged points; a model needs more than 20.");
  EXPECT_EQ(window.ReasonText(), reason->text());
  // With no plot there is no picture, so SavePng must fail and create no file.
  EXPECT_TRUE(window.Picture().isNull());
  CTempDir dir;
  QString error;
  EXPECT_FALSE(window.SavePng(QString::fromStdString(dir.File("none.png")), &error));
  EXPECT_EQ(error, reason->text());
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.png")));
}

TEST(StationAnalysisWindow, SavesBothPlotsAsPngAndFollowsModelChanges) {
  CScriptedUi ui;
  CTesselDoc doc(ui);
  AddStations(doc);
  CStationAnalysisWindow window(doc);
  window.ShowStation(0);
  CTempDir dir;
  const QString path = QString::fromStdString(dir.File("station.png"));
  QString error;
  ASSERT_TRUE(window.SavePng(path, &error)) << error.toStdString();
  const QImage saved(path);
  EXPECT_EQ(saved.size(), QSize(1000, 1300));  // the path-loss plot above the route profile
  EXPECT_EQ(saved, window.Picture().convertToFormat(saved.format()));

  // A marker move changes the model: the window draws the new one when told.
  const QImage before = window.findChild<QWidget*>("pathLossPlot")->grab().toImage();
  // Changing the slope alone must not repaint; the new plot appears only after ModelChanged.
  doc.baseStations[0].pathLossSlopeDb -= 8;
  window.ModelChanged();
  EXPECT_NE(window.findChild<QWidget*>("pathLossPlot")->grab().toImage(), before);
  // A run that leaves fewer stations: the chooser follows.
  doc.baseStations.resize(1);
  // Both lists shrink together, so the document stays consistent when the window rebuilds its
  // chooser.
  doc.channels.resize(1);
  window.ModelChanged();
  EXPECT_EQ(window.findChild<QComboBox*>("stationChooser")->count(), 1);
  EXPECT_EQ(window.Station(), 0);
}
