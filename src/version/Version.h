// The programs' version: the release number set in the build and, for a build from a git
// checkout, that checkout's description.
#pragma once

#include <string>

// "3.0.4".
const char* VeltranoVersion();
// The git description ("v3.0.4-2-g1a2b3c4", "1a2b3c4-dirty"); empty outside a checkout.
const char* VeltranoGitDescription();
// "3.0.4", or "3.0.4 (git 1a2b3c4)" from a checkout: what --version and About show.
std::string VeltranoVersionText();
