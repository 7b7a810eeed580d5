// Saving and opening workspaces.
#include <cmath>

#include "document/EditHistory.h"
#include "document/TesselDoc.h"
#include "mapping/GroundDistance.h"
#include "mapping/MapSet.h"
#include "mapping/ProjectionFiles.h"
#include "model/BinaryFile.h"
#include "model/ByteIo.h"
#include "workspace/WorkspaceFormat.h"
#include "workspace/WorkspaceRestore.h"

namespace {

constexpr const char* kDamagedText = "File is not a valid workspace file: \"%s\".";

bool MagicAndType(const std::vector<uint8_t>& bytes, uint32_t& magic, int32_t& projectionType) {
  if (bytes.size() < 4) return false;
  magic = le::U32(bytes.data());
  projectionType = bytes.size() >= 8 ? le::I32(bytes.data() + 4) : 0;
  return true;
}

}  // namespace

bool CTesselDoc::IsModified() const { return changedSinceSave_ || !edits_->Stack().isClean(); }

bool CTesselDoc::SaveModified() {
  if (!IsModified()) return true;
  const std::string name = workspacePath.empty() ? std::string("Untitled") : PathFileName(workspacePath);
  switch (ui.AskSaveChanges(name)) {
    case IUiServices::SaveChoice::Discard: return true;
    case IUiServices::SaveChoice::Cancel: return false;
    case IUiServices::SaveChoice::Save: break;
  }
  SaveWorkspace();
  // Saved only when the file was written; a cancelled or failed save keeps the project.
  return !IsModified();
}

bool CTesselDoc::ChooseSavePath() {
  auto choice = ui.AskSaveFile("", kSaveWorkspaceFilter, "Save work space");
  if (!choice) return false;
  workspacePath = WorkspaceSavePath(choice->path);
  savedOnce = 1;
  return true;
}

bool CTesselDoc::WriteWorkspace(bool variantG) {
  // The previous file is replaced only once the new one is complete on disk.
  CSafeFileWriter writer;
  if (!writer.Open(workspacePath)) {
    ui.ShowMessage("Can not open the file!", "Invalid File", MsgIcon::Error);
    return false;
  }
  auto sink = [&](const uint8_t* data, size_t n) { return writer.Write(data, n); };
  if (!::WriteWorkspace(*this, variantG ? WorkspaceVariant::G : WorkspaceVariant::C, sink) || !writer.Commit()) {
    ui.ShowMessage("Can not write the file! The previous file is unchanged.\n" + writer.ErrorText(), "Invalid File",
                   MsgIcon::Error);
    return false;
  }
  Edits().MarkSaved();
  changedSinceSave_ = false;
  // The title and the recent files name the file just written (after Save As, the new one).
  ui.SetPathName(workspacePath, true);
  return true;
}

bool CTesselDoc::SaveWorkspaceAs() {
  if (activeViewKind != 0) {
    ui.ShowMessage("Please Select Graph Window", "Invalid Window", MsgIcon::Error);
    return false;
  }
  if (!ChooseSavePath()) return false;
  if (dataKind >= kDataCsd || mapKind == kMapFloorPlan) {
    if (!WriteWorkspace(false)) return false;
    projectionType = kProjBpf;
    return true;
  }
  if (dataKind == kDataGps || mapKind == kMapGeo) return WriteWorkspace(true);
  return false;
}

void CTesselDoc::SaveWorkspace() {
  if (activeViewKind != 0) {
    ui.ShowMessage("Please Switch to Graph Window to Save Work Space", "Invalid Window", MsgIcon::Error);
    return;
  }
  if (!savedOnce && !ChooseSavePath()) return;
  WriteWorkspace(false);
}

void CTesselDoc::OpenWorkspace() {
  if (activeViewKind != 0) {
    ui.ShowMessage("Please Select Graph Window", "Invalid Window", MsgIcon::Error);
    return;
  }
  if (!SaveModified()) return;
  auto choice = ui.AskOpenFile(kOpenWorkspaceFilter, "Open a VWS file");
  if (!choice) return;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(choice->path, bytes)) {
    ui.ShowMessage(FormatText("Could not open file \"%s\"", choice->path), "File Open Error", MsgIcon::Error);
    return;
  }
  uint32_t magic = 0;
  int32_t type = 0;
  WorkspaceVariant variant;
  if (!MagicAndType(bytes, magic, type) || !WorkspaceVariantFromMagic(magic, variant)) {
    ui.ShowMessage("File is not recognized as a VWS file.", "Invalid File", MsgIcon::Error);
  } else if (ReadWorkspaceFile(choice->path, bytes, variant == WorkspaceVariant::G)) {
    ui.SetPathName(choice->path, true);
    workspacePath = choice->path;
  }
  needsReprocess = 0;
}

