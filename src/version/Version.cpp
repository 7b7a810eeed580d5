/*
 * Returns the build's release number and git description, joined as one line when a description is
 * present.
 */
#include "version/Version.h"

#include "version/VersionInfo.h"

const char* VeltranoVersion() { return kVeltranoVersion; }

const char* VeltranoGitDescription() { return kVeltranoGitDescription; }

std::string VeltranoVersionText() {
  std::string text = kVeltranoVersion;
  if (*kVeltranoGitDescription) text += std::string(" (git ") + kVeltranoGitDescription + ")";
  return text;
}
