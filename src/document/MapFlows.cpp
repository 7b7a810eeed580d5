// The map commands of the document: one projection file, or a set of up to four.
#include <algorithm>

#include "document/TesselDoc.h"
#include "mapping/MapSet.h"
#include "mapping/ProjectionFiles.h"
#include "mapping/WorldWindow.h"
#include "model/BinaryFile.h"

namespace {

constexpr const char* kGpsFilter =
    "Projection Files (cpf.dpf.gpf)|*.cpf;*.dpf;*.gpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|GPF (*.gpf)|*.gpf||";
constexpr const char* kCsdFilter =
    "Projection Files (cpf.dpf.bpf)|*.cpf;*.dpf;*.bpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|BPF(*.bpf)|*.bpf|LPF(*.lpf)|"
    "*.lpf|";
constexpr const char* kAnyFilter =
    "Projection Files (cpf.dpf.bpf.lpf.gpf)|*.cpf;*.dpf;*.bpf;*.lpf;*.gpf|CPF (*.cpf)|*.cpf|DPF (*.dpf)|*.dpf|BPF(*."
    "bpf)|*.bpf|LPF(*.lpf)|*.lpf|GPF(*.gpf)|*gpf||";

// Map-set entries are typed 0 GPF, 1 CPF, 2 DPF.
int32_t MapSetEntryType(int32_t fileType) {
  if (fileType == 0) return kProjGpf;
  if (fileType == 1) return kProjCpf;
  return kProjDpf;
}

}  // namespace

bool CTesselDoc::ReadProjection(int32_t projectionType, CBinaryFile& file) {
  CProjectionRead read;
  if (!ReadProjectionFile(projectionType, file, read, ui)) return false;
  // Decode before touching the project, so an image the decoder refuses costs nothing.
  CPicture picture;
  if (!picture.LoadPictureBuffer(read.imageBytes)) {
    ui.ShowMessage(InvalidProjectionText(projectionType, file.Path()), "Invalid File", MsgIcon::Error);
    return false;
  }
  // A CPF header without a usable size: take the picture's own.
  if (read.widthPx <= 0 || read.heightPx <= 0) {
    read.widthPx = picture.widthPx;
    read.heightPx = picture.heightPx;
  }
  picture.widthPx = read.widthPx;
  picture.heightPx = read.heightPx;
  mapPicture = std::move(picture);
  ApplyProjectionRead(*this, std::move(read), ui);
  ui.UpdateAllViews();
  return true;
}

bool CTesselDoc::ReplaceCurrentMap() {
  if (!mapLoaded || dataKind < 1) return true;
  if (ui.ShowMessage(kReplaceMapText, "Replace Current Map", MsgIcon::Information, MsgButtons::YesNo) !=
      MsgAnswer::Yes)
    return false;
  // The current map goes at once.
  resultsValid = 0;
  mapLoaded = 0;
  mapImageByteCount = 0;
  mapImageBytes.clear();
  mapPicture.ReleasePicture();
  return true;
}

void CTesselDoc::OnLoadMap() {
  // 1-2.
  const char* filter = dataKind == kDataGps ? kGpsFilter : dataKind == kDataCsd ? kCsdFilter : kAnyFilter;
  auto choice = ui.AskOpenFile(filter, "Open a projection file");
  if (!choice) return;
  LoadMapFile(choice->path);
}

bool CTesselDoc::LoadMapFile(const std::string& path) {
  if (!ReplaceCurrentMap()) return false;
  const int32_t type = ProjectionTypeFromPath(path);
  CBinaryFile file;
  if (!file.Open(path, CBinaryFile::Mode::Read)) {
    ui.ShowMessage(FormatText("Could not open file \"%s\"", path), "File Open Error", MsgIcon::Error);
    return false;
  }
  // 6.
  ResetProcessingFlags();
  // 7.
  if (!CheckProjectionMagic(type, file)) {
    ui.ShowMessage(NotRecognizedText(type), "Invalid File", MsgIcon::Error);
    return false;
  }
  // 8.
  if (!ReadProjection(type, file)) return false;
  // 9. The project now holds this one map; its kind is set before any load starts.
  file.Close();
  projectionPath = path;
  isMapSet = 0;
  mapKind = type == kProjBpf || type == kProjLpf ? kMapFloorPlan : kMapGeo;
  ui.SetPathName(path, true);
  if (!baseStations.empty()) {
    StartLoad();
  } else {
    // Nothing to place: show the whole map.
    graph.showMap = 1;
    ResetWorldWindowToMap(*this);
    ui.UpdateAllViews();
  }
  return true;
}

