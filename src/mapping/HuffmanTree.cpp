#include "mapping/HuffmanTree.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <cstring>

#include "model/ByteIo.h"

CHuffmanTree::CHuffmanTree() {
  for (int i = 0; i < kNodes; ++i) nodes[size_t(i)].index = i;
}

void CHuffmanTree::Build(const uint32_t* symbolWeights) {
  for (int i = 0; i < kNodes; ++i) {
    CNode& node = nodes[size_t(i)];
    node.index = i;
    node.left = node.right = node.parent = kNone;
    node.active = i < kLeaves;
    node.weight = i < kLeaves ? symbolWeights[i] : 0;
    if (i < kLeaves) weights[size_t(i)] = symbolWeights[i];
  }
  // Each step joins the two smallest active weights, the lower index winning among
  // equal weights: the two smallest (weight, index) pairs. A scan over the nodes in
  // index order that keeps the first of equal minima picks the same two; a heap of
  // weight << 32 | index finds them without scanning.
  std::array<uint64_t, kLeaves> heap{};
  size_t heapSize = 0;
  const auto later = std::greater<uint64_t>();
  for (int i = 0; i < kLeaves; ++i) heap[heapSize++] = uint64_t(nodes[size_t(i)].weight) << 32 | uint32_t(i);
  std::make_heap(heap.begin(), heap.begin() + std::ptrdiff_t(heapSize), later);
  auto pop = [&] {
    std::pop_heap(heap.begin(), heap.begin() + std::ptrdiff_t(heapSize), later);
    return int32_t(heap[--heapSize] & 0xFFFFFFFFu);
  };
  for (int step = 0; step < kLeaves - 1; ++step) {
    const int32_t min1 = pop();
    const int32_t min2 = pop();
    const int32_t end = kLeaves + step;  // the new node
    CNode& parent = nodes[size_t(end)];
    parent.left = min1 < min2 ? min1 : min2;
    parent.right = min1 < min2 ? min2 : min1;
    parent.weight = nodes[size_t(min1)].weight + nodes[size_t(min2)].weight;  // wraps like the writers'
    parent.active = true;
    for (int32_t child : {min1, min2}) {
      nodes[size_t(child)].parent = end;
      nodes[size_t(child)].active = false;
    }
    heap[heapSize++] = uint64_t(parent.weight) << 32 | uint32_t(end);
    std::push_heap(heap.begin(), heap.begin() + std::ptrdiff_t(heapSize), later);
  }
  BuildTables();
}

int CHuffmanTree::CodeLength(int symbol) const {
  if (symbol < 0 || symbol >= kLeaves) return 0;
  int length = 0;
  for (int32_t at = symbol; nodes[size_t(at)].parent != kNone; at = nodes[size_t(at)].parent) ++length;
  return length;
}

void CHuffmanTree::FillSingle(int32_t node, int depth, uint32_t prefix) {
  const CNode& n = nodes[size_t(node)];
  if (n.IsLeaf()) {
    // Every index whose low `depth` bits are this code decodes to this leaf.
    const uint16_t entry = uint16_t(uint32_t(node) | uint32_t(depth) << 8);
    for (uint32_t ext = 0; ext < (1u << (kTableBits - depth)); ++ext) single_[prefix | (ext << depth)] = entry;
    return;
  }
  if (depth == kTableBits) {
    single_[prefix] = uint16_t(kEscape | uint32_t(node));
    return;
  }
  FillSingle(n.left, depth + 1, prefix);
  FillSingle(n.right, depth + 1, prefix | (1u << depth));
}

void CHuffmanTree::BuildTables() {
  runSymbol_ = -1;
  for (int32_t side : {nodes[kRoot].left, nodes[kRoot].right}) {
    if (nodes[size_t(side)].IsLeaf()) {
      runSymbol_ = side;
      runBits_ = side == nodes[kRoot].right ? ~uint64_t(0) : 0;
      runPattern_ = uint64_t(side) * 0x0101010101010101ull;
      break;
    }
  }
  single_.assign(kTableSize, 0);
  multi_.assign(kTableSize, 0);
  FillSingle(kRoot, 0, 0);
  for (uint32_t i = 0; i < kTableSize; ++i) {
    uint64_t entry = 0;
    unsigned count = 0;
    unsigned used = 0;
    while (count < 6) {
      // The bits above kTableBits - used are not real here; a code that fits in the
      // real bits is found correctly because the code is prefix-free.
      const uint16_t s = single_[i >> used];
      if (s & kEscape) break;
      const unsigned length = s >> 8;
      if (used + length > unsigned(kTableBits)) break;
      entry |= uint64_t(s & 0xFF) << (8 * count);
      ++count;
      used += length;
    }
    if (count) multi_[i] = entry << 16 | uint64_t(count) << 8 | uint64_t(used);
  }
}

