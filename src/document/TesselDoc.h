// The project document: the project's data plus its pictures and the user-facing flows.
#pragma once

#include <QImage>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/CombinedCoverage.h"
#include "document/FilePickers.h"
#include "document/UiServices.h"
#include "model/BinaryFile.h"
#include "model/ProjectData.h"
#include "picture/Picture.h"

// The reader of each log type; tests may put doubles in their place.
struct CLogReaderTable {
  using Reader = std::function<bool(CTesselData&, CBinaryFile&, IFeedback&)>;
  Reader csd;
  Reader klf;  // KLF and BOA
  Reader tlf;
  CLogReaderTable();
};

// Texts of the reliability boxes of the control panel: power threshold (148), radius
// (153), boundary reliability (156) and cell reliability (151).
struct CReliabilityBoxes {
  std::string threshold;
  std::string radius;
  std::string boundary;
  std::string cell;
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

  // "Plot Contour": starts the combined coverage run (GPS or CSD by dataKind) on a worker.
  void PlotContour();
  // The worker of "Plot Contour": 0 with results, 1 when cancelled or nothing was computed.
  int RunCombinedCoverage();
  // How the coverage runs search (tests choose the scan or one thread).
  CCoverageOptions coverageOptions;

  // "->": boundary and cell reliability from the threshold and radius boxes.
  void ReliabilityFromRadius(CReliabilityBoxes& boxes);
  // "<-": radius and cell reliability from the threshold and boundary reliability boxes.
  void RadiusFromReliability(CReliabilityBoxes& boxes);

 private:
  bool ReadDataFile(CDataFile& entry, int32_t type, bool& fileLoaded, bool& endLoad);
  void FinishLoad();
};

// Expands a "%s" in a message text (texts of the system are printf-style).
std::string FormatText(const char* format, const std::string& argument);
