// The static Huffman code of the compressed map images in projection files.
// The tree is rebuilt from the 256 symbol weights stored in the file, so the node
// order and the tie rules of Build must match the writers' exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CHuffmanTree {
 public:
  static constexpr int kLeaves = 256;
  static constexpr int kNodes = 511;
  static constexpr int kRoot = 510;
  static constexpr int32_t kNone = -1;

  class CNode {
   public:
    virtual ~CNode() = default;
    int32_t index = 0;
    uint32_t weight = 0;
    int32_t left = kNone;  // node indices; kNone when empty
    int32_t right = kNone;
    int32_t parent = kNone;
    bool active = false;
    bool IsLeaf() const { return left == kNone; }
  };

  CHuffmanTree();
  virtual ~CHuffmanTree() = default;

  std::array<uint32_t, kLeaves> weights{};
  std::array<CNode, kNodes> nodes;

  // Rebuilds the code from the weights of byte values 0..255.
  void Build(const uint32_t* symbolWeights);
  void Build(const std::array<uint32_t, kLeaves>& symbolWeights) { Build(symbolWeights.data()); }

  // Decodes up to n bytes (none before the first Build) from the first compressedCount bytes of compressed. Never reads
  // beyond them: the result is the number of bytes written, fewer than n when the
  // compressed bits ran out before the n-th byte was complete.
  int32_t Decode(const uint8_t* compressed, size_t compressedCount, int32_t n, uint8_t* out) const;

  // Length in bits of the code of a byte value (its depth in the tree).
  int CodeLength(int symbol) const;

 private:
  // Lookups over the next kTableBits bits of the stream (least significant bit first).
  static constexpr int kTableBits = 11;
  static constexpr uint32_t kTableSize = 1u << kTableBits;
  static constexpr uint32_t kTableMask = kTableSize - 1;
  // One-symbol table: symbol | length << 8, or kEscape | node reached after kTableBits bits.
  static constexpr uint16_t kEscape = 0x8000;
  std::vector<uint16_t> single_;
  // Several-symbol table: the bits taken in the low byte (so the entry itself can be
  // the shift count), the symbol count in the next byte and up to 6 symbols in bytes
  // A count of 0 means "use the one-symbol path".
  std::vector<uint64_t> multi_;
  // A symbol with a one-bit code (a floor plan's white, say): its runs are runs of
  // equal bits in the stream and are copied out whole. runSymbol_ < 0 when none.
  int32_t runSymbol_ = -1;
  uint64_t runBits_ = 0;     // all zeros or all ones: the code bit repeated
  uint64_t runPattern_ = 0;  // the symbol in every byte

  void BuildTables();

  void FillSingle(int32_t node, int depth, uint32_t prefix);
};
