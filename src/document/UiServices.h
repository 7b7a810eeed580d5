// Everything the document needs from the user interface. The Qt application, the
// batch program and the tests each provide one implementation.
//
// Calls may come from a worker thread; an implementation that owns widgets must hand
// them to its user-interface thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "document/ExportModels.h"
#include "model/Feedback.h"

class CCsvMapping;
class CDataFilePicker;
class CProjectionFilePicker;

struct CFileChoice {
  std::string path;   // full path
  std::string title;  // file name without its extension
  std::string name;   // file name with its extension
};

// The three boxes of a range dialog.
struct CRangeTexts {
  std::string maxText;
  std::string minText;
  std::string thirdText;
};

// Buttons of the control panel that the flows enable and disable by name.
enum class PanelButton {
  WalkPath,
  PathWithoutGps,
  MultipleContours,
  CoverageOverlay,
  ColourPathPoints,
  ColourPathReliability,
  ColourPathMargin,
  LineWidth,
};

// Notifications every UI object accepts. The defaults only report the event, so a
// test double can record the order of calls and a front end overrides what it shows.
class IUiNotifications {
 public:
  virtual ~IUiNotifications() = default;
  virtual void Notify(const std::string& event) { (void)event; }
};

class IControlPanel : public virtual IUiNotifications {
 public:
  // Rebuild the base-station tree (and its icons) from the document.
  virtual void RebuildTreeIcons() { Notify("panel.RebuildTreeIcons"); }
  virtual void RebuildTree() { Notify("panel.RebuildTree"); }
  // Forget selection state (points picked, the station shown in detail).
  virtual void ResetSelection() { Notify("panel.ResetSelection"); }
  virtual void EnableButton(PanelButton button, bool enabled) {
    Notify(std::string("panel.EnableButton ") + std::to_string(int(button)) + (enabled ? " on" : " off"));
  }
  // Give the three section buttons their collapsed images.
  virtual void CollapseSections() { Notify("panel.CollapseSections"); }
  // Give the three section buttons the images of the document's open and closed sections.
  virtual void ShowSections() { Notify("panel.ShowSections"); }
  // The power range control shows these values (no repaint).
  virtual void SetPowerRange(int low, int high) {
    Notify("panel.SetPowerRange " + std::to_string(low) + " " + std::to_string(high));
  }
  // A matrix resolution control ('X' = id 189, 'Y' = id 168): value, range and unit text.
  virtual void SetResolution(char axis, double value, double minimum, double maximum, const std::string& unit) {
    (void)value;
    (void)minimum;
    (void)maximum;
    Notify(std::string("panel.SetResolution ") + axis + " " + unit);
  }
  // The Graph Selection header (collapsed) shows the coverage kind: 1 "Signal Power",
  // 2 "Signal-to-Noise Ratio", 3 "Number of Overlay APs".
  virtual void ShowCoverageKind(int kind) { Notify("panel.ShowCoverageKind " + std::to_string(kind)); }
  // The contour range control: its bounds, and its low and high values (repainted).
  virtual void SetContourBounds(int low, int high) {
    Notify("panel.SetContourBounds " + std::to_string(low) + " " + std::to_string(high));
  }
  virtual void SetContourRange(int low, int high) {
    Notify("panel.SetContourRange " + std::to_string(low) + " " + std::to_string(high));
  }

  // The reliability section's radius box (153) shows this text.
  virtual void SetRadiusText(const std::string& text) { Notify("panel.SetRadiusText " + text); }
  // The transparency control shows this percentage (no repaint).
  virtual void SetTransparency(int percent) { Notify("panel.SetTransparency " + std::to_string(percent)); }
  // Empty the result boxes of the reliability section.
  virtual void ClearReliabilityResults() { Notify("panel.ClearReliabilityResults"); }
  // The coverage controls (ranges, contour options) follow the document.
  virtual void UpdateCoverageControls() { Notify("panel.UpdateCoverageControls"); }
  virtual void Redraw() { Notify("panel.Redraw"); }
};

class IGraphView : public virtual IUiNotifications {
 public:
  virtual void ResetZoom() { Notify("graph.ResetZoom"); }
  virtual void ResetSelection() { Notify("graph.ResetSelection"); }
  virtual void Redraw() { Notify("graph.Redraw"); }
};

