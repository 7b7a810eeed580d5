// Huffman encoder for the compressed map images of projection files (fixtures).
// The tree is built here on its own, as "the two smallest (weight, index) pairs",
// which is the reader's tie rule stated differently, so a round trip checks both.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using HuffmanWeights = std::array<uint32_t, 256>;

// How often each byte value occurs in data.
HuffmanWeights CountHuffmanWeights(const std::vector<uint8_t>& data);

// The code of every byte value: the path from the root, 0 = left, 1 = right.
std::array<std::vector<uint8_t>, 256> BuildHuffmanCodes(const HuffmanWeights& weights);

// Encodes data bit by bit, least significant bit first; the last byte is zero-padded.
std::vector<uint8_t> HuffmanEncode(const std::vector<uint8_t>& data, const HuffmanWeights& weights);
