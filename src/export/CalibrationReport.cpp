/*
 * Builds the model-calibration report as one self-contained HTML page and writes it to a file.
 * CalibrationReportHtml starts with a head and a title. If the calibration did not succeed, the
 * page holds only the error text. Otherwise it adds, in order: the model formula and filters, a
 * per-station summary with a totals row, the joint constants and statistics, the joint distance
 * bins, plots, notes, and a section per station. Small helpers supply the table cells and plot
 * images. Plots are rendered to PNG in memory and embedded as base64 data addresses, so no image
 * files sit beside the page.
 */
#include "export/CalibrationReport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "export/Markup.h"
#include "model/BinaryFile.h"
#include "model/NumberText.h"
#include "render/StationPlots.h"

namespace {

// Pixel size of every scatter and residual plot in the page.
const QSize kPlotSize(900, 560);

// Wraps one value, formatted with the given format, in a table cell.
std::string Cell(const char* format, double value) { return "<td>" + FormatShownNumber(format, value) + "</td>"; }

// A picture as a data: address; empty when there is none.
std::string ImageTag(const QImage& image, const std::string& alt) {
  // When there is no picture, or PNG encoding fails, the tag is empty and the plot is simply
  // absent from the page.
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The PNG bytes collect in the QByteArray behind the buffer and are then base64-encoded into the
  // src attribute.
  if (!image.save(&buffer, "PNG")) return {};
  return "<img alt=\"" + EscapeMarkup(alt) + "\" width=\"" + std::to_string(image.width()) + "\" height=\"" +
         std::to_string(image.height()) + "\" src=\"data:image/png;base64," + bytes.toBase64().toStdString() +
         "\">\n";
}

std::string StatisticsCells(const CErrorStatistics& s) {
  // Gives five cells: the point count, then mean, standard deviation and RMS to two decimals, then
  // correlation to three.
  return "<td>" + std::to_string(s.count) + "</td>" + Cell("%.2f", s.meanDb) + Cell("%.2f", s.stdDevDb) +
         Cell("%.2f", s.rmsDb) + Cell("%.3f", s.correlation);
}

std::string ConstantsTable(const CCalibrationFit& fit) {
  std::string html = "<table>\n<tr><th>Constant</th><th>Default</th><th>Tuned</th><th>Standard error</th></tr>\n";
  // One row per model constant. A standard error is shown only for constants the fit left free;
  // constrained ones read "fixed".
  for (int j = 0; j < kModelConstantCount; ++j) {
    const size_t i = size_t(j);
    html += std::string("<tr><td>") + ModelConstantName(j) + "</td>" + Cell("%.2f", fit.defaults[i]) +
            Cell("%.2f", fit.tuned[i]) +
            (fit.free[i] ? Cell("%.2f", fit.standardErrors[i]) : std::string("<td>fixed</td>")) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string BinsTable(const CCalibrationFit& fit) {
  std::string html =
      "<table>\n<tr><th>Distance (km)</th><th>Points</th><th>Mean before (dB)</th><th>&sigma; before (dB)</th>"
      "<th>Mean after (dB)</th><th>&sigma; after (dB)</th><th>RMS after (dB)</th></tr>\n";
  // Distance ranges use three significant digits. The points column is the count after tuning, and
  // mean and sigma are shown both before and after.
  for (const CDistanceBin& b : fit.bins)
    html += "<tr><td>" + FormatNumber("%.3g", b.fromKm) + " - " + FormatNumber("%.3g", b.toKm) + "</td><td>" +
            std::to_string(b.after.count) + "</td>" + Cell("%.2f", b.before.meanDb) + Cell("%.2f", b.before.stdDevDb) +
            Cell("%.2f", b.after.meanDb) + Cell("%.2f", b.after.stdDevDb) + Cell("%.2f", b.after.rmsDb) + "</tr>\n";
  return html + "</table>\n";
}

std::string Plots(const CTesselData& doc, const CCalibrationResult& r, int station, const std::string& what) {
  // Each call gives a scatter plot and a residual plot in one paragraph. The station number picks
  // the data; the report passes -1 for all stations together.
  return "<p>" + ImageTag(CalibrationScatterImage(doc, r, station, kPlotSize), "Measured against predicted, " + what) +
         ImageTag(CalibrationResidualImage(doc, r, station, kPlotSize), "Residuals against distance, " + what) +
         "</p>\n";
}

}  // namespace

std::string CalibrationReportHtml(const CTesselData& doc, const CCalibrationResult& r) {
  const std::string title = std::string("Model calibration: ") + PropagationModelTitle(r.model);
  std::string html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeMarkup(title) +
      "</title>\n<style>\nbody { font-family: sans-serif; margin: 2em; color: #222; }\n"
      "table { border-collapse: collapse; margin: 0.5em 0 1.5em 0; }\n"
      "th, td { border: 1px solid #bbb; padding: 3px 8px; text-align: right; }\n"
      "th { background: #eee; }\ntd:first-child { text-align: left; }\nimg { margin: 0.5em 1em 0.5em 0; }\n"
      "</style>\n</head>\n<body>\n<h1>" +
      EscapeMarkup(title) + "</h1>\n";
  // A failed calibration still gives a complete page, holding only the escaped error text under
  // the title.
  if (!r.ok) return html + "<p>" + EscapeMarkup(r.error) + "</p>\n</body>\n</html>\n";
  html += "<p><code>" + EscapeMarkup(PropagationModelFormula(r.model)) +
          "</code><br>\nFitted in the form <code>L = K1 + K2 log d + K3 log Heff + K5 log Heff log d + K6 Hms</code> "
          "(d in km, heights in m; f in MHz). The error is the predicted level minus the measured one (the "
          "measured path loss minus the predicted).</p>\n";
  // The level threshold shown is the receiver floor plus its margin. For example, a -110 dBm floor
  // with a 6 dB margin reads "levels above -104 dBm".
  html += "<p>Filters: distances " + FormatNumber("%g", r.minDistanceKm) + " - " + FormatNumber("%g", r.maxDistanceKm) +
          " km; levels above " + FormatNumber("%g", r.settings.floorDbm + r.settings.floorMarginDb) +
          " dBm (receiver floor " + FormatNumber("%g", r.settings.floorDbm) + " dBm + " +
          FormatNumber("%g", r.settings.floorMarginDb) + " dB); at least " +
          std::to_string(r.settings.minPointsPerBin) + " points in each distance bin of 1/" +
          std::to_string(r.settings.binsPerDecade) + " decade. Mobile antenna height " +
          FormatNumber("%g", r.settings.mobileHeightM) + " m.</p>\n";

  html += "<h2>Stations</h2>\n<table>\n<tr><th>Station</th><th>Frequency (MHz)</th><th>EIRP (dBm)</th>"
          "<th>Height (m)</th><th>Points</th><th>Used</th><th>K1</th><th>K2</th><th>Mean before</th>"
          "<th>&sigma; before</th><th>Mean after</th><th>&sigma; after</th><th>RMS after</th><th>r after</th>"
          "<th>Samples per 40&lambda;</th></tr>\n";
  // The row appends straight into the page. K1 and K2 are the first two tuned constants, and the
  // last cell is the Lee check cell prepared by the caller.
  auto row = [&](const std::string& name, const std::string& details, int points, int used, const CCalibrationFit& f,
                 const std::string& lee) {
    html += "<tr><td>" + EscapeMarkup(name) + "</td>" + details + "<td>" + std::to_string(points) + "</td><td>" +
            std::to_string(used) + "</td>" + Cell("%.2f", f.tuned[0]) + Cell("%.2f", f.tuned[1]) +
            Cell("%.2f", f.before.meanDb) + Cell("%.2f", f.before.stdDevDb) + Cell("%.2f", f.after.meanDb) +
            Cell("%.2f", f.after.stdDevDb) + Cell("%.2f", f.after.rmsDb) + Cell("%.3f", f.after.correlation) + lee +
            "</tr>\n";
  };
  // Running totals of points and used points across all stations, for the "All together" row.
  int points = 0, used = 0;
  for (const CStationCalibration& c : r.stations) {
    const std::string name = std::to_string(c.station) + ": " + c.name;
    const std::string details = Cell("%.4f", c.frequencyMHz) + Cell("%.1f", c.eirpDbm) +
                                "<td>" + FormatNumber("%g", c.baseHeightM) + (c.heightAssumed ? " (assumed)" : "") +
                                "</td>";
    // A dash means the Lee check had no windows. Otherwise the median sample count is rounded to a
    // whole number and flagged "(too few)" when the check was not met.
    const std::string lee = c.lee.windows == 0 ? std::string("<td>-</td>")
                                               : "<td>" + FormatNumber("%.0f", c.lee.medianSamples) +
                                                     (c.lee.met ? "" : " (too few)") + "</td>";
    row(name, details, c.points, c.usedPoints, c.fit, lee);
    points += c.points;
    used += c.usedPoints;
  }
  // Three empty cells stand in for the frequency, EIRP and height columns, and one for the Lee
  // column, so the 15 columns line up with the header.
  row("All together", "<td></td><td></td><td></td>", points, used, r.joint, "<td></td>");
  html += "</table>\n";

  // The joint fit is reported at the mean frequency of the stations.
  html += "<h2>All stations together</h2>\n<p>Constants at " + FormatNumber("%.4f", r.joint.frequencyMHz) +
          " MHz (the stations' mean frequency).</p>\n" + ConstantsTable(r.joint);
  html += "<table>\n<tr><th></th><th>Points</th><th>Mean error (dB)</th><th>&sigma; (dB)</th><th>RMS (dB)</th>"
          "<th>Correlation</th></tr>\n<tr><td>Default constants</td>" +
          StatisticsCells(r.joint.before) + "</tr>\n<tr><td>Tuned constants</td>" + StatisticsCells(r.joint.after) +
          "</tr>\n</table>\n";
  html += "<h3>By distance</h3>\n" + BinsTable(r.joint);
  // -1 selects the plots for all stations together.
  html += Plots(doc, r, -1, "all stations");
  if (!r.notes.empty()) {
    html += "<h2>Notes</h2>\n<ul>\n";
    for (const std::string& note : r.notes) html += "<li>" + EscapeMarkup(note) + "</li>\n";
    html += "</ul>\n";
  }
  // Each station gets its own section after the notes: constants, distance bins and plots, in the
  // same layout as the joint section.
  for (const CStationCalibration& c : r.stations) {
    html += "<h2>" + EscapeMarkup(std::to_string(c.station) + ": " + c.name) + " (" +
            FormatNumber("%.4f", c.frequencyMHz) + " MHz)</h2>\n" + ConstantsTable(c.fit) + "<h3>By distance</h3>\n" +
            BinsTable(c.fit) + Plots(doc, r, c.station, "station " + std::to_string(c.station));
  }
  return html + "</body>\n</html>\n";
}

bool WriteCalibrationReport(const CTesselData& doc, const CCalibrationResult& result, const std::string& path,
                            std::string& error) {
  const std::string html = CalibrationReportHtml(doc, result);
  // The page is built in full before anything is written.
  if (!WriteWholeFile(path, html.data(), html.size(), &error)) {
    // A generic reason is filled in when the writer gave none, so the caller always has text to
    // show.
    if (error.empty()) error = "the file could not be written";
    return false;
  }
  return true;
}
