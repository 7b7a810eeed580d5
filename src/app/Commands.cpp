/*
 * Defines each command of the main window as a CCommand, built once into a static table on first
 * use, together with the id orders of the menus and the toolbar. Document commands call the
 * frame's document, frame commands call the frame, and graph commands carry no action: the graph
 * view enables and runs them. The enable tests read the document's state (results processed, data
 * kind, active view, coverage ready) and which panes the frame has, and they are evaluated against
 * the frame passed in at the moment they are asked.
 */
#include "app/Commands.h"

#include <QCoreApplication>

#include "app/MainFrame.h"
#include "document/TesselDoc.h"
#include "export/BitmapExport.h"
#include "export/GisExport.h"
#include "export/HtmlReport.h"
#include "export/KmlExport.h"
#include "views/graph/TesselView.h"

using namespace command;

namespace {

// Short helpers for the enable tests below; Always serves commands that are enabled in every
// state.
const CTesselDoc& Doc(const CMainFrame& f) { return f.Document(); }
bool GraphShown(const CMainFrame& f) { return f.GraphWidget() != nullptr; }
bool Always(const CMainFrame&) { return true; }

// The graph's own commands: enabled and carried out by the graph view while it is shown.
CCommand GraphCommand(int id, const char* prompt) {
  CCommand c;
  c.id = id;
  c.prompt = prompt;
  // The menu text is the prompt up to its first newline; the prompts passed here have none, so
  // "Zoom in" is both the menu text and the status text.
  c.text = QString(prompt).section('\n', 0, 0);
  c.owner = CommandOwner::Graph;
  // Disabled while no graph is shown; otherwise the graph decides, and an id it gives no answer
  // for (an empty optional) counts as disabled.
  c.enabled = [id](const CMainFrame& f) { return f.GraphWidget() && f.GraphWidget()->CommandEnabled(id).value_or(false); };
  return c;
}

// The key defaults to none and worker to false; a null run leaves the command without an action.
CCommand Make(int id, const char* text, const char* prompt, CommandOwner owner,
              std::function<bool(const CMainFrame&)> enabled, std::function<void(CMainFrame&)> run,
              QKeySequence key = {}, bool worker = false) {
  CCommand c;
  c.id = id;
  c.text = text;
  c.prompt = prompt;
  c.owner = owner;
  c.enabled = std::move(enabled);
  c.run = std::move(run);
  c.key = key;
  c.worker = worker;
  return c;
}

std::vector<CCommand> BuildTable() {
  using O = CommandOwner;
  // Entries are found by id, so their order here decides nothing on screen; FindCommand returns
  // the first entry of an id, so each id appears once.
  std::vector<CCommand> t;
  // ---- The project ----
  t.push_back(Make(kNew, "&New Project", "Create a new document\nNew", O::Document, Always,
                   [](CMainFrame& f) { f.Document().OnNewDocument(); }, QKeySequence("Ctrl+N"), true));
  t.push_back(Make(kOpen, "&Open Existing Project ", "Open an existing document\nOpen", O::Document, Always,
                   [](CMainFrame& f) { f.Document().OpenWorkspace(); }, QKeySequence("Ctrl+O")));
  t.push_back(Make(kSave, "&Save Project", "Save the active document\nSave", O::Document, Always,
                   [](CMainFrame& f) { f.Document().SaveWorkspace(); }, QKeySequence("Ctrl+S")));
  t.push_back(Make(kSaveAs, "Save Project &As...", "Save the active document with a new name\nSave As", O::Document,
                   Always, [](CMainFrame& f) { f.Document().SaveWorkspaceAs(); }));
  // Map loading, the map set and the metric are offered only while activeViewKind is 0; New, the
  // map loads, the report and the two GIS exports run on a worker.
  t.push_back(Make(kLoadMap, "Load the map of the measured area", "Load the map of the measured area", O::Document,
                   [](const CMainFrame& f) { return Doc(f).activeViewKind == 0; },
                   [](CMainFrame& f) { f.Document().OnLoadMap(); }, {}, true));
  t.push_back(Make(kLoadMapSet, "Load multiple projection files", "Load multiple projection files", O::Document,
                   [](const CMainFrame& f) { return Doc(f).activeViewKind == 0; },
                   [](CMainFrame& f) { f.Document().LoadMapSet(); }, {}, true));
  t.push_back(Make(kMetric, "Select the metric", "Select the metric", O::Document,
                   [](const CMainFrame& f) { return Doc(f).activeViewKind == 0; },
                   [](CMainFrame& f) { f.Document().SelectMetric(); }));

  // ---- Exports: each enabled only when it has something to write ----
  t.push_back(Make(kSaveGraphImage, "Save Graph Image...", "Save the graph as a bitmap", O::Frame,
                   [](const CMainFrame& f) { return GraphShown(f) && Doc(f).activeViewKind == 0 && Doc(f).resultsValid; },
                   [](CMainFrame& f) { f.ExportGraphImage(); }));
  // KML needs a shown graph, GPS data and either processed results or raw readings on display, and
  // is disabled while the map is shown.
  t.push_back(Make(kKml, "Create a Kml file", "Create a Kml file", O::Frame,
                   [](const CMainFrame& f) {
                     const CTesselDoc& d = Doc(f);
                     return GraphShown(f) && d.dataKind == kDataGps && (d.resultsValid || d.showRawReadings) &&
                            !d.graph.showMap;
                   },
                   [](CMainFrame& f) { f.ExportKmlFile(); }));
  t.push_back(Make(kReport, "Create a Html report", "Create a Html report", O::Frame,
                   [](const CMainFrame& f) { return Doc(f).resultsValid != 0; },
                   [](CMainFrame& f) {
                     CreateHtmlReport(f.Document(), f.DocumentTitle().toStdString(),
                                      ReportDataFolder(QCoreApplication::applicationDirPath().toStdString()));
                   },
                   {}, true));
  // Both GIS exports wait for the combined coverage (coverageReady) rather than for the results
  // alone.
  t.push_back(Make(kExportGeoTiff, "Export Coverage as GeoTIFF...", "Export the combined coverage as a GeoTIFF",
                   O::Frame, [](const CMainFrame& f) { return Doc(f).coverageReady != 0; },
                   [](CMainFrame& f) { ExportCoverageGeoTiff(f.Document()); }, {}, true));
  t.push_back(Make(kExportGeoPackage, "Export Results as GeoPackage...",
                   "Export the stations, coverage and contours as a GeoPackage", O::Frame,
                   [](const CMainFrame& f) { return Doc(f).coverageReady != 0; },
                   [](CMainFrame& f) { ExportResultsGeoPackage(f.Document()); }, {}, true));
  t.push_back(Make(kSaveTable, "Save &Table As...", "Save the measurement table as a text file", O::Frame,
                   [](const CMainFrame& f) { return f.TableWidget() != nullptr; },
                   [](CMainFrame& f) { f.SaveTable(); }));

  // ---- Printing: the graph's last picture or the table ----
  auto printable = [](const CMainFrame& f) {
    // A graph without a kept snapshot has nothing to print, so a shown graph alone does not enable
    // printing.
    return f.TableWidget() != nullptr || (f.GraphWidget() && !f.GraphWidget()->ViewState().snapshot.isNull());
  };
  t.push_back(Make(kPrint, "&Print...", "Print the active document\nPrint", O::Frame, printable,
                   [](CMainFrame& f) { f.PrintActivePane(false); }, QKeySequence("Ctrl+P")));
  t.push_back(Make(kPrintPreview, "Print Pre&view", "Display full pages\nPrint Preview", O::Frame, printable,
                   [](CMainFrame& f) { f.PrintActivePane(true); }));
  t.push_back(Make(kPrintSetup, "P&rint Setup...", "Change the printer and printing options\nPrint Setup", O::Frame,
                   Always, [](CMainFrame& f) { f.SetUpPrinter(); }));
  // Never enabled and without an action; the entry only gives kRecentFile its place in the File
  // menu.
  t.push_back(Make(kRecentFile, "Recent File", "", O::Frame, [](const CMainFrame&) { return false; }, nullptr));
  t.push_back(Make(kExit, "E&xit", "Quit the application\nExit", O::Frame, Always, [](CMainFrame& f) { f.close(); }));

  // ---- View, window, help ----
  // The entries' checks show and hide the bars (the frame makes them checkable).
  t.push_back(Make(kToggleToolBar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", O::Frame, Always,
                   [](CMainFrame&) {}));
  t.push_back(Make(kToggleStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", O::Frame,
                   Always, [](CMainFrame&) {}));
  // Built as a graph command, whose text would repeat the status prompt, so the menu text is set
  // afterwards.
  CCommand mapInfo = GraphCommand(kMapInfo, "View map information");
  mapInfo.text = "Map Info...";
  t.push_back(mapInfo);
  t.push_back(Make(kStationAnalysis, "Station &Analysis...", "Show the path-loss plot and route profile of a station",
                   O::Frame, Always, [](CMainFrame& f) { f.ShowStationAnalysis(-1); }));
  t.push_back(Make(kModelCalibration, "&Model Calibration...",
                   "Tune a standard propagation model to the survey's averaged points", O::Frame, Always,
                   [](CMainFrame& f) { f.ShowModelCalibration(); }));
  // Graph Window is offered only while no graph is shown; Table Window only while there is no
  // table and the results are valid.
  t.push_back(Make(kGraphWindow, "Graph Window", "Show the graph window", O::Frame,
                   [](const CMainFrame& f) { return !GraphShown(f); }, [](CMainFrame& f) { f.ShowGraphWindow(); }));
  t.push_back(Make(kTableWindow, "Table Window", "Show the table window", O::Frame,
                   [](const CMainFrame& f) { return f.TableWidget() == nullptr && Doc(f).resultsValid; },
                   [](CMainFrame& f) { f.ShowTableWindow(); }));
  t.push_back(Make(kAbout, "&About Veltrano...", "Display program information and version\nAbout", O::Frame, Always,
                   [](CMainFrame& f) { f.ShowAbout(); }));
  t.push_back(Make(kHelp, "Help Using Veltrano...", "Open the help of Veltrano Analyzer", O::Frame, Always,
                   [](CMainFrame& f) { f.ShowHelp(); }));

  // ---- The graph's tools and toggles (toolbar) ----
  t.push_back(GraphCommand(kGeoCodeMap, "Show the geo-code map"));
  t.push_back(GraphCommand(kSelectPoints, "Select points"));
  t.push_back(GraphCommand(kDirections, "Show directions"));
  t.push_back(GraphCommand(kInfoWindow, "Information Window"));
  t.push_back(GraphCommand(kLegend, "Show Legend"));
  t.push_back(GraphCommand(kMoveStation, "Move base station"));
  t.push_back(GraphCommand(kRuler, "Ruler"));
  t.push_back(GraphCommand(kZoomIn, "Zoom in"));
  t.push_back(GraphCommand(kZoomOut, "Zoom out"));
  t.push_back(GraphCommand(kFitWindow, "Fit in the window"));
  t.push_back(GraphCommand(kFitMapPath, "Fit in the map/path"));
  return t;
}

}  // namespace

