// The ids of the window's commands: the menus, the toolbar and the views that carry a
// command out all name it by the same number.
#pragma once

namespace command {
constexpr int kNew = 57600;
constexpr int kOpen = 57601;
constexpr int kSave = 57603;
constexpr int kSaveAs = 57604;
constexpr int kSaveGraphImage = 32798;
constexpr int kKml = 32791;
constexpr int kReport = 32803;
constexpr int kExportGeoTiff = 33001;
constexpr int kExportGeoPackage = 33002;
constexpr int kStationAnalysis = 33003;
constexpr int kModelCalibration = 33004;
constexpr int kSaveTable = 32808;
constexpr int kPrint = 57607;
constexpr int kPrintPreview = 57609;
constexpr int kPrintSetup = 57606;
constexpr int kRecentFile = 57616;
constexpr int kExit = 57665;
constexpr int kToggleToolBar = 59392;
constexpr int kToggleStatusBar = 59393;
constexpr int kMapInfo = 32813;
constexpr int kGraphWindow = 32810;
constexpr int kTableWindow = 32811;
constexpr int kAbout = 57664;
constexpr int kHelp = 32801;
constexpr int kLoadMap = 32774;
constexpr int kLoadMapSet = 32817;
constexpr int kGeoCodeMap = 32816;
constexpr int kSelectPoints = 32812;
constexpr int kMetric = 32794;
constexpr int kDirections = 32815;
constexpr int kInfoWindow = 32797;
constexpr int kLegend = 32804;
constexpr int kMoveStation = 32814;
constexpr int kRuler = 32775;
constexpr int kZoomIn = 32783;
constexpr int kZoomOut = 32784;
constexpr int kFitWindow = 32786;
constexpr int kFitMapPath = 32806;
}  // namespace command
