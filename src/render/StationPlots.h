// The two plots a model is judged by, for one station: the path-loss plot (level against
// distance from the model position on a log axis, with the fitted line and a +-1 sigma
// band) and the route profile (level along the route with the model's prediction).
// Headless: they paint into any QPainter target.
#pragma once

#include <QImage>
#include <functional>
#include <QRectF>
#include <QSize>
#include <string>

#include "analysis/Calibration.h"
#include "analysis/StationModel.h"

class QPainter;

// The plotting rectangle of one plot and its value-to-pixel mapping. The x axis is in
// display units (feet or metres) or minutes; a log axis holds log10 of the value.
struct CPlotAxes {
  QRectF area;
  bool logX = false;
  double xLow = 0, xHigh = 1;  // axis ends (log10 of the value on a log axis)
  double yLow = 0, yHigh = 1;  // dBm
  double yStep = 0;            // between level labels; 0 picks one
  double PixelX(double value) const;
  double PixelY(double levelDbm) const;
};

// Which quantity runs along the route profile.
enum class ProfileAxis { Distance, Time };

// The axes the plots use for a station's model inside `target`.
CPlotAxes PathLossAxes(const CTesselData& doc, const CStationModelView& view, const QRectF& target);
CPlotAxes RouteProfileAxes(const CTesselData& doc, const CStationModelView& view, const QRectF& target,
                           ProfileAxis along);
// A time axis needs time stamps on the averaged points (logs with GPS time).
bool ProfileHasTimes(const CStationModelView& view);

// "Path loss: 851.0250 MHz, NAME"; `what` names the plot.
std::string PlotTitle(const CTesselData& doc, int station, const char* what);
// The line under the title: the slope in dB/decade and as the exponent, the intercept,
// sigma and the points (with the fit set's share); the profile's names the model.
std::string PathLossCaption(const CStationModelView& view);
std::string RouteProfileCaption(const CStationModelView& view);

// Paint nothing and return false for a station without a model (NoModelReason says why).
// The forms with a view take the station's DescribeStationModel as worked out before
// (a window keeps it between paints: a searched station's model position costs a search).
bool PaintPathLossPlot(QPainter& painter, const QRectF& target, const CTesselData& doc, int station,
                       const CStationModelView& view);
bool PaintRouteProfile(QPainter& painter, const QRectF& target, const CTesselData& doc, int station,
                       const CStationModelView& view, ProfileAxis along);
bool PaintPathLossPlot(QPainter& painter, const QRectF& target, const CTesselData& doc, int station);
bool PaintRouteProfile(QPainter& painter, const QRectF& target, const CTesselData& doc, int station,
                       ProfileAxis along = ProfileAxis::Distance);

// A picture of `size` on white from a plot painter (given the painter and the whole
// picture's rectangle, true when it drew); a null image when it drew nothing.
QImage PlotImage(QSize size, const std::function<bool(QPainter&, const QRectF&)>& paint);
// The plots as pictures on white; a null image for a station without a model.
QImage PathLossImage(const CTesselData& doc, int station, QSize size);
QImage RouteProfileImage(const CTesselData& doc, int station, QSize size, ProfileAxis along = ProfileAxis::Distance);

// The plots a model calibration is judged by, for one station (its own fit) or, with
// station -1, for all the calibrated stations together (the joint fit): measured against
// predicted path loss with the line where they agree, and the residual against distance
// with each distance bin's mean and deviation. Nothing is painted, and false returned, for
// a result without points or a station that was not calibrated.
bool PaintCalibrationScatter(QPainter& painter, const QRectF& target, const CTesselData& doc,
                             const CCalibrationResult& result, int station);
bool PaintResidualPlot(QPainter& painter, const QRectF& target, const CTesselData& doc,
                       const CCalibrationResult& result, int station);
// Their axes inside `target` (the scatter's x is the predicted loss in dB; the residual
// plot's x is log10 of the distance in km); axes without room between their ends when
// there is nothing to plot.
CPlotAxes CalibrationScatterAxes(const CCalibrationResult& result, int station, const QRectF& target);
CPlotAxes CalibrationResidualAxes(const CCalibrationResult& result, int station, const QRectF& target);
// "Mean error 0.00 dB, sigma 6.02 dB, RMS 6.02 dB, r 0.930; 3559 points (default ...)".
std::string CalibrationCaption(const CCalibrationFit& fit);
QImage CalibrationScatterImage(const CTesselData& doc, const CCalibrationResult& result, int station, QSize size);
QImage CalibrationResidualImage(const CTesselData& doc, const CCalibrationResult& result, int station, QSize size);