void CTesselDoc::LoadMapSet() {
  // 1.
  if (dataKind == kDataCsd) {
    ui.ShowMessage("Non-GPS data can not be used with geo-coded maps.", "Invalid Files", MsgIcon::Information);
    return;
  }
  // 2.
  const bool hadMap = mapLoaded && dataKind >= 1;
  if (!ReplaceCurrentMap()) return;
  if (hadMap) {
    planarPositions = 0;
    graph.showMap = 0;
    showRawReadings = 0;
    canSelectPoints = 0;
    showLegend = 0;
    hasResults = 0;
    coverageReady = 0;
  }
  // 3.
  CProjectionFilePicker picker;
  picker.files = mapSetFiles;
  picker.mapKind = mapKind;
  if (!ui.RunProjectionFileDialog(picker)) return;
  mapSetFiles = picker.files;
  if (mapSetFiles.size() > CProjectionFilePicker::kMaxFiles) mapSetFiles.resize(CProjectionFilePicker::kMaxFiles);

  // 4. Read every used map; each read passes through the project's single map.
  constexpr size_t kSlots = CMapSetData::kSlots;
  mapSet.imageBytes.clear();
  mapSet.imageByteCounts.fill(0);
  mapSet.widthsPx.fill(0);
  mapSet.heightsPx.fill(0);
  for (auto& picture : mapSetPictures) picture.ReleasePicture();
  std::array<bool, kSlots> wasRead{};
  for (size_t i = 0; i < mapSetFiles.size(); ++i) {
    const CDataFile& entry = mapSetFiles[i];
    if (!entry.isUsed) continue;
    CBinaryFile file;
    if (!file.Open(entry.fileName, CBinaryFile::Mode::Read)) {
      ui.ShowMessage("Invalid File. Maybe for another application.", "Invalid File.", MsgIcon::Error);
      continue;
    }
    resultsValid = 0;
    if (!ReadProjection(MapSetEntryType(entry.fileType), file)) {
      ui.ShowMessage(FormatText("%s is an invalid projection file.", entry.fileName), "Invalid File.",
                     MsgIcon::Error);
      continue;
    }
    mapSetPictures[i] = mapPicture;
    mapSet.sourceWidthsPx[i] = mapPicture.widthPx;
    mapSet.sourceHeightsPx[i] = mapPicture.heightPx;
    mapSet.imageBytes.insert(mapSet.imageBytes.end(), mapImageBytes.begin(), mapImageBytes.end());
    mapSet.imageByteCounts[i] = mapImageByteCount;
    mapSet.transforms[i] = mapTransform;
    mapLoaded = 0;
    wasRead[i] = true;
  }

  // 5. Place each map; a rotated one is turned north-up first.
  std::array<CMapGeometry, kSlots> geometry{};
  std::array<bool, kSlots> included{};
  for (size_t i = 0; i < mapSetFiles.size(); ++i) {
    if (!wasRead[i]) continue;
    const CDataFile& entry = mapSetFiles[i];
    CPicture& slot = mapSetPictures[i];
    MapGeometryResult result = ComputeMapGeometry(mapSet.transforms[i], slot.widthPx, slot.heightPx, geometry[i]);
    auto leaveOut = [&] {
      ui.ShowMessage(FormatText("%s can not be turned north-up; it is left out of the map set.", entry.fileName),
                     "Invalid File.", MsgIcon::Error);
    };
    if (result == MapGeometryResult::TooLarge) leaveOut();
    if (result == MapGeometryResult::Ok && !geometry[i].northUp) {
      CPicture turned;
      turned.SetRaster(ResampleNorthUp(slot.ToRaster(), geometry[i]));
      std::vector<uint8_t> bytes = turned.EncodeBmp();
      if (bytes.empty()) {  // no memory for the picture
        leaveOut();
        mapSet.widthsPx[i] = slot.widthPx;
        mapSet.heightsPx[i] = slot.heightPx;
        continue;
      }
      const std::string bmpPath = NorthUpBmpPath(entry.fileName, entry.fileType);
      // A folder we cannot write to costs only the file: the set still loads.
      if (std::string reason; !WriteWholeFile(bmpPath, bytes.data(), bytes.size(), &reason)) {
        ui.ShowMessage("The north-up image of " + entry.fileName + " could not be saved (" + reason +
                           ").\nThe map set is loaded with the image kept in memory.",
                       "File Write Error", MsgIcon::Information);
      }
      // The slot shows exactly what the file holds.
      slot.LoadPictureBuffer(bytes);
      mapImageByteCount = int32_t(bytes.size());
      mapImageBytes = std::move(bytes);
    }
    mapSet.widthsPx[i] = slot.widthPx;
    mapSet.heightsPx[i] = slot.heightPx;
    included[i] = result == MapGeometryResult::Ok;
  }

  // 6-7. The set as one map. When no map could be placed there is no set; a single map
  // loaded before stays only if nothing was read over it and no earlier set was emptied.
  if (!ApplyMapSetFrame(*this, geometry, included)) {
    const bool anyRead = std::find(wasRead.begin(), wasRead.end(), true) != wasRead.end();
    if (anyRead || isMapSet) mapLoaded = 0;
    isMapSet = 0;
    ui.UpdateAllViews();
    return;
  }
  // 9 before 8: the kind is the set's before any load starts.
  mapKind = kMapGeo;
  isMapSet = 1;
  projectionType = kProjMapSet;
  // 8.
  if (baseStations.empty()) {
    graph.showMap = 1;
    if (FitWorldWindow(*this, 0, 0, false)) ui.GraphView().ResetZoom();
    ui.UpdateAllViews();
  } else {
    StartLoad();
  }
}
