/*
 * Gives each test its own new folder under the system temp directory and deletes it with
 * everything in it when the object is destroyed. Write and ReadFileBytes round-trip raw bytes
 * through files in that folder.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

CTempDir::CTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the buffer in place. Construction throws if no folder
  // could be made.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

CTempDir::~CTempDir() {
  std::error_code ec;
  // Give back write permission first: some tests lock folders to provoke failures.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  // Owner permissions are restored on the root too, so remove_all can empty it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  // The error_code overloads keep the destructor from throwing. A folder that still cannot be
  // removed is left behind.
  std::filesystem::remove_all(path_, ec);
}

std::string CTempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