CTesselDoc::RecentOpen CTesselDoc::OpenRecentEntry(const std::string& path) {
  if (activeViewKind != 0) {
    ui.ShowMessage("Please Select Graph Window", "Invalid Window", MsgIcon::Error);
    return RecentOpen::Declined;
  }
  if (IsProjectionFileName(path)) {
    const bool hadMap = mapLoaded && dataKind >= 1;
    if (LoadMapFile(path)) return RecentOpen::Opened;
    // No to "Replace Current Map" leaves the map, and the entry, where they were.
    return hadMap && mapLoaded ? RecentOpen::Declined : RecentOpen::Failed;
  }
  if (!SaveModified()) return RecentOpen::Declined;
  return OpenDocument(path, false) ? RecentOpen::Opened : RecentOpen::Failed;
}

bool CTesselDoc::OpenDocument(const std::string& path, bool askToSave) {
  if (activeViewKind != 0) {
    ui.ShowMessage("Please Select Graph Window", "Invalid Window", MsgIcon::Error);
    return false;
  }
  if (askToSave && !SaveModified()) return false;
  // The open project stays as it is until the file has been read in full.
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    ui.ShowMessage(FormatText("Could not open file \"%s\"", path), "File Open Error", MsgIcon::Error);
    return false;
  }
  // The reader follows the magic, as File Open does: the command line and the recent
  // files name workspaces of either variant, and the plain Save writes "VWS1".
  uint32_t magic = 0;
  int32_t type = 0;
  WorkspaceVariant variant;
  if (!MagicAndType(bytes, magic, type) || !WorkspaceVariantFromMagic(magic, variant)) {
    ui.ShowMessage("File is not recognized as a VWS file.", "Invalid File", MsgIcon::Error);
    return false;
  }
  if (!ReadWorkspaceFile(path, bytes, variant == WorkspaceVariant::G)) return false;
  workspacePath = path;
  ui.SetPathName(path, true);
  needsReprocess = 0;
  return true;
}

bool CTesselDoc::ReadWorkspaceFile(const std::string& path, const std::vector<uint8_t>& bytes, bool variantG) {
  CTesselData fresh;
  // What the file does not carry keeps the open project's values: the view's size, the
  // panel, and (older files) the path modes, colour ranges and reliabilities.
  fresh.graph = graph;
  fresh.panel = panel;
  fresh.pathModeColour = pathModeColour;
  fresh.pathModeAveraged = pathModeAveraged;
  fresh.pathModePoints = pathModePoints;
  fresh.pathModeReliability = pathModeReliability;
  fresh.pathModeMargin = pathModeMargin;
  fresh.pointsRangeMax = pointsRangeMax;
  fresh.pointsRangeMin = pointsRangeMin;
  fresh.reliabilityRangeMax = reliabilityRangeMax;
  fresh.reliabilityRangeMin = reliabilityRangeMin;
  fresh.reliabilityVariationDb = reliabilityVariationDb;
  fresh.marginRangeMaxDb = marginRangeMaxDb;
  fresh.marginRangeMinDb = marginRangeMinDb;
  fresh.marginReliability = marginReliability;
  fresh.surveyNote = surveyNote;
  fresh.csdHeaderWord1 = csdHeaderWord1;
  fresh.csdHeaderWord2 = csdHeaderWord2;
  fresh.mapKind = mapKind;
  fresh.dataKind = dataKind;
  fresh.latLonAxes = latLonAxes;
  fresh.lineWidth = lineWidth;

  CWorkspaceReadResult result =
      DecodeWorkspace(bytes, variantG ? WorkspaceVariant::G : WorkspaceVariant::C, fresh, ui);
  if (result.status == WorkspaceReadStatus::UnsupportedType) return false;
  auto damaged = [&](const std::string& why) {
    ui.ShowMessage(FormatText(kDamagedText, path) + "\n" + why + ". The project was not changed.", "Invalid File",
                   MsgIcon::Error);
    return false;
  };
  if (result.status == WorkspaceReadStatus::Damaged) return damaged(result.detail);

  // Pictures are decoded before anything is taken over, so a bad picture changes nothing.
  CPicture map;
  if (!fresh.mapImageBytes.empty() && !map.LoadPictureBuffer(fresh.mapImageBytes))
    return damaged("its map picture is damaged");
  std::array<CPicture, CMapSetData::kSlots> setPictures;
  if (result.hadMapSet) {
    size_t offset = 0;
    for (size_t i = 0; i < fresh.mapSetFiles.size(); ++i) {
      size_t n = size_t(fresh.mapSet.imageByteCounts[i]);
      if (n > 0 && !setPictures[i].LoadPictureBuffer(fresh.mapSet.imageBytes.data() + offset, n))
        return damaged("a picture of its map set is damaged");
      offset += n;
      // The file keeps a rotated map as read from its projection file; it is shown north-up,
      // so it is turned again exactly as when the set was loaded.
      CMapGeometry geometry;
      if (n > 0 && !fresh.mapSet.northUp[i] &&
          ComputeMapGeometry(fresh.mapSet.transforms[i], setPictures[i].widthPx, setPictures[i].heightPx,
                             geometry) == MapGeometryResult::Ok && !geometry.northUp)
        setPictures[i].SetRaster(ResampleNorthUp(setPictures[i].ToRaster(), geometry));
    }
  } else {
    fresh.isMapSet = 0;
  }
  // A map is loaded only if the file brought one: its own picture or a map set's.
  if (fresh.mapLoaded && !map.IsLoaded() && !fresh.isMapSet) fresh.mapLoaded = 0;
  if (variantG) {
    // A variant G file holds a GPS project on a geo-referenced map.
    if (!fresh.dataFiles.empty() || !fresh.gpsPoints.empty()) fresh.dataKind = kDataGps;
    if (fresh.mapLoaded) fresh.mapKind = kMapGeo;
  }

  // The file holds the map itself, not the name of its projection file: the map is named
  // by the workspace that holds it.
  if (fresh.mapLoaded && !fresh.isMapSet) fresh.projectionPath = "the map stored in " + PathFileName(path);

  const int previousPlotMin = plotMinDbm;
  const int previousPlotMax = plotMaxDbm;
  static_cast<CTesselData&>(*this) = std::move(fresh);
  Edits().Clear();
  changedSinceSave_ = false;
  mapPicture = std::move(map);
  mapSetPictures = std::move(setPictures);
  RestoreAfterOpen(variantG, previousPlotMin, previousPlotMax);
  return true;
}