class IUiServices : public IFeedback {
 public:
  virtual std::optional<CFileChoice> AskOpenFile(const std::string& filter, const std::string& title) = 0;
  // A save dialog with an overwrite prompt; an empty default extension adds none.
  virtual std::optional<CFileChoice> AskSaveFile(const std::string& defaultExtension, const std::string& filter,
                                                 const std::string& title) = 0;
  // The same with a proposed file name.
  virtual std::optional<CFileChoice> AskSaveFileNamed(const std::string& defaultExtension, const std::string& filter,
                                                      const std::string& title, const std::string& initialName) {
    (void)initialName;
    return AskSaveFile(defaultExtension, filter, title);
  }
  // "Save changes to <name>?" with Save, Discard and Cancel.
  enum class SaveChoice { Save, Discard, Cancel };
  virtual SaveChoice AskSaveChanges(const std::string& name) = 0;
  virtual bool RunDataFileDialog(CDataFilePicker& model) = 0;
  virtual bool RunProjectionFileDialog(CProjectionFilePicker& model) = 0;
  // The columns of a delimited text log just picked: an implementation may settle
  // `mapping.options` (a remembered choice, the command line, a dialog with a preview)
  // and calls Resolve() after changing them. False when the user cancelled. By default
  // the detection stands.
  virtual bool ChooseCsvColumns(CCsvMapping& mapping) {
    (void)mapping;
    return true;
  }
  // The metric dialog: opens on unit 0 (feet) or 1 (metres) and returns the unit
  // selected when it was closed, however it was closed.
  virtual int AskUnit(int unitIndex) { return unitIndex; }
  // The new-group-name dialog; nothing when cancelled.
  virtual std::optional<std::string> AskName(const std::string& initial) = 0;
  // Runs the procedure on a worker thread; the caller does not wait for it.
  virtual void StartWorker(std::function<int()> procedure) = 0;
  // The same, then `finished` with the procedure's result on the user-interface thread,
  // where it may show what the worker found (compute, then apply). Doubles that run
  // workers inline call both in turn.
  virtual void StartWorker(std::function<int()> procedure, std::function<void(int)> finished) {
    StartWorker([procedure = std::move(procedure), finished = std::move(finished)] {
      const int result = procedure();
      finished(result);
      return result;
    });
  }
  virtual IProgress& PanelProgress() = 0;
  virtual IProgress& GraphProgress() = 0;
  virtual IControlPanel& ControlPanel() = 0;
  virtual IGraphView& GraphView() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetPathName(const std::string& path, bool addToRecentFiles) = 0;
  // Every view and the panel repaint from the document.
  virtual void UpdateAllViews() = 0;

  // ---- Export dialogs; by default they answer Cancel ----
  // "HTML Report Options"; true on OK.
  virtual bool RunReportOptionsDialog(CReportOptions& options) {
    (void)options;
    return false;
  }
  // "Input File Notes"; true on OK (the model holds the edited entries).
  virtual bool RunFileNotesDialog(CFileNotesModel& model) {
    (void)model;
    return false;
  }
  // "Antenna Information and Notes"; true on OK.
  virtual bool RunAntennaDialog(CAntennaModel& model) {
    (void)model;
    return false;
  }
  // A colour-path range dialog (507 points, 508 reliability, 509 variation) opened on the
  // three texts; true on OK with the boxes' texts in them (the third unused by 507).
  virtual bool RunRangeDialog(int dialogId, CRangeTexts& texts) {
    (void)dialogId;
    (void)texts;
    return false;
  }
  // The colour chooser, fully expanded, on a 0x00BBGGRR colour; nothing when cancelled.
  virtual std::optional<unsigned> AskColour(unsigned initial) {
    (void)initial;
    return std::nullopt;
  }
  // "KML File Description"; nothing when cancelled.
  virtual std::optional<std::string> AskKmlDescription() { return std::nullopt; }
  // Shows a finished report with the desktop's handler; false when the desktop could not
  // open it. Front ends without one do nothing.
  virtual bool OpenReport(const std::string& path) {
    (void)path;
    return true;
  }
  // A passing note in the status bar (where an export went, what a run still needs);
  // front ends without a status bar ignore it.
  virtual void ShowStatus(const std::string& text) { (void)text; }
};
