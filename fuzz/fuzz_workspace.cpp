// Feeds arbitrary bytes to the workspace reader, as both variants.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "workspace/WorkspaceFormat.h"

namespace {

class CQuiet : public IFeedback {
 public:
  MsgAnswer ShowMessage(const std::string&, const std::string&, MsgIcon, MsgButtons) override { return MsgAnswer::Ok; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  CQuiet quiet;
  for (auto variant : {WorkspaceVariant::C, WorkspaceVariant::G}) {
    CTesselData doc;
    DecodeWorkspace(bytes, variant, doc, quiet);
  }
  return 0;
}