void CTesselDoc::RestoreAfterOpen(bool variantG, int previousPlotMin, int previousPlotMax) {
  // Station pictures of variant G: shaded with the plot range held before the open.
  if (variantG)
    RestoreStationBitmaps(*this, previousPlotMin, previousPlotMax);
  else if (dataKind == kDataGps)
    RestoreStationBitmaps(*this, plotMinDbm, plotMaxDbm);  // from the grids restored from the channels

  IControlPanel& controls = ui.ControlPanel();
  controls.RebuildTreeIcons();
  controls.RebuildTree();
  ShowPowerRange(plotMinDbm, plotMaxDbm);

  double w = dataExtent.x;
  double h = dataExtent.y;
  if (!planarPositions) {
    w = GroundDistance(dataOrigin.y, dataOrigin.x, dataOrigin.y, dataOrigin.x + dataExtent.x);
    h = GroundDistance(dataOrigin.y, dataOrigin.x, dataOrigin.y + dataExtent.y, dataOrigin.x);
  }
  distanceAxisLabel = UnitCaption('X');
  controls.SetResolution('X', gridCellB, w / 400 / metresPerUnit, w / 50 / metresPerUnit, distanceAxisLabel);
  controls.SetResolution('Y', gridCellA, h / 400 / metresPerUnit, h / 50 / metresPerUnit, UnitCaption('Y'));

  if (hasResults) {
    RestoreCoverageBitmaps(*this);
    panel.graphSelectionExpanded = 0;
    controls.ShowCoverageKind(coverageKind);
    if (coverageKind == kCoverageOverlap) {
      controls.SetContourBounds(0, 9);
      controls.SetContourRange(panel.contourLevelLow, panel.contourLevelHigh);
    } else if (coverageKind == kCoverageSnr) {
      controls.SetContourRange(int(snrRangeMinDb), int(snrRangeMaxDb));
    } else {
      // The power slider comes back where it stood at the save, inside the power range.
      const int low = int(powerRangeMinDbm), high = int(powerRangeMaxDbm);
      const bool saved = panel.contourLevelLow >= low && panel.contourLevelHigh <= high &&
                         panel.contourLevelLow < panel.contourLevelHigh;
      controls.SetContourBounds(low, high);
      controls.SetContourRange(saved ? panel.contourLevelLow : low, saved ? panel.contourLevelHigh : high);
    }
  }

  // The buttons follow the kind of data and map (a GPS project saved with Save is variant
  // C too), and the section headers show the sections open at the save.
  EnableDataKindButtons();
  controls.ShowSections();
  if (variantG)
    for (PanelButton b : {PanelButton::ColourPathPoints, PanelButton::ColourPathReliability,
                          PanelButton::ColourPathMargin})
      controls.EnableButton(b, true);
  ui.UpdateAllViews();
}
