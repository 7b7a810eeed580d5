// Writing generated logs to disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes (replacing) a whole file; false when it could not be written.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
