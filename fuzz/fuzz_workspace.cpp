// Feeds damaged workspaces to the reader, as both variants. Inputs starting with 'P'
// patch and cut a valid saved project (so the fuzzer reaches deep into the file);
// any other input is read as it is. A workspace the project accepts is then painted as
// the application shows it: the graph and every station's plots.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/TerminalUi.h"
#include "document/TesselDoc.h"
#include "picture/Headless.h"
#include "render/GraphPainter.h"
#include "render/StationPlots.h"
#include "tools/ProjectFixtures.h"
#include "workspace/WorkspaceFormat.h"

namespace {

const std::vector<uint8_t>& Sample(WorkspaceVariant variant) {
  static const auto make = [](WorkspaceVariant v) {
    CTesselData doc;
    CProjectFixtureOptions o;
    o.stations = 2;
    o.rawReadingsPerStation = 3;
    o.pointsPerStation = 3;
    o.gpsPoints = 2;
    o.csdLocations = 2;
    o.gridRows = 2;
    o.gridCols = 3;
    o.mapSet = true;
    o.mapSetMaps = 2;
    o.mapImage = {1, 2, 3, 4, 5};
    FillSampleProject(doc, o);
    return EncodeWorkspace(doc, v);
  };
  static const std::vector<uint8_t> c = make(WorkspaceVariant::C);
  static const std::vector<uint8_t> g = make(WorkspaceVariant::G);
  return variant == WorkspaceVariant::C ? c : g;
}

// 'P', a cut position (2 bytes), then (offset 2 bytes, value) patches.
std::vector<uint8_t> Patched(const uint8_t* data, size_t size, WorkspaceVariant variant) {
  std::vector<uint8_t> bytes = Sample(variant);
  if (size >= 3) bytes.resize(std::min(bytes.size(), size_t(data[1] | (data[2] << 8)) * 4));
  for (size_t at = 3; at + 3 <= size && !bytes.empty(); at += 3)
    bytes[size_t(data[at] | (data[at + 1] << 8)) % bytes.size()] = data[at + 2];
  return bytes;
}

// Opens the bytes as the application opens a file, and paints what it accepted.
void OpenAndPaint(const std::vector<uint8_t>& bytes) {
  static const std::string path = "/tmp/fuzz_workspace_" + std::to_string(getpid()) + ".vws";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::ostringstream err;
  CTerminalUi ui(err, AnswerPolicy::Defaults, false);
  CTesselDoc doc(ui);
  if (!doc.OpenDocument(path)) return;
  EnsureHeadlessGui();
  CGraphViewState view;
  PaintGraphImage(doc, view, 120, 90);
  for (size_t s = 0; s < doc.baseStations.size() && s < 4; ++s) {
    PathLossImage(doc, int(s), QSize(120, 90));
    RouteProfileImage(doc, int(s), QSize(120, 90));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSilentFeedback quiet;
  for (auto variant : {WorkspaceVariant::C, WorkspaceVariant::G}) {
    std::vector<uint8_t> bytes =
        size > 0 && data[0] == 'P' ? Patched(data, size, variant) : std::vector<uint8_t>(data, data + size);
    CTesselData doc;
    DecodeWorkspace(bytes, variant, doc, quiet);
  }
  // The file's own magic picks the variant here, as File Open does.
  OpenAndPaint(size > 0 && data[0] == 'P' ? Patched(data, size, WorkspaceVariant::C)
                                          : std::vector<uint8_t>(data, data + size));
  return 0;
}
