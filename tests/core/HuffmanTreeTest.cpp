/*
 * Tests a Huffman tree's Build and Decode against independent references: a bit-at-a-time walk
 * decoder, a full index scan that builds the same node order, and an encoder tool. Weight sets are
 * chosen to stress ties, zero weights, sums that wrap around in 32 bits and codes far longer than
 * 64 bits. Every Decode call goes through a helper that copies the input into an exact-size heap
 * buffer, so the address sanitizer catches any read past its end. The tests cover round trips,
 * stopping after n symbols, truncated input and calls with nothing to decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>

#include "mapping/HuffmanTree.h"
#include "tools/BmpWriter.h"
#include "tools/HuffmanEncoder.h"

namespace {

// The plain walk the format describes: one bit at a time from the root.
std::vector<uint8_t> WalkDecode(const CHuffmanTree& tree, const std::vector<uint8_t>& in, size_t n) {
  std::vector<uint8_t> out;
  size_t bitPos = 0;
  while (out.size() < n) {
    int32_t node = CHuffmanTree::kRoot;
    while (!tree.nodes[size_t(node)].IsLeaf()) {
      // Running out of bits in the middle of a code returns only the symbols completed so far,
      // which is the count the truncation test also expects from Decode.
      if (bitPos >= in.size() * 8) return out;
      // Bits are read least significant first within each byte: bitPos 9 reads bit 1 of in[1].
      const int bit = (in[bitPos / 8] >> (bitPos % 8)) & 1;
      ++bitPos;
      node = bit ? tree.nodes[size_t(node)].right : tree.nodes[size_t(node)].left;
    }
    // A leaf's node index is its byte value, since leaves occupy nodes 0 to 255.
    out.push_back(uint8_t(node));
  }
  return out;
}

HuffmanWeights Fibonacci46() {
  // 46 Fibonacci weights and the rest at the top of the range: sums wrap around and the
  // tree gets codes up to 255 bits long.
  HuffmanWeights w{};
  uint32_t a = 1, b = 1;
  for (size_t i = 0; i < 256; ++i) {
    if (i < 46) {
      w[i] = a;
      const uint32_t c = a + b;
      a = b;
      b = c;
    } else {
      // All-ones weights make any sum that includes them wrap modulo 2^32.
      w[i] = 0xFFFFFFFFu;
    }
  }
  return w;
}

HuffmanWeights Powers() {
  HuffmanWeights w{};
  // Indices 0 to 30 get 1, 2, 4, and so on up to 2^30, indices 31 to 39 get 2^31, and the rest get
  // 0xFFFFFFFF.
  for (size_t i = 0; i < 256; ++i) w[i] = i < 40 ? (1u << (i < 31 ? i : 31)) : 0xFFFFFFFFu;
  return w;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int skew) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(n);
  // With skew 0 the bytes come straight from the generator and geo is unused; otherwise geometric
  // p 0.5 makes byte 0 about half the data, byte 1 a quarter, and so on.
  std::geometric_distribution<int> geo(skew == 0 ? 0.01 : 0.5);
  for (auto& b : data) b = skew == 0 ? uint8_t(rng()) : uint8_t(geo(rng) % 256);
  return data;
}

int32_t Decode(const CHuffmanTree& tree, const std::vector<uint8_t>& in, int32_t n, std::vector<uint8_t>& out) {
  // An exact-size heap copy: any read past it is caught by the address sanitizer.
  auto exact = std::make_unique<uint8_t[]>(in.size() ? in.size() : 1);
  std::copy(in.begin(), in.end(), exact.get());
  // Output is prefilled with 0xCC so unwritten bytes stand out, and a negative n gives an empty
  // buffer.
  out.assign(size_t(std::max(n, 0)), 0xCC);
  // Empty input is passed as a null pointer with length 0.
  return tree.Decode(in.empty() ? nullptr : exact.get(), in.size(), n, out.data());
}

}  // namespace

TEST(HuffmanTree, EqualWeightsGiveTheBalancedTreeAndReversedBytes) {
  // Weight 0 and weight 7 must build the same balanced tree, because only the equality of weights
  // matters.
  for (uint32_t weight : {0u, 7u}) {
    HuffmanWeights w;
    w.fill(weight);
    CHuffmanTree tree;
    tree.Build(w);
    for (int s = 0; s < 256; ++s) ASSERT_EQ(tree.CodeLength(s), 8) << s;
    std::vector<uint8_t> out;
    // With every code 8 bits long and bits read low first, each byte decodes to its bit reversal:
    // 0x01 gives 0x80, and 0x02 gives 0x40.
    ASSERT_EQ(Decode(tree, {0x01, 0x80, 0xFF, 0x00, 0x02}, 5, out), 5);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x01, 0xFF, 0x00, 0x40}));
  }
}

TEST(HuffmanTree, BuildTakesTheTwoSmallestWithLowerIndexWinningTiesAndLowerIndexLeft) {
  HuffmanWeights w;
  w.fill(100);
  w[7] = 1;
  w[4] = 2;
  CHuffmanTree tree;
  tree.Build(w);
  const auto& n = tree.nodes;
  // Weights 1 (index 7) and 2 (index 4) are the two smallest, and index 4 goes left even though
  // its weight is larger.
  EXPECT_EQ(n[256].left, 4);
  EXPECT_EQ(n[256].right, 7);
  EXPECT_EQ(n[256].weight, 3u);
  // Next: the new node (3) and the first of the equal 100s, node 0.
  EXPECT_EQ(n[257].left, 0);
  EXPECT_EQ(n[257].right, 256);
  EXPECT_EQ(n[257].weight, 103u);
  EXPECT_EQ(n[4].parent, 256);
  EXPECT_EQ(n[7].parent, 256);
  EXPECT_EQ(n[256].parent, 257);
  EXPECT_FALSE(n[4].active);
  EXPECT_EQ(n[510].parent, CHuffmanTree::kNone);
  EXPECT_TRUE(n[510].active);
  // Every node's index field equals its position in the array.
  for (int i = 0; i < CHuffmanTree::kNodes; ++i) EXPECT_EQ(n[size_t(i)].index, i);
  // Every node but the root is inactive and has a parent at the end.
  for (int i = 0; i < CHuffmanTree::kRoot; ++i) {
    EXPECT_FALSE(n[size_t(i)].active) << i;
    EXPECT_NE(n[size_t(i)].parent, CHuffmanTree::kNone) << i;
  }
}

TEST(HuffmanTree, RoundTripsThroughTheEncoderForManyWeightSets) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::optional<HuffmanWeights> weights;  // default: the data's counts
  };
  HuffmanWeights zeros{};
  std::vector<Case> cases = {
      {"uniform random", RandomBytes(5000, 1, 0), {}},
      {"skewed", RandomBytes(5000, 2, 1), {}},
      {"one symbol", std::vector<uint8_t>(300, 0xFF), {}},
      {"all weights zero", RandomBytes(777, 3, 0), zeros},
      {"codes up to 255 bits", RandomBytes(2000, 4, 0), Fibonacci46()},
      {"power weights", RandomBytes(2000, 5, 1), Powers()},
      {"tiny", {0x42}, {}},
      // Mostly one colour: long runs of a one-bit code between short stretches of others.
      {"floor plan", EncodeBmp24(MakeFloorPlanImage(211, 97, 5)), {}},
      {"floor plan, deep codes", EncodeBmp24(MakeFloorPlanImage(150, 90, 6)), Fibonacci46()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HuffmanWeights w = c.weights ? *c.weights : CountHuffmanWeights(c.data);
    CHuffmanTree tree;
    tree.Build(w);
    const auto code = HuffmanEncode(c.data, w);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(tree, code, int32_t(c.data.size()), out), int32_t(c.data.size()));
    EXPECT_EQ(out, c.data);
    // The plain walk must agree with Decode, including on codes longer than Decode's bit buffer.
    EXPECT_EQ(out, WalkDecode(tree, code, c.data.size()));
  }
}

TEST(HuffmanTree, LongCodesReallyOccurInTheDeepTree) {
  CHuffmanTree tree;
  tree.Build(Fibonacci46());
  int longest = 0;
  for (int s = 0; s < 256; ++s) longest = std::max(longest, tree.CodeLength(s));
  EXPECT_GT(longest, 64);  // longer than the decoder's bit buffer
}

TEST(HuffmanTree, StopsAfterNBytesMidByteAndIgnoresTrailingBits) {
  HuffmanWeights w{};
  CHuffmanTree tree;
  // All-zero weights give the balanced tree, so these bytes decode to their bit reversals as in
  // the first test.
  tree.Build(w);
  std::vector<uint8_t> out;
  EXPECT_EQ(Decode(tree, {0x01, 0x80, 0xFF, 0x00, 0x02}, 2, out), 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x01}));
  // Skewed code: one-bit symbols end inside a byte.
  std::vector<uint8_t> data(13, 'a');
  data.push_back('b');
  auto weights = CountHuffmanWeights(data);
  tree.Build(weights);
  auto code = HuffmanEncode(data, weights);
  code.push_back(0xFF);  // trailing garbage
  // 13 'a' against one 'b' gives 'a' a one-bit code, so the five symbols end inside the first byte
  // and the rest, including the garbage byte, is never read.
  ASSERT_EQ(Decode(tree, code, 5, out), 5);
  EXPECT_EQ(out, std::vector<uint8_t>(5, 'a'));
}

TEST(HuffmanTree, TruncatedInputDecodesExactlyTheCompleteCodesAndReadsNoFurther) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::optional<HuffmanWeights> weights;
  };
  std::vector<Case> cases = {
      {"uniform", RandomBytes(400, 11, 0), {}},
      {"skewed", RandomBytes(400, 12, 1), {}},
      {"deep", RandomBytes(300, 13, 0), Fibonacci46()},
      {"runs", EncodeBmp24(MakeFloorPlanImage(40, 12, 2)), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HuffmanWeights w = c.weights ? *c.weights : CountHuffmanWeights(c.data);
    CHuffmanTree tree;
    tree.Build(w);
    const auto code = HuffmanEncode(c.data, w);
    // How many symbols are complete within the first k bytes.
    std::vector<size_t> ends;
    size_t bits = 0;
    // ends[i] is the bit position just after symbol i: code lengths 3 and 5 give ends 3 and 8.
    for (uint8_t s : c.data) ends.push_back(bits += size_t(tree.CodeLength(s)));
    for (size_t k = 0; k < code.size(); ++k) {
      std::vector<uint8_t> prefix(code.begin(), code.begin() + std::ptrdiff_t(k));
      size_t complete = 0;
      while (complete < ends.size() && ends[complete] <= 8 * k) ++complete;
      std::vector<uint8_t> out;
      // Asking for all symbols forces Decode to reach the end of the prefix, where the exact-size
      // copy exposes any overread.
      const int32_t got = Decode(tree, prefix, int32_t(c.data.size()), out);
      ASSERT_EQ(size_t(got), complete) << "prefix " << k;
      ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, c.data.begin())) << "prefix " << k;
    }
  }
}

TEST(HuffmanTree, NothingToDecode) {
  // The tree is never built: each call has no bytes or no positive count and must return 0.
  CHuffmanTree tree;
  std::vector<uint8_t> out;
  EXPECT_EQ(Decode(tree, {}, 10, out), 0);
  EXPECT_EQ(Decode(tree, {0x12}, 0, out), 0);
  EXPECT_EQ(Decode(tree, {0x12}, -5, out), 0);
}

namespace {

// The node order as the format states it: scan all nodes in index order, skip the
// inactive ones, keep the first of equal minima.
struct CScannedTree {
  // Indexed like CHuffmanTree::nodes: 256 leaves followed by the 255 merged nodes in the order
  // they are created.
  std::array<uint32_t, 511> weight{};
  std::array<int32_t, 511> left{}, right{}, parent{};
  explicit CScannedTree(const HuffmanWeights& w) {
    std::array<bool, 511> active{};
    left.fill(-1), right.fill(-1), parent.fill(-1);
    for (size_t i = 0; i < 256; ++i) weight[i] = w[i], active[i] = true;
    // 255 merges reduce the 256 active leaves to a single active root.
    for (int s = 0; s < 255; ++s) {
      int m1 = -1, m2 = -1;
      for (int i = 0; i < 511; ++i) {
        if (!active[size_t(i)]) continue;
        if (m1 < 0) {
          m1 = i;
        } else if (weight[size_t(i)] < weight[size_t(m1)]) {
          m2 = m1;
          m1 = i;
        } else if (m2 < 0 || weight[size_t(i)] < weight[size_t(m2)]) {
          m2 = i;
        }
      }
      const size_t node = size_t(256 + s);
      // The lower index goes left regardless of which weight is smaller.
      left[node] = std::min(m1, m2);
      right[node] = std::max(m1, m2);
      // This uint32 addition wraps, and Build must reproduce the same wrapped sums.
      weight[node] = weight[size_t(m1)] + weight[size_t(m2)];
      parent[size_t(m1)] = parent[size_t(m2)] = int32_t(node);
      active[size_t(m1)] = active[size_t(m2)] = false;
      active[node] = true;
    }
  }
};

}  // namespace

TEST(HuffmanTree, BuildGivesTheNodeOrderOfTheIndexScanForEveryKindOfWeights) {
  std::mt19937 rng(77);
  // Three fixed sets plus 40 random ones, ten of each kind below.
  std::vector<HuffmanWeights> sets = {Fibonacci46(), Powers(), HuffmanWeights{}};
  for (int k = 0; k < 40; ++k) {
    HuffmanWeights w{};
    const int kind = k % 4;
    for (auto& v : w) {
      if (kind == 0) v = rng() % 4;                 // many ties
      if (kind == 1) v = rng();                     // sums wrap around
      if (kind == 2) v = rng() % 3 ? 0 : rng() % 1000;  // mostly zero
      if (kind == 3) v = 0xFFFFFFF0u + rng() % 16;  // every sum wraps
    }
    sets.push_back(w);
  }
  for (size_t k = 0; k < sets.size(); ++k) {
    CScannedTree expected(sets[k]);
    CHuffmanTree tree;
    tree.Build(sets[k]);
    // Every field of every node must match the scan, not just the resulting code lengths.
    for (size_t i = 0; i < 511; ++i) {
      ASSERT_EQ(tree.nodes[i].left, expected.left[i]) << "set " << k << " node " << i;
      ASSERT_EQ(tree.nodes[i].right, expected.right[i]) << "set " << k << " node " << i;
      ASSERT_EQ(tree.nodes[i].parent, expected.parent[i]) << "set " << k << " node " << i;
      ASSERT_EQ(tree.nodes[i].weight, expected.weight[i]) << "set " << k << " node " << i;
    }
  }
}
