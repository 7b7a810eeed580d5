/*
 * Tests a buffered binary reader on disk files and in-memory bytes, a writer that replaces its
 * target only on Commit, WriteWholeFile and MakeFolders. The reader tests cover reads across
 * buffer boundaries, seeks and short reads at the end. The writer tests count directory entries to
 * prove that no staging file outlives success or failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "model/BinaryFile.h"
#include "support/TempDir.h"

TEST(BinaryFile, ReadsAcrossItsBufferAndSeeks) {
  CTempDir dir;
  // 3 MiB + 17 bytes. The uint8_t iota wraps every 256, so any byte read from the wrong offset
  // shows up.
  std::vector<uint8_t> bytes(3 * 1024 * 1024 + 17);
  std::iota(bytes.begin(), bytes.end(), uint8_t(0));
  std::string path = dir.Write("big.bin", bytes);

  CBinaryFile file;
  ASSERT_TRUE(file.Open(path, CBinaryFile::Mode::Read));
  EXPECT_EQ(file.Length(), bytes.size());
  std::vector<uint8_t> got(bytes.size());
  size_t at = 0;
  // Odd-sized pieces cross the buffer boundary many times.
  while (at < got.size()) {
    // 4093 is odd, so chunk ends land at shifting offsets inside any power-of-two buffer.
    size_t n = std::min<size_t>(4093, got.size() - at);
    ASSERT_EQ(file.Read(got.data() + at, n), n);
    at += n;
  }
  EXPECT_EQ(got, bytes);
  uint8_t extra;
  // Reading at the end returns 0 bytes instead of failing.
  EXPECT_EQ(file.Read(&extra, 1), 0u);

  // The two bytes straddle the 1 MiB offset; afterwards the position is 1 MiB + 1.
  ASSERT_TRUE(file.Seek(1024 * 1024 - 1));
  uint8_t two[2];
  ASSERT_TRUE(file.ReadExact(two, 2));
  EXPECT_EQ(two[0], bytes[1024 * 1024 - 1]);
  EXPECT_EQ(two[1], bytes[1024 * 1024]);
  EXPECT_EQ(file.Tell(), 1024u * 1024 + 1);
}

TEST(BinaryFile, MemoryFilesReadLikeDiskFiles) {
  std::vector<uint8_t> bytes = {9, 8, 7, 6, 5};
  CBinaryFile file;
  ASSERT_TRUE(file.OpenMemory(bytes));
  uint8_t out[8] = {};
  // A request larger than what is left returns only the 5 bytes available.
  EXPECT_EQ(file.Read(out, 8), 5u);
  EXPECT_TRUE(file.Seek(3));
  EXPECT_EQ(file.Read(out, 8), 2u);
  EXPECT_EQ(out[0], 6);
  // Seeking past the 5-byte end fails.
  EXPECT_FALSE(file.Seek(9));
  EXPECT_EQ(file.Read(out, 1), 0u);
}

TEST(BinaryFile, OpeningAMissingFileOrAFolderFails) {
  CTempDir dir;
  CBinaryFile file;
  EXPECT_FALSE(file.Open(dir.File("missing.klf"), CBinaryFile::Mode::Read));
  EXPECT_FALSE(file.ErrorText().empty());
  // A folder path cannot be opened as a file for reading.
  EXPECT_FALSE(file.Open(dir.Path().string(), CBinaryFile::Mode::Read));
}

TEST(SafeFileWriter, ReplacesTheTargetOnlyOnCommit) {
  CTempDir dir;
  std::string target = dir.Write("survey.vws", {1, 2, 3});
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    std::vector<uint8_t> fresh(5000, 0x5A);
    ASSERT_TRUE(writer.Write(fresh.data(), fresh.size()));
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
    // Dropped without Commit: the old file stays and the staging file goes.
  }
  EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
  // Only survey.vws remains, so the staging file was removed when the writer was destroyed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  CSafeFileWriter writer;
  ASSERT_TRUE(writer.Open(target));
  ASSERT_TRUE(writer.Write("\x07\x08", 2));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{7, 8}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(SafeFileWriter, FailsCleanlyWhenTheFolderDoesNotExist) {
  CTempDir dir;
  CSafeFileWriter writer;
  EXPECT_FALSE(writer.Open(dir.File("no/such/folder/x.bin")));
  EXPECT_FALSE(writer.ErrorText().empty());
}

TEST(WriteWholeFile, ReplacesTheContentOrSaysWhyAndLeavesNoStagingFile) {
  CTempDir dir;
  const std::string target = dir.Write("table.txt", {1, 2, 3});
  std::string error;
  ASSERT_TRUE(WriteWholeFile(target, "\x07\x08", 2, &error));
  EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{7, 8}));

  // A folder with a file in it cannot be replaced by a file: the rename fails.
  std::filesystem::create_directory(dir.File("busy"));
  dir.Write("busy/inside.txt", {9});
  EXPECT_FALSE(WriteWholeFile(dir.File("busy"), "\x01", 1, &error));
  EXPECT_NE(error.find("Cannot replace"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(dir.File("busy/inside.txt")), (std::vector<uint8_t>{9}));
  EXPECT_FALSE(WriteWholeFile(dir.File("no/such/folder/x.bin"), "\x01", 1, &error));
  EXPECT_FALSE(error.empty());
  // Only table.txt and busy remain: neither failure left a staging file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(MakeFolders, MakesMissingFoldersOrSaysWhyAFileStandsInTheWay) {
  CTempDir dir;
  std::string error;
  const std::string nested = dir.File("a/b/c");
  EXPECT_TRUE(MakeFolders(nested, error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(MakeFolders(nested, error));  // already there

  const std::string file = dir.File("plain");
  ASSERT_TRUE(WriteWholeFile(file, "x", 1));
  EXPECT_FALSE(MakeFolders(file + "/inside", error));
  // The error begins with the quoted path that could not be made.
  EXPECT_EQ(error.rfind("The folder \"" + file + "/inside\" could not be made", 0), 0u) << error;
  // An existing regular file at the path fails too, and the file is left unchanged.
  EXPECT_FALSE(MakeFolders(file, error));
  EXPECT_TRUE(std::filesystem::is_regular_file(file));  // left as it was
}
