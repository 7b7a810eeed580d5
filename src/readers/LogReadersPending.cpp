// Placeholders until the log readers land: a log of these types is refused with a
// clear message instead of loading as an empty survey.
#include "readers/LogReaders.h"

namespace {

bool Refuse(IFeedback& feedback, const char* kind) {
  feedback.ShowMessage(std::string("Reading ") + kind + " logs is not available in this build.", "Invalid File",
                       MsgIcon::Error);
  return false;
}

}  // namespace

bool ReadCsdFile(CTesselData&, CBinaryFile&, IFeedback& feedback) { return Refuse(feedback, "CSD"); }
bool ReadKlfFile(CTesselData&, CBinaryFile&, IFeedback& feedback) { return Refuse(feedback, "KLF and BOA"); }
bool ReadTlfFile(CTesselData&, CBinaryFile&, IFeedback& feedback) { return Refuse(feedback, "TLF"); }
