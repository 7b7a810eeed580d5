/*
 * Builds the HTML survey report and the CW signal survey report, and runs the command that starts
 * them. CreateHtmlReport checks the project, asks for the file name, makes the picture folder with
 * the logo and style sheet, then PrepareReport runs the option, notes and antenna dialogs and
 * stores their answers in a CReportPlan. The plan and the document go to a worker, which runs
 * CReportWriter::Run. Run appends each section in order to one text buffer through Put, converts
 * line feeds to CR LF, and writes the file only if no picture failed. The tables list selected
 * rows first, then, when the user asked for all, the unselected ones, with one index running on
 * through both.
 */
#include "export/HtmlReport.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "model/ScopeGuards.h"
#include "analysis/CombinedCoverage.h"
#include "analysis/StationGrids.h"
#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/Markup.h"
#include "export/ReportWriter.h"
#include "model/BinaryFile.h"
#include "model/NumberText.h"
#include "picture/Colour.h"
#include "render/GraphFrame.h"
#include "render/ReportRenderers.h"

namespace {

constexpr const char* kFilesQuestion = "Show Selected Files Only?";
constexpr const char* kFilesCaption = "Show Files";
constexpr const char* kStationsQuestion = "Show Selected Base Stations Only?";
constexpr const char* kStationsCaption = "Show BSs";

// "Sun Dec  3 05:55:02 2026\n": the C library's calendar text, whatever the locale.
std::string CalendarText(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Zero-initialised so that every field has a defined value before localtime_r fills it.
  std::tm t{};
  localtime_r(&when, &t);
  // The modulo keeps the day and month lookups inside their seven- and twelve-entry tables. For
  // example, a Wednesday at 9:05:02 on 3 December 2026 gives "Wed Dec  3 09:05:02 2026\n", with
  // the day padded to three characters.
  return PrintfText("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec, 1900 + t.tm_year);
}

}  // namespace

void CReportWriter::Head() {
  // The folder name is escaped once and used in both the style sheet link and the logo image, so
  // both resolve relative to the report file.
  const std::string f = EscapeFileReference(plan_.paths.relative);
  Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Put("\n <html>");
  Put("\n <head>");
  Put(PrintfText("\n<link href=\"%s/report.css\" rel=\"stylesheet\"/>", f.c_str()));
  if (plan_.cw)
    Put("\n<title>CW Signal Survey Report with Kestrovan Indoor Veltrano Software</title>");
  else
    Put("\n<title>Survey Report with Kestrovan Veltrano Software</title>");
  Put("\n </head>");
  Put("\n <body>");
  if (plan_.cw)
    Put("\n <center><h2>CW Signal Survey Report with Kestrovan Indoor Veltrano Software</h2></center>");
  else
    Put("\n <center><h2>Survey Report with Kestrovan Veltrano Software</h2></center>");
  // Both reports link the logo under the one name the command writes.
  Put(PrintfText("\n <img height=100 width= 100 src=\"%s/%s\"  align=\"right\">", f.c_str(), kReportLogo));
  Put("\n <p/>");
  Put("\n <p/>");
  Put("\n <tr>");
  Put("\n <td>");
  Put(PrintfText("\n Report date: %s", CalendarText(plan_.now).c_str()));
  Put("\n </td>");
  Put("\n </tr>");
  Put("\n <p/>");
  Put("\n <p/>");
}

void CReportWriter::MapInformation() {
  // Lists map files or the projection file only for projects with planar positions; geographic
  // projects skip this section.
  if (!doc_.planarPositions) return;
  if (doc_.isMapSet) {
    Put("\n <h3> Map's Infomation</h3>");
    Put("\n <table border=\"1\">");
    Put("\n <tr>");
    Put("\n <th align =\"Center\">Index</th>");
    Put("\n <th align =\"Center\">File Directory &amp; Name</th>");
    Put("\n <th align =\"Center\">Selected?</th>");
    Put("\n </tr>");
    // These map rows are numbered from 0, while the file and station tables below start at 1.
    for (size_t i = 0; i < doc_.mapSetFiles.size(); ++i) {
      const CDataFile& f = doc_.mapSetFiles[i];
      Put("\n <tr>");
      Put(PrintfText("\n <td class=\"Index\" align =\"Center\">%d</td>", int(i)));
      Put(PrintfText("\n <td class=\"Path\\Name\" align =\"Center\"> %s</td>",
                 PlainText(plan_.cw ? f.filePath : f.fileName).c_str()));
      Put(f.isUsed ? "\n <td class = \"Selected?\" align =\"Center\"> Yes </td>"
                   : "\n <td class = \"Selected?\" align =\"Center\"> No </td>");
      Put("\n </tr>");
    }
    Put("\n </table>");
    Put("\n <p/>");
    Put("\n <p/>");
  } else {
    Put("\n <tr>");
    Put("\n <td>");
    Put(PrintfText("\n Map/Projection File: %s", PlainText(doc_.projectionPath).c_str()));
    Put("\n </td>");
    Put("\n </tr>");
  }
}

void CReportWriter::FileList() {
  // The Selected? column appears only in the survey report, and only when the user chose to see
  // every file. The CW report always lists just the used files.
  const bool all = !plan_.cw && plan_.allFiles;
  Text("Write Down Surveys's Info...");
  if (plan_.cw) Position(10);
  Put("\n <h3> Survey's Infomation</h3>");
  Put("\n <table border=\"1\">");
  Put("\n <tr>");
  Put("\n <th align =\"Center\">Index</th>");
  Put("\n <th align =\"Center\">File Directory &amp; Name</th>");
  if (all) Put("\n <th align =\"Center\">Selected?</th>");
  Put("\n <th align =\"Center\">Created Time</th>");
  Put("\n <th align =\"Center\">File Notes</th>");
  Put("\n </tr>");
  // The unselected rows in the second loop continue this count. For example, with 3 used files and
  // 2 unused ones, the rows are numbered 1 to 5.
  int index = 1;
  for (const CDataFile& f : doc_.dataFiles) {
    if (!f.isUsed) continue;
    Put("\n <tr>");
    Put(PrintfText("\n <td class=\"Index\" align =\"Center\">%d</td>", index++));
    Put(PrintfText("\n <td class=\"Path\\Name\" align =\"Center\"> %s</td>", PlainText(f.filePath).c_str()));
    if (all) Put("\n <td class = \"Selected?\" align =\"Center\"> Yes </td>");
    Put(PrintfText("\n <td class=\"Survey Time\" align =\"Center\"> %s</td>", PlainText(f.timeText).c_str()));
    Put(PrintfText("\n <td class= \"Center\" align =\"Center\">%s</td>", EscapeNotes(f.notes).c_str()));
    Put("\n </tr>");
  }
  if (all) {
    for (const CDataFile& f : doc_.dataFiles) {
      if (f.isUsed) continue;
      Put("\n <tr>");
      Put(PrintfText("\n <td class=\"Index\" align =\"Center\">%d</td>", index++));
      Put(PrintfText("\n <td class=\"Path\\Name\" align =\"Center\"> %s</td>", PlainText(f.filePath).c_str()));
      Put("\n <td class = \"Selected?\" align =\"Center\"> No </td>");
      Put(PrintfText("\n <td class=\"Survey Time\" align =\"Center\">%s</td>", PlainText(f.timeText).c_str()));
      Put(PrintfText("\n <td class= \"Center\" align =\"Center\">%s</td>", EscapeNotes(f.notes).c_str()));
      Put("\n </tr>");
    }
  }
  Put("\n </table>");
  Put("\n <p/>");
  Put("\n <p/>");
}

void CReportWriter::PositionCells(const CAPInfo& bs) {
  const bool planar = doc_.planarPositions != 0;
  // Coordinates are shown when the station is located, or when it has at least 80 points and a
  // path-loss slope below -10. Otherwise a reason fills both cells.
  if (bs.isLocated || (bs.points.size() >= 80 && bs.pathLossSlopeDb < -10)) {
    if (planar) {
      // With IsWide the position is printed as stored. Otherwise it is divided by metresPerUnit: a
      // y of 30.48 with metresPerUnit 0.3048 prints as 100.000. This matches the header units
      // chosen in StationTables.
      const double scale = IsWide() ? 1.0 : 1.0 / doc_.metresPerUnit;
      Put(PrintfText("\n <td class=\"Y Axis\" align =\"Center\">%5.3f</td>", bs.position.y * scale));
      Put(PrintfText("\n <td class=\"X Axis\" align =\"Center\">%5.3f</td>", bs.position.x * scale));
    } else {
      Put(PrintfText("\n <td class=\"Latitude\" align =\"Center\">%3.5f</td>", bs.position.y));
      Put(PrintfText("\n <td class=\"Longitude\" align =\"Center\">%3.5f</td>", bs.position.x));
    }
    return;
  }
  // Fewer than 80 points gives "Not Enough Points". At least 80 points with a slope that is not
  // below -10 gives "Need More Points".
  const char* why = bs.points.size() < 80 ? "Not Enough Points" : "Need More Points";
  if (planar) {
    Put(PrintfText("\n <td class=\"Y Axis\" align =\"Center\">%s</td>", why));
    Put(PrintfText("\n <td class=\"X Axis\" align =\"Center\">%s</td>", why));
  } else {
    Put(PrintfText("\n <td class=\"Latitude\" align =\"Center\"> %s</td>", why));
    Put(PrintfText("\n <td class=\"Longitude\" align =\"Center\">%s</td>", why));
  }
}

void CReportWriter::StationTables() {
  const bool all = plan_.allStations;
  Text("Write Down Base Station's Info...");
  Put("\n <h3>Base Station's Information</h3>");
  Put("\n <table border=\"1\">");
  Put("\n <tr>");
  Put("\n <th align =\"Center\">Index</th>");
  Put("\n <th align =\"Center\">Freq</th>");
  Put("\n <th align =\"Center\">Names</th>");
  Put("\n <th align =\"Center\">Channel</th>");
  if (all) Put("\n <th align =\"Center\">Selected?</th>");
  // These header branches must match the cell branches in PositionCells, so that every row has the
  // same number of columns as the header.
  if (doc_.planarPositions && IsWide()) {
    Put("\n <th align =\"Center\">Y Axis(m)</th>");
    Put("\n <th align =\"Center\">X Axis(m)</th>");
  } else if (doc_.planarPositions) {
    Put("\n <th align =\"Center\">Y Axis(Ft)</th>");
    Put("\n <th align =\"Center\">X Axis(Ft)</th>");
  } else {
    Put("\n <th align =\"Center\">Latitude</th>");
    Put("\n <th align =\"Center\">Longitude</th>");
  }
  Put("\n <th align =\"Center\"># Points</th>");
  Put("\n </tr>");
  int index = 1;
  for (const CAPInfo& bs : doc_.baseStations) {
    if (!bs.isSelected) continue;
    Put("\n <tr>");
    Put(PrintfText("\n <td class=\"Index\" align =\"Center\">%d</td>", index++));
    Put(PrintfText("\n <td class=\"Freq\" align =\"Center\">%5.3f</td>", bs.frequencyMHz));
    Put(PrintfText("\n <td class=\"Name\" align =\"Center\">%s</td>", PlainText(bs.name).c_str()));
    Put(PrintfText("\n <td class=\"Channel\" align =\"Center\">%d</td>", int(bs.channelNumber)));
    if (all) Put("\n <td class = \"Selected?\" align =\"Center\"> Yes </td>");
    PositionCells(bs);
    Put(PrintfText("\n <td class=\"N Points\" align =\"Center\"> %d</td>", int(bs.points.size())));
    Put("</tr>");
  }
  if (all) {
    for (const CAPInfo& bs : doc_.baseStations) {
      if (bs.isSelected) continue;
      Put("<tr>");
      Put(PrintfText("<td class=\"Index\" align =\"Center\">%d</td>", index++));
      Put(PrintfText("<td class=\"Freq\" align =\"Center\">%5.3f</td>", bs.frequencyMHz));
      Put(PrintfText("\n <td class=\"Name\" align =\"Center\">%s</td>", PlainText(bs.name).c_str()));
      Put(PrintfText("<td class=\"Channel\" align =\"Center\">%d</td>", int(bs.channelNumber)));
      Put("<td class = \"Selected?\" align =\"Center\"> No </td>");
      PositionCells(bs);
      Put(PrintfText("\n <td class=\"N Points\" align =\"Center\"> %d</td>", int(bs.points.size())));
      Put("\n </tr>");
    }
  }
  Put("\n </table>");
  Put("\n <p/>");
  // The antenna table follows the station table directly and uses its own heading.
  AntennaTable("\n <h3>BS Antenna Information and Notes</h3>");
}

void CReportWriter::AntennaTable(const char* heading) {
  Put(heading);
  Put("\n <table border=\"1\">");
  Put("\n <tr>");
  Put("\n <th align =\"Center\">Freq.(MHz)</th>");
  Put("\n <th align = \"Name\">Name</th>");
  Put("\n <th align =\"Center\">Trans. Power(dBm)</th>");
  Put("\n <th align =\"Center\">Antenna Gain</th>");
  Put(IsWide() ? "\n <th align =\"Center\">Height(m)</th>" : "\n <th align =\"Center\">Height(Ft)</th>");
  Put("\n <th align =\"Center\">Direction(Deg)</th>");
  Put("\n <th align =\"Center\">Notes</th>");
  Put("\n </tr>");
  if (plan_.cw && doc_.baseStations.empty()) return;
  for (size_t i = 0; i < doc_.baseStations.size(); ++i) {
    const CAPInfo& bs = doc_.baseStations[i];
    if (!bs.isSelected) continue;
    // Stations beyond the end of apFiles get a default CApFile, so their power, gain, height,
    // direction and notes cells stay empty.
    const CApFile ap = i < doc_.apFiles.size() ? doc_.apFiles[i] : CApFile{};
    Put("\n <tr>");
    Put(PrintfText("\n <td class =\"Freq\" align =\"Center\">%5.3f</td>", bs.frequencyMHz));
    Put(PrintfText("\n <td class=\"Name\" align =\"Center\">%s</td>", PlainText(bs.name).c_str()));
    Put(PrintfText("\n <td class=\"Trans. Power(dBm)\" align =\"Center\">%s</td>", PlainText(ap.power).c_str()));
    Put(PrintfText("\n <td class=\"Antenna Type\" align =\"Center\">%s</td>", PlainText(ap.antenna).c_str()));
    Put(PrintfText("\n <td class=\"Height\" align =\"Center\">%s</td>", PlainText(ap.height).c_str()));
    Put(PrintfText("\n <td class=\"Direction(Deg)\" align =\"Center\">%s</td>", PlainText(ap.direction).c_str()));
    Put(PrintfText("\n <td class=\"Notes for AP\" align =\"Center\">%s</td>", EscapeNotes(ap.notes).c_str()));
    Put("\n </tr>");
  }
  Put("\n </table>");
  Put("\n <p/>");
  Put("\n <p/>");
}

// A single-cell table holding one picture. ImageLine emits the image tag. A non-empty note is put
// into a second row as given, so the caller supplies its own cell markup.
void CReportWriter::PictureTable(const char* border, const std::string& reference, int height, int width,
                                 const std::string& note) {
  Put(PrintfText("\n <table border=\"%s\">", border));
  Put("\n <tbody>");
  Put("\n <tr>");
  Put("\n <td>");
  ImageLine(height, reference, width);
  Put("\n </td>");
  Put("\n </tr>");
  if (!note.empty()) {
    Put("\n <tr>");
    Put(note);
    Put("\n </tr>");
  }
  Put("\n </tbody>");
  Put("\n </table>");
}

int CReportWriter::Run() {
  // Progress is reset and the cancel state cleared before any output, because the same progress
  // object is shared across runs.
  Position(0);
  progress_.ResetCancelled();
  progress_.Show();
  Text("Begin to Write A Report...");
  Position(1);
  Head();
  MapInformation();
  Position(5);
  const CReportOptions& o = plan_.options;
  if (!plan_.cw) {
    if (o.showFiles) FileList();
    if (o.showStations) StationTables();
    Position(10);
    if (o.showPath) SurveyPath();
    Position(15);
    // A box the dialog disabled keeps its tick, and the tick decides.
    if (o.showCoverage)
      SurveyCoverage();
    else
      n_ = int(doc_.pathColours.size()) + 3;
    Position(20);
    // The signal-strength and overlap sections need computed results, so they are skipped when the
    // document has none.
    if (doc_.hasResults) {
      Text("Draw the Coverage of Signal Strength of Selected BSs...");
      SignalStrength();
      Text("Finished...");
      Position(90);
      Text("Draw the Number of BSs per Location...");
      Position(60);
      if (o.showOverlap) Overlap();
    }
  } else {
    if (o.showFiles) FileList();
    if (o.showStations) {
      Text("Write Down Channels' Info...");
      Position(15);
      AntennaTable("\n <h3>Survey Channel Information</h3>");
    }
    Position(10);
    if (o.showPath) CwPath();
    Position(15);
    // The CW coverage section is drawn only if at least one selected station has 10 or more
    // points.
    const bool anyChannel = std::any_of(doc_.baseStations.begin(), doc_.baseStations.end(),
                                        [](const CAPInfo& bs) { return bs.isSelected && bs.points.size() >= 10; });
    if (o.showCoverage && anyChannel) CwCoverage();
    Text("Finished...");
    Position(90);
  }
  Put("\n </body>");
  Put("\n </html>\n");

  // Text-mode lines: every line feed becomes CR LF.
  std::string file;
  // Reserves room for the original text plus one extra carriage return per 16 characters, so the
  // conversion below usually does not reallocate.
  file.reserve(text_.size() + text_.size() / 16);
  for (char c : text_) {
    // Each line feed is preceded by a carriage return, so "a\nb" is written as "a\r\nb".
    if (c == '\n') file += '\r';
    file += c;
  }
  // A report whose pictures are missing is not written.
  const bool written =
      failedPicture_.empty() && WriteWholeFile(plan_.paths.reportPath, file.data(), file.size());

  Text("Launching Report...");
  Position(100);
  progress_.Hide();
  // Only the survey report's views are redrawn here after the run.
  if (!plan_.cw) {
    doc_.ui.GraphView().Redraw();
    doc_.ui.ControlPanel().Redraw();
  }
  if (!failedPicture_.empty()) {
    doc_.ui.ShowMessage(FormatText("The picture \"%s\" could not be written; the report was not made.", failedPicture_),
                        "HTML Report", MsgIcon::Error);
    return 1;
  }
  // A failed write returns 1 with no message of its own beyond what WriteWholeFile reports.
  if (!written) return 1;
  doc_.ui.ShowStatus("Saved the report to " + plan_.paths.reportPath);
  // Failing to open a browser is not an error: the report is saved, so Run still returns 0 after
  // telling the user where it is.
  if (!doc_.ui.OpenReport(plan_.paths.reportPath))
    doc_.ui.ShowMessage(FormatText(kReportNotOpenedText, plan_.paths.reportPath), "HTML Report", MsgIcon::Information);
  return 0;
}

CReportPaths ReportPaths(const std::string& chosen) {
  CReportPaths p;
  p.reportPath = chosen;
  // Only the last dot in the file-name part counts. "/data/Survey.v2.html" gives the folder
  // "/data/Survey.v2" and the relative name "Survey.v2". A dot found only in a directory, as in
  // "/data.old/Survey", falls before nameStart and is ignored.
  const size_t slash = chosen.find_last_of('/');
  const size_t dot = chosen.find_last_of('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > nameStart) {
    p.folder = chosen.substr(0, dot);
  } else {
    // Without an extension the folder would take the report's own path.
    p.folder = chosen;
    // For example, "/data/Survey" gives the folder "/data/Survey" and the report
    // "/data/Survey.html".
    p.reportPath = chosen + ".html";
  }
  p.relative = PathFileName(p.folder);
  return p;
}

std::vector<int> ListedFiles(const CTesselDoc& doc, bool allFiles) {
  std::vector<int> listed;
  // The indices stay in file order, so the notes dialog's entry k maps back to
  // dataFiles[listed[k]].
  for (size_t i = 0; i < doc.dataFiles.size(); ++i)
    if (allFiles || doc.dataFiles[i].isUsed) listed.push_back(int(i));
  return listed;
}

CFileNotesModel FileNotesModel(const CTesselDoc& doc, const std::vector<int>& listed, bool cw) {
  CFileNotesModel model;
  for (size_t k = 0; k < listed.size(); ++k) {
    const CDataFile& f = doc.dataFiles[size_t(listed[k])];
    std::string created = f.timeText;
    if (cw && !created.empty()) created.pop_back();
    model.entries.push_back({PrintfText("File Name: %s", f.fileName.c_str()), PrintfText("Created: %s", created.c_str()),
                             PrintfText("%d out of %d files", int(k) + 1, int(listed.size())), NotesForEditing(f.notes)});
  }
  return model;
}

CAntennaModel AntennaModel(const CTesselDoc& doc) {
  CAntennaModel model;
  // The label picks metres when metresPerUnit is above 0.5 and feet otherwise. This is a different
  // test from IsWide, which the report tables use.
  model.heightLabel = doc.metresPerUnit > 0.5 ? "Antenna Height(m)" : "Antenna Height(Ft)";
  int total = 0;
  // The total is counted first so that each entry can read "k out of total".
  for (const CAPInfo& bs : doc.baseStations) total += bs.isSelected ? 1 : 0;
  int k = 0;
  for (size_t i = 0; i < doc.baseStations.size(); ++i) {
    const CAPInfo& bs = doc.baseStations[i];
    if (!bs.isSelected) continue;
    const CApFile ap = i < doc.apFiles.size() ? doc.apFiles[i] : CApFile{};
    model.entries.push_back({PrintfText("%d out of %d BSs", ++k, total), PrintfText("%5.3f MHz", bs.frequencyMHz), bs.name,
                             ap.power, ap.antenna, ap.direction, ap.height, NotesForEditing(ap.notes)});
  }
  return model;
}

bool PrepareReport(CTesselDoc& doc, CReportPlan& plan) {
  plan.options = CReportOptions{};
  // The CW report passes the document's data kind to the dialog; the survey report always passes
  // 1.
  plan.options.mode = plan.cw ? doc.dataKind : 1;
  plan.options.flag = doc.hasResults != 0;
  if (!doc.ui.RunReportOptionsDialog(plan.options)) return false;

  if (plan.options.showFiles) {
    // Answering No to "selected only" means every file or station is listed.
    plan.allFiles =
        doc.ui.ShowMessage(kFilesQuestion, kFilesCaption, MsgIcon::Information, MsgButtons::YesNo) == MsgAnswer::No;
    // The CW report always lists only used files, whatever the answer.
    const std::vector<int> listed = ListedFiles(doc, plan.cw ? false : plan.allFiles);
    if (!listed.empty()) {
      CFileNotesModel model = FileNotesModel(doc, listed, plan.cw);
      // Notes are stored back only when the dialog is accepted and returns exactly one entry per
      // listed file. Otherwise the position-based mapping could give notes to the wrong file.
      if (doc.ui.RunFileNotesDialog(model) && model.entries.size() == listed.size())
        for (size_t k = 0; k < listed.size(); ++k)
          doc.dataFiles[size_t(listed[k])].notes = NotesForStoring(model.entries[k].notes);
    }
  }
  if (plan.options.showStations) {
    if (!plan.cw)
      plan.allStations = doc.ui.ShowMessage(kStationsQuestion, kStationsCaption, MsgIcon::Information,
                                            MsgButtons::YesNo) == MsgAnswer::No;
    CAntennaModel model = AntennaModel(doc);
    if (!model.entries.empty() && doc.ui.RunAntennaDialog(model)) {
      // apFiles is grown to one entry per station, so that index i below is valid for every
      // station.
      if (doc.apFiles.size() < doc.baseStations.size()) doc.apFiles.resize(doc.baseStations.size());
      size_t k = 0;
      // Entries were built from selected stations in station order, so walking the stations in the
      // same order and skipping unselected ones pairs each entry with its station.
      for (size_t i = 0; i < doc.baseStations.size() && k < model.entries.size(); ++i) {
        if (!doc.baseStations[i].isSelected) continue;
        const CAntennaEntry& e = model.entries[k++];
        CApFile& ap = doc.apFiles[i];
        ap.power = e.power;
        ap.antenna = e.gain;
        ap.direction = e.direction;
        ap.height = e.height;
        ap.notes = NotesForStoring(e.notes);
      }
    }
  }
  return true;
}

int WriteReport(CTesselDoc& doc, const CReportPlan& plan) { return CReportWriter(doc, plan).Run(); }

std::string ReportKindProblem(const CTesselData& doc, std::optional<bool> cw) {
  // Without an explicit choice, the variant follows the data kind, so it cannot mismatch.
  if (!cw) return {};
  if (*cw && doc.dataKind == kDataGps)
    return "A CW report shows the stations of CSD logs; this project holds GPS logs. Write a survey report instead.";
  if (!*cw && doc.dataKind != kDataGps)
    return "A survey report shows the coverage of GPS logs; this project holds CSD logs. Write a CW report instead.";
  return {};
}

bool CreateHtmlReport(CTesselDoc& doc, const std::string& documentTitle, const std::string& dataFolder, std::time_t now,
                      std::optional<bool> cw) {
  // Returns without a message when results are not valid or there are no stations.
  if (!doc.resultsValid || doc.baseStations.empty()) return false;
  if (const std::string problem = ReportKindProblem(doc, cw); !problem.empty()) {
    doc.ui.ShowMessage(problem, "HTML Report", MsgIcon::Error);
    return false;
  }
  const std::string title = documentTitle;
  // The search starts at index 1 so that a leading dot is not taken as an extension. The name is
  // cut at the first dot after that: "site.v2.tsl" proposes "site.html", and ".hidden" proposes
  // ".hidden.html".
  const size_t dot = title.empty() ? std::string::npos : title.find('.', 1);
  const std::string proposal = (dot == std::string::npos ? title : title.substr(0, dot)) + ".html";
  auto choice = doc.ui.AskSaveFileNamed("html", kReportFilter, "", proposal);
  if (!choice) return false;

  // The plan is shared so that the worker lambda owns a copy that outlives this function. The
  // document is captured by pointer, so it must stay alive until the worker finishes.
  auto plan = std::make_shared<CReportPlan>();
  plan->paths = ReportPaths(choice->path);
  plan->cw = cw.value_or(doc.dataKind != kDataGps);
  plan->now = now;
  std::error_code ec;
  // Creation errors are ignored here. The is_directory check then accepts a folder that already
  // existed and refuses if the path is missing or is not a folder.
  std::filesystem::create_directory(plan->paths.folder, ec);
  if (!std::filesystem::is_directory(plan->paths.folder, ec)) {
    doc.ui.ShowMessage(FormatText("The folder %s for the report's pictures could not be made.", plan->paths.folder),
                       "HTML Report", MsgIcon::Error);
    return false;
  }
  // The logo is loaded and saved again; an existing style sheet is kept.
  CPicture logo;
  const std::string logoPath = plan->paths.folder + "/" + kReportLogo;
  if (!logo.LoadPictureFile(dataFolder + "/" + kReportLogo) || !logo.SavePictureFile(logoPath))
    SaveBitmapAsBmp(logoPath, DrawReportLogo());  // an incomplete installation still gets its logo
  // skip_existing leaves an existing style sheet untouched. A missing source sets ec, which is
  // ignored, so the report is still written without a style sheet.
  std::filesystem::copy_file(dataFolder + "/" + kReportStyleSheet, plan->paths.folder + "/" + kReportStyleSheet,
                             std::filesystem::copy_options::skip_existing, ec);

  // The dialogs run only after the folder and logo are in place. Cancelling them returns false but
  // leaves the folder on disk.
  if (!PrepareReport(doc, *plan)) return false;
  CTesselDoc* target = &doc;
  doc.ui.StartWorker([target, plan] { return WriteReport(*target, *plan); });
  return true;
}

std::string ReportDataFolder(const std::string& programFolder) {
  // A non-empty VELTRANO_DATA_DIR takes precedence even if the style sheet is not in that folder.
  if (const char* named = std::getenv("VELTRANO_DATA_DIR"); named && *named) return named;
  const std::filesystem::path bin(programFolder);
  for (const auto& candidate :
       {bin.parent_path() / "share" / "veltrano", bin.parent_path().parent_path() / "share" / "veltrano"}) {
    std::error_code ec;
    if (std::filesystem::exists(candidate / kReportStyleSheet, ec)) return candidate.string();
  }
  // If neither candidate holds the style sheet, the first candidate is returned anyway, so the
  // caller still gets a path.
  return (bin.parent_path() / "share" / "veltrano").string();
}
