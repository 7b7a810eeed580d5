// The project document: the project's data plus its pictures and the user-facing flows.
#pragma once

#include <QImage>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/Processing.h"
#include "document/FilePickers.h"
#include "document/UiServices.h"
#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "picture/Picture.h"

// The texts of the clustering form's boxes when "Input" is pressed.
struct CStationInput {
  std::string name;              // 246
  std::string power;             // 248
  std::string antennaGain;       // 249
  std::string antennaHeight;     // 250
  std::string antennaDirection;  // 251
  std::string firstCoordinate;   // 252: y or latitude
  std::string secondCoordinate;  // 253: x or longitude
};

// The reader of each log type; tests may put doubles in their place.
struct CLogReaderTable {
  using Reader = std::function<bool(CTesselData&, CBinaryFile&, IFeedback&)>;
  Reader csd;
  Reader klf;  // KLF and BOA
  Reader tlf;
  CLogReaderTable();
};

class CTesselDoc : public CTesselData {
 public:
  explicit CTesselDoc(IUiServices& ui);

  IUiServices& ui;
  CLogReaderTable logReaders;

  // Pictures the document owns.
  CPicture mapPicture;
  std::array<CPicture, CMapSetData::kSlots> mapSetPictures;
  QImage graphSnapshot;  // copy of the last painted graph

  // The New command; false when nothing was started.
  bool OnNewDocument();
  // The load worker: reads every used file, places and averages. 1 when a file was rejected.
  int LoadProject();
  // Starts LoadProject on a worker thread.
  void StartLoad();
  // Releases processing results.
  void ClearResults();
  // Loads the map of the measured area (asks for a projection file).
  void LoadMap();

  // The CF-card repair of a KLF or BOA log whose file is longer than its content.
  // Returns true when the copy was written.
  bool RepairCfCardFile(CDataFile& entry, CBinaryFile& log);
  // Chunk sizes of the repair copy: min(size, 10000) each, the last one the remainder.
  static std::vector<size_t> RepairChunkSizes(int64_t contentSize);
  static constexpr const char* kRepairTempSuffix = "fead5457632511";

  // Reset the flags the load and the readers clear (the no-results state).
  void ResetProcessingFlags();

  // ---- Clustering stage and processing -------------------------------------------
  // "Done": asks, then starts the post-processing run of the data kind.
  void FinishClustering();
  // The post-processing worker (GPS or map run by data kind); returns 0.
  int RunPostProcessing();
  // "Merge": the selected stations of one band become the first of them.
  void MergeStations();
  // "Input": name, antenna details and, when given, the station's position.
  void StoreStationInput(const CStationInput& input);
  // A check-box click in the base-station tree: item is a station index, -1 the root.
  void SelectChannelInTree(int item, bool checked);
  // The readings of a station inside the rectangle (bounds inclusive) become a new
  // station named by the user. False when nothing changed.
  bool SplitStationByRectangle(int station, double yMax, double yMin, double xMin, double xMax);
  // After the station's marker was moved to its new position: refit and rebuild its grid,
  // or refuse the move. False when refused or not done.
  bool RecalculateStation(int station);
  // Shows a run's results on the control panel's controls.
  void ApplyPanelSettings(const CRunPanelSettings& settings);

 private:
  bool ReadDataFile(CDataFile& entry, int32_t type, bool& fileLoaded, bool& endLoad);
  void FinishLoad();
};

// Expands a "%s" in a message text (texts of the system are printf-style).
std::string FormatText(const char* format, const std::string& argument);