namespace {

// One 8-byte store of the low bytes of v in little-endian order.
inline void Store8(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    le::PutU64(p, v);
  }
}

inline uint64_t Load8(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    return le::U64(p);
  }
}

}  // namespace

int32_t CHuffmanTree::Decode(const uint8_t* in, size_t compressedCount, int32_t n, uint8_t* out) const {
  if (n <= 0 || !out || multi_.empty()) return 0;  // nothing to decode, or no tree built yet
  const size_t end = in ? compressedCount : 0;
  // Everything the loops touch lives in locals: stores through `out` could otherwise
  // alias them and force a reload after every byte written.
  const uint64_t* const multi = multi_.data();
  const uint16_t* const single = single_.data();
  const int32_t runSymbol = runSymbol_;
  const uint64_t runBits = runBits_;
  const uint64_t runPattern = runPattern_;
  uint64_t bits = 0;  // the next `count` stream bits, first bit lowest
  int count = 0;
  size_t pos = 0;
  int32_t written = 0;

  for (;;) {
    if (runSymbol >= 0) {
      // Runs of the one-bit symbol: count equal bits at once. After a refill the low 56
      // bits are all real; stores go in 8-byte steps, so 64 bytes of room are kept.
      while (pos + 8 <= end && n - written >= 64) {
        bits |= Load8(in + pos) << count;
        pos += size_t(63 - count) >> 3;
        count |= 56;
        const unsigned run = unsigned(std::countr_zero((bits ^ runBits) | (uint64_t(1) << 56)));
        if (run) {
          for (unsigned k = 0; k < run; k += 8) Store8(out + written + k, runPattern);
          written += int32_t(run);
          bits >>= run;
          count -= int(run);
          continue;
        }
        const uint64_t e = multi[bits & kTableMask];
        const unsigned symbols = unsigned(e >> 8) & 7;
        if (!symbols) break;
        Store8(out + written, e >> 16);
        written += int32_t(symbols);
        bits >>= (e & 63);
        count -= int(e & 63);
      }
    } else {
      // Groups: one 8-byte load gives at least 56 bits, enough for kGroupLookups
      // lookups of up to kTableBits bits; each lookup stores up to 6 symbols with one
      // 8-byte write, so kGroupRoom bytes of room are kept.
      constexpr int kGroupLookups = 56 / kTableBits;
      constexpr int32_t kGroupRoom = (kGroupLookups - 1) * 6 + 8;
      bool escape = false;
      while (!escape && pos + 8 <= end && n - written >= kGroupRoom) {
        bits |= Load8(in + pos) << count;
        pos += size_t(63 - count) >> 3;
        count |= 56;
        for (int k = 0; k < kGroupLookups; ++k) {
          const uint64_t e = multi[bits & kTableMask];
          const unsigned symbols = unsigned(e >> 8) & 7;
          if (!symbols) {
            escape = true;
            break;
          }
          Store8(out + written, e >> 16);  // only the first `symbols` bytes count
          written += int32_t(symbols);
          bits >>= (e & 63);
          count -= int(e & 63);
        }
      }
    }
    if (written >= n) break;

    // One symbol with every bit accounted for (the end of the output or of the input,
    // or a code longer than the table). Whole bytes are loaded while they fit; no byte
    // at or past `end` is ever touched.
    while (count <= 56 && pos < end) {
      bits |= uint64_t(in[pos++]) << count;
      count += 8;
    }
    const uint16_t s = single[bits & kTableMask];
    if (!(s & kEscape)) {
      const int length = s >> 8;
      if (length > count) return written;  // the code runs past the compressed bytes
      out[written++] = uint8_t(s);
      bits >>= length;
      count -= length;
    } else {
      if (count < kTableBits) return written;
      int32_t node = s & 0x1FF;
      bits >>= kTableBits;
      count -= kTableBits;
      while (!nodes[size_t(node)].IsLeaf()) {
        if (count == 0) {
          while (count <= 56 && pos < end) {
            bits |= uint64_t(in[pos++]) << count;
            count += 8;
          }
          if (count == 0) return written;
        }
        node = (bits & 1) ? nodes[size_t(node)].right : nodes[size_t(node)].left;
        bits >>= 1;
        --count;
      }
      out[written++] = uint8_t(node);
    }
    if (written >= n) break;
  }
  return written;
}
