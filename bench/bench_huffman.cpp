// Huffman decoding of map images: the table-driven decoder against a plain
// bit-by-bit walk of the tree, on the same data in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

#include "mapping/HuffmanTree.h"
#include "tools/BmpWriter.h"
#include "tools/HuffmanEncoder.h"

namespace {

// The straightforward decoder: one bit at a time from the root to a leaf.
size_t WalkDecode(const CHuffmanTree& tree, const uint8_t* in, size_t count, size_t n, uint8_t* out) {
  // The decoder keeps a byte index and a bit position, reading each byte from its lowest bit
  // upward, so it must match the bit order the encoder writes.
  size_t byte = 0;
  int bit = 0;
  for (size_t k = 0; k < n; ++k) {
    // Each symbol walks from the root until it reaches a node with no left child; that leaf's node
    // index is written out as the decoded byte.
    int32_t node = CHuffmanTree::kRoot;
    while (tree.nodes[size_t(node)].left != CHuffmanTree::kNone) {
      // If the code runs out partway through a symbol, the number of whole symbols decoded so far
      // is returned, which the caller sees as a short count.
      if (byte >= count) return k;
      const int b = (in[byte] >> bit) & 1;
      if (++bit == 8) {
        bit = 0;
        ++byte;
      }
      // A 1 bit goes to the right child and a 0 bit to the left.
      node = b ? tree.nodes[size_t(node)].right : tree.nodes[size_t(node)].left;
    }
    out[k] = uint8_t(node);
  }
  return n;
}

struct CCase {
  std::vector<uint8_t> image;
  std::vector<uint8_t> code;
  CHuffmanTree tree;
};

// Built once per kind; the two decoders must agree with each other and with the image.
const CCase& Case(int kind) {
  // A std::map never moves its elements when others are inserted, so references returned for
  // earlier kinds stay valid.
  static std::map<int, CCase> cases;
  auto it = cases.find(kind);
  if (it != cases.end()) return it->second;
  CCase& c = cases[kind];
  const CRaster raster = kind == 0 ? MakeAerialImage(1024, 768, 7) : MakeFloorPlanImage(1024, 768, 7);
  c.image = EncodeBmp24(raster);
  const auto weights = CountHuffmanWeights(c.image);
  c.code = HuffmanEncode(c.image, weights);
  c.tree.Build(weights);
  std::vector<uint8_t> fast(c.image.size()), walk(c.image.size());
  const int32_t n = int32_t(c.image.size());
  // Both decoders must return the full length and reproduce the image byte for byte, so the
  // timings below never compare different outputs.
  const bool ok = c.tree.Decode(c.code.data(), c.code.size(), n, fast.data()) == n &&
                  WalkDecode(c.tree, c.code.data(), c.code.size(), c.image.size(), walk.data()) == c.image.size() &&
                  fast == c.image && walk == c.image;
  if (!ok) {
    std::fprintf(stderr, "decoders disagree\n");
    std::abort();
  }
  return c;
}

void Table(benchmark::State& state, int kind) {
  const CCase& c = Case(kind);
  std::vector<uint8_t> out(c.image.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.tree.Decode(c.code.data(), c.code.size(), int32_t(out.size()), out.data()));
    // This makes the writes into out count as observable, so the decode cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
  // Compressed bits per image byte: for example, a 1 MB code for a 2 MB image gives 4.
  state.counters["bits/byte"] = double(c.code.size()) * 8 / double(c.image.size());
}

void BitWalk(benchmark::State& state, int kind) {
  const CCase& c = Case(kind);
  std::vector<uint8_t> out(c.image.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(WalkDecode(c.tree, c.code.data(), c.code.size(), out.size(), out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void Build(benchmark::State& state) {
  const CCase& c = Case(0);
  CHuffmanTree tree;
  for (auto _ : state) {
    tree.Build(c.tree.weights);
    benchmark::DoNotOptimize(tree.nodes[510].weight);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BitWalk, aerial, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Table, aerial, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BitWalk, floorplan, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Table, floorplan, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Unit(benchmark::kMicrosecond);
