/*
 * Builds a Huffman code over all 256 byte values from a weight table, then packs data with it
 * least significant bit first. Ties are broken by node number, so the same weights always give the
 * same codes.
 */
#include "tools/HuffmanEncoder.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

HuffmanWeights CountHuffmanWeights(const std::vector<uint8_t>& data) {
  HuffmanWeights weights{};
  for (uint8_t b : data) ++weights[b];
  return weights;
}

std::array<std::vector<uint8_t>, 256> BuildHuffmanCodes(const HuffmanWeights& weights) {
  constexpr int kNodes = 511;
  std::array<int, kNodes> parent{};
  std::array<uint8_t, kNodes> isRight{};
  std::set<std::pair<uint32_t, int>> pool;  // (weight, node), smallest first
  // Zero-weight symbols join the tree too, so every byte value gets a code. Distinct node numbers
  // keep pairs unique, so equal weights never collide in the set.
  for (int i = 0; i < 256; ++i) pool.insert({weights[size_t(i)], i});
  for (int node = 256; node < kNodes; ++node) {
    auto first = *pool.begin();
    pool.erase(pool.begin());
    auto second = *pool.begin();
    pool.erase(pool.begin());
    // The lower node number goes left as bit 0, whatever the weights.
    const int left = std::min(first.second, second.second);
    const int right = std::max(first.second, second.second);
    parent[size_t(left)] = node;
    parent[size_t(right)] = node;
    isRight[size_t(left)] = 0;
    isRight[size_t(right)] = 1;
    // After 255 merges, node 510 is the root.
    pool.insert({uint32_t(first.first + second.first), node});
  }
  std::array<std::vector<uint8_t>, 256> codes;
  for (int symbol = 0; symbol < 256; ++symbol) {
    std::vector<uint8_t> path;
    // The walk runs from leaf to root, so the path is reversed to read from the root first.
    for (int at = symbol; at != kNodes - 1; at = parent[size_t(at)]) path.push_back(isRight[size_t(at)]);
    codes[size_t(symbol)].assign(path.rbegin(), path.rend());
  }
  return codes;
}

std::vector<uint8_t> HuffmanEncode(const std::vector<uint8_t>& data, const HuffmanWeights& weights) {
  const auto codes = BuildHuffmanCodes(weights);
  std::vector<uint8_t> out;
  uint8_t current = 0;
  int bit = 0;
  for (uint8_t symbol : data) {
    for (uint8_t b : codes[symbol]) {
      // Bits fill each byte from bit 0 upward, and a final partial byte is padded with zeros.
      current = uint8_t(current | (b << bit));
      if (++bit == 8) {
        out.push_back(current);
        current = 0;
        bit = 0;
      }
    }
  }
  if (bit) out.push_back(current);
  return out;
}