const std::vector<CCommand>& CommandTable() {
  // A function-local static, built on the first call (initialised once even across threads) and
  // kept for the program's life, so pointers from FindCommand stay valid.
  static const std::vector<CCommand> table = BuildTable();
  return table;
}

const CCommand* FindCommand(int id) {
  // A linear scan of the table; the first entry with the id wins, and an unknown id gives null.
  for (const CCommand& c : CommandTable())
    if (c.id == id) return &c;
  return nullptr;
}

// File menu groups: project, exports, printing, recent files, exit, separated by 0 entries.
const std::vector<int> kFileMenuLayout = {kNew,   kOpen, kSave, kSaveAs, 0, kSaveGraphImage, kKml, kReport, kExportGeoTiff,
                                          kExportGeoPackage, kSaveTable, 0, kPrint, kPrintPreview, kPrintSetup, 0,
                                          kRecentFile, 0, kExit};
const std::vector<int> kViewMenuLayout = {kToggleToolBar, kToggleStatusBar, 0, kMapInfo, kStationAnalysis,
                                          kModelCalibration};
const std::vector<int> kWindowMenuLayout = {kGraphWindow, kTableWindow};
const std::vector<int> kHelpMenuLayout = {kAbout, kHelp};
// The toolbar mixes document, graph and frame commands; an id both here and in a menu is served by
// the same table entry.
const std::vector<int> kToolBarLayout = {kNew,       kLoadMap, kLoadMapSet, kGeoCodeMap, kSelectPoints, kMetric,
                                         0,          kOpen,    kSave,       kPrint,      0,             kDirections,
                                         kInfoWindow, kLegend, kMoveStation, 0,          kRuler,        kZoomIn,
                                         kZoomOut,   kFitWindow, kFitMapPath, 0,         kKml,          kReport,
                                         kAbout};
