#include "analysis/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <cstdint>

namespace {

bool HasAvx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

// XGETBV with ECX = 1 (the state components in use) exists when CPUID leaf 0xD, sub-leaf
// 1 says so.
bool HasXinuse() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!HasAvx() || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d)) return false;
    return (a & 4u) != 0;
  }();
  return has;
}

// State components of the upper halves: bit 2 the upper 128 bits of ymm0-15, bit 6 the
// upper 256 bits of zmm0-15. (zmm16-31, bit 7, are not touched by SSE code and glibc's
// own string functions keep them in use.)
constexpr uint64_t kUpperHalves = (1u << 2) | (1u << 6);

}  // namespace

void ClearUpperVectorState() {
  if (HasAvx()) __asm__ volatile("vzeroupper" ::: "memory");
}

bool CanReadVectorState() { return HasXinuse(); }

bool UpperVectorStateDirty() {
  if (!HasXinuse()) return false;
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return ((uint64_t(hi) << 32 | lo) & kUpperHalves) != 0;
}

#else

void ClearUpperVectorState() {}
bool CanReadVectorState() { return false; }
bool UpperVectorStateDirty() { return false; }

#endif
