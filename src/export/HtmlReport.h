// The HTML survey report (GPS surveys) and the CW signal survey report (CSD surveys): one
// HTML file and beside it a folder of the same name with the style sheet, the logo and the
// numbered pictures. Every question is asked on the calling (user-interface) thread before
// the writer starts on a worker.
#pragma once

#include <QImage>
#include <ctime>
#include <optional>
#include <string>

#include "document/ExportModels.h"
#include "model/Records.h"

class CTesselData;
class CTesselDoc;

constexpr const char* kReportFilter = "HTML File (*.html)|*.html|All files (*.*)|*.*||";
// The desktop found no browser for a written report.
constexpr const char* kReportNotOpenedText =
    "The report was saved to %s, but no browser could be started to show it. Open it from its folder.";
constexpr const char* kReportStyleSheet = "report.css";
constexpr const char* kReportLogo = "Logo.bmp";

struct CReportPaths {
  std::string reportPath;  // the HTML file
  std::string folder;      // its folder of pictures: the report path without its last extension
  std::string relative;    // that folder's name, as the HTML refers to it
};
// Only the last extension is removed, whatever its case; a name without one gets ".html".
CReportPaths ReportPaths(const std::string& chosen);

// Everything the writer needs that was asked before it started.
struct CReportPlan {
  CReportPaths paths;
  bool cw = false;  // the CW signal survey report (data kinds 2 and 3)
  CReportOptions options;
  bool allFiles = false;     // "Show Selected Files Only?" answered No
  bool allStations = false;  // "Show Selected Base Stations Only?" answered No
  std::time_t now = 0;
};

// The listed data files of the report: used files only, or every file in file order.
std::vector<int> ListedFiles(const CTesselDoc& doc, bool allFiles);
// The notes dialog's entries for the listed files; the CW report drops the last character
// of the creation time (when it has one).
CFileNotesModel FileNotesModel(const CTesselDoc& doc, const std::vector<int>& listed, bool cw);
CAntennaModel AntennaModel(const CTesselDoc& doc);

// The command: asks for the file, makes the folder with the style sheet and the logo from
// the application's data folder, asks the options and notes, then starts the writer on a
// worker. False when nothing was started (cancelled, no station, or the folder could not
// be made; that has been said).
// `cw` chooses the report variant; by default the data kind does (GPS: the survey report).
bool CreateHtmlReport(CTesselDoc& doc, const std::string& documentTitle, const std::string& dataFolder,
                      std::time_t now = std::time(nullptr), std::optional<bool> cw = std::nullopt);
// Why a report of the chosen kind does not fit the project (empty when it does): the survey
// report draws GPS coverage, the CW report the stations of CSD logs.
std::string ReportKindProblem(const CTesselData& doc, std::optional<bool> cw);
// Asks the questions for a report to the given paths (the folder exists); false when the
// options dialog was cancelled.
bool PrepareReport(CTesselDoc& doc, CReportPlan& plan);
// The writer (on the worker): 0 when the report was written, 1 otherwise. Opens the report
// through the UI services when written.
int WriteReport(CTesselDoc& doc, const CReportPlan& plan);

// Legend swatches.
QImage PathLineSwatch(COLORREF colour);               // 40 x 20
QImage ColourBoxSwatch(COLORREF colour);              // 40 x 20
QImage BlendedBoxSwatch(COLORREF colour, int alpha);  // 20 x 20

// Where the installed style sheet and logo lie for a program in programFolder: the folder
// named by VELTRANO_DATA_DIR, else share/veltrano beside the program's bin folder (an
// installation) or at the top of the build tree.
std::string ReportDataFolder(const std::string& programFolder);

// The logo the application installs as its data file "Logo.bmp".
QImage DrawReportLogo();
