/*
 * Holds the logic behind the data-file and projection-file dialogs, apart from their widgets. Each
 * picker keeps a list of CDataFile entries and a CPickerControls record that its dialog mirrors
 * after every call. AddFile asks the UI for a file, refuses one already listed and appends it.
 * Ticking, deleting and opening then work out the button states again from how many entries are
 * ticked. RebuildList only bumps listRevision, the dialog's signal to redraw its list. The data
 * picker also settles the columns of delimited-text files and clears gpsData when a CSD log must
 * go on a floor plan.
 */
#include "document/FilePickers.h"

#include <algorithm>
#include <utility>

#include "document/CsvMapping.h"
#include "document/TesselDoc.h"
#include "document/UiServices.h"
#include "model/FileTypes.h"
#include "model/ProjectData.h"
#include "readers/LogReaders.h"


namespace {

// An entry counts as ticked when isUsed is nonzero; both pickers use this count.
int CountTicked(const std::vector<CDataFile>& files) {
  return int(std::count_if(files.begin(), files.end(), [](const CDataFile& f) { return f.isUsed != 0; }));
}

void ShowDuplicate(IUiServices& ui) {
  ui.ShowMessage("This file has been selected!", "Invalid File", MsgIcon::Error);
}

}  // namespace

// ---- Data-file picker ----------------------------------------------------------

int32_t CDataFilePicker::TypeFromPath(const std::string& path) { return DataFileTypeFromPath(path); }

int CDataFilePicker::TickedCount() const { return CountTicked(files); }

// Merge needs at least two ticked files, Delete and OK need one; with one ticked, merge is
// disabled but Delete and OK are enabled.
void CDataFilePicker::UpdateTickControls() {
  int ticked = TickedCount();
  controls.mergeEnabled = ticked > 1;
  controls.mergeChecked = merge != 0;
  controls.deleteEnabled = ticked >= 1;
  controls.okEnabled = ticked >= 1;
}

// Controls go back to their defaults first, so a reopened dialog starts from "Select" with every
// button off; a list carried in switches the button to "Add" and is shown.
void CDataFilePicker::OnOpen() {
  controls = CPickerControls{};
  if (!files.empty()) {
    controls.showSelectedVisible = true;
    controls.showSelectedEnabled = true;
    controls.selectButtonText = "Add";
    UpdateTickControls();
    RebuildList();
  }
  // With a floor-plan map loaded, the data is taken as not GPS-positioned.
  if (mapKind == kMapFloorPlan) gpsData = 0;
}

bool CDataFilePicker::AddFile(IUiServices& ui) {
  const char* filter = kFilter;
  if (mapKind == kMapFloorPlan) {
    filter = kCsdFilter;
    gpsData = 0;
  }
  auto choice = ui.AskOpenFile(filter, "Open a Data Log File");
  if (!choice) return false;
  lastPath = choice->path;
  lastName = choice->title;
  int32_t type = TypeFromPath(lastPath);
  // A CSD log with no map or with a floor plan is not treated as GPS data.
  if (type == kFileCsd && (mapKind == kMapNone || mapKind == kMapFloorPlan)) gpsData = 0;
  // A floor-plan walk picked while a geo map is loaded needs a floor plan, not the map.
  if (type == kFileCsd && mapKind == kMapGeo && !CsdLogIsGpsPositioned(lastPath)) gpsData = 0;
  for (const auto& f : files) {
    if (f.filePath == lastPath) {
      ShowDuplicate(ui);
      return false;
    }
  }
  CCsvOptions csv;
  if (type == kFileCsv) {
    // Delimited text: the columns are settled now, so the load can read it unattended.
    CCsvMapping mapping;
    if (!mapping.Load(lastPath)) {
      ui.ShowMessage(FormatText("Could not open file \"%s\".", lastPath), "File Open Error", MsgIcon::Error);
      return false;
    }
    // Cancelling the column dialog refuses the file without a message.
    if (!ui.ChooseCsvColumns(mapping)) return false;
    if (!mapping.layout.Usable()) {
      ui.ShowMessage(CsvRefusedText(lastPath, mapping.layout.problem), "Invalid File", MsgIcon::Error);
      return false;
    }
    csv = mapping.options;
  }
  // Non-delimited files keep the default CSV options.
  files.emplace_back(lastName, lastPath, type, 1);
  files.back().csv = csv;
  controls.deleteEnabled = true;
  controls.okEnabled = true;
  int ticked = TickedCount();
  controls.mergeEnabled = ticked > 1;
  // Unlike UpdateTickControls, merge shows as checked only when more than one file is ticked.
  controls.mergeChecked = ticked > 1 && merge != 0;
  controls.selectButtonText = "Add";
  RebuildList();
  return true;
}

