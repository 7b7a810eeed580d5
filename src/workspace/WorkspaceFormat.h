// The workspace file (.vws): a whole processed project, in two variants.
//   C, magic "VWS1": CSD or floor-plan projects, and every plain Save.
//   G, magic "VWS ": GPS projects on a geo-referenced map, written by Save As.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Feedback.h"
#include "model/ProjectData.h"

enum class WorkspaceVariant { C, G };

// The first four bytes of the file read as a little-endian value (file bytes 31 53 57 56 and 20 53 57 56).
constexpr uint32_t kWorkspaceMagicC = 0x56575331;  // 'VWS1'
constexpr uint32_t kWorkspaceMagicG = 0x56575320;  // 'VWS '

// Streams the file to the sink in pieces; false when the sink refused one.
bool WriteWorkspace(const CTesselData& doc, WorkspaceVariant variant,
                    const std::function<bool(const uint8_t*, size_t)>& sink);
// The whole file in memory.
std::vector<uint8_t> EncodeWorkspace(const CTesselData& doc, WorkspaceVariant variant);

enum class WorkspaceReadStatus {
  Ok,
  UnsupportedType,  // bad projection type code: "Unsupported HWS Filetype. ..." was shown
  Damaged,          // ends inside a mandatory section, or a count cannot fit in the file
};

struct CWorkspaceReadResult {
  WorkspaceReadStatus status = WorkspaceReadStatus::Ok;
  // How far the file got: the sections present at its end.
  bool hadPathModes = false;
  bool hadReliabilities = false;
  bool hadChannels = true;  // variant G only
  bool hadMapSet = false;
  std::string detail;  // where a damaged file broke off
};

// Reads a whole file (magic included) into `doc`, which the caller prepares: values the
// file does not carry (variant G's kinds, the optional trailing sections of older files)
// are left as the caller set them. On any status but Ok, `doc` is half-filled and must
// be thrown away.
CWorkspaceReadResult DecodeWorkspace(const std::vector<uint8_t>& bytes, WorkspaceVariant variant, CTesselData& doc,
                                     IFeedback& feedback);

// The variant a magic names; false for any other value.
bool WorkspaceVariantFromMagic(uint32_t magic, WorkspaceVariant& variant);