// An index past the end is ignored.
void CDataFilePicker::SetTicked(size_t index, bool ticked) {
  if (index >= files.size()) return;
  files[index].isUsed = ticked ? 1 : 0;
  UpdateTickControls();
}

void CDataFilePicker::SetAllTicked(bool ticked) {
  for (auto& f : files) f.isUsed = ticked ? 1 : 0;
  UpdateTickControls();
}

// Ticked entries are removed; once the list is empty the button reads "Select" again and Delete,
// OK and Merge are turned off.
void CDataFilePicker::DeleteTicked() {
  std::erase_if(files, [](const CDataFile& f) { return f.isUsed != 0; });
  if (!files.empty()) {
    RebuildList();
    controls.selectButtonText = "Add";
    UpdateTickControls();
  } else {
    RebuildList();
    controls.deleteEnabled = false;
    controls.okEnabled = false;
    controls.mergeEnabled = false;
    controls.selectButtonText = "Select";
  }
}

// The merge flag flips between 0 and 1; whether Merge is enabled stays as it was.
void CDataFilePicker::ToggleMerge() {
  merge = merge ? 0 : 1;
  controls.mergeChecked = merge != 0;
}

// The list is drawn once and its button is then disabled.
void CDataFilePicker::ShowSelected() {
  RebuildList();
  controls.showSelectedEnabled = false;
}

// ---- Projection-file picker -------------------------------------------------------

int32_t CProjectionFilePicker::TypeFromName(const std::string& name) { return MapSetFileTypeFromName(name); }

int CProjectionFilePicker::TickedCount() const { return CountTicked(files); }

void CProjectionFilePicker::UpdateTickControls() {
  int ticked = TickedCount();
  controls.deleteEnabled = ticked >= 1;
  controls.okEnabled = ticked >= 1;
}

void CProjectionFilePicker::OnOpen() {
  controls = CPickerControls{};
  // GPF files are not allowed while a floor-plan map is loaded.
  allowGpf = mapKind == kMapFloorPlan ? 0 : 1;
  if (!files.empty()) {
    controls.showSelectedVisible = true;
    controls.showSelectedEnabled = true;
    controls.selectButtonText = "Add";
    UpdateTickControls();
    RebuildList();
  }
}

bool CProjectionFilePicker::AddFile(IUiServices& ui) {
  // More than three entries refuses the pick, so the list holds at most four.
  if (files.size() > 3) {
    ui.ShowMessage(
        "Veltrano Analyzer can take at most 4 projection files. Please delete one file to take this one.",
        "Veltrano", MsgIcon::None);
    return false;
  }
  auto choice = ui.AskOpenFile(kFilter, "Open A Projection File");
  if (!choice) return false;
  lastPath = choice->path;
  lastName = choice->name;
  int32_t type = TypeFromName(lastName);
  for (const auto& f : files) {
    // The duplicate check compares file names, because filePath holds the name here, so the same
    // name in another folder is refused.
    if (f.filePath == lastName) {
      ShowDuplicate(ui);
      return false;
    }
  }
  // Projection entries keep the full path in fileName and the file name in filePath.
  files.emplace_back(lastPath, lastName, type, 1);
  controls.selectButtonText = "Add";
  controls.showSelectedVisible = true;
  UpdateTickControls();
  RebuildList();
  return true;
}

void CProjectionFilePicker::SetTicked(size_t index, bool ticked) {
  if (index >= files.size()) return;
  files[index].isUsed = ticked ? 1 : 0;
  UpdateTickControls();
}

void CProjectionFilePicker::SetAllTicked(bool ticked) {
  for (auto& f : files) f.isUsed = ticked ? 1 : 0;
  UpdateTickControls();
}

void CProjectionFilePicker::DeleteTicked() {
  std::erase_if(files, [](const CDataFile& f) { return f.isUsed != 0; });
  RebuildList();
  if (!files.empty()) {
    controls.selectButtonText = "Add";
    UpdateTickControls();
  } else {
    controls.deleteEnabled = false;
    controls.okEnabled = false;
    controls.selectButtonText = "Select";
  }
}

void CProjectionFilePicker::ShowSelected() {
  RebuildList();
  controls.showSelectedEnabled = false;
}

// The path field gets the entry's fileName, which holds the full path; an index past the end is
// ignored.
void CProjectionFilePicker::ClickFile(size_t index) {
  if (index < files.size()) pathField = files[index].fileName;
}
