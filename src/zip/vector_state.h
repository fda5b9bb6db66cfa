// ISA-L's AVX code can return with the upper halves of the vector registers
// in use; until they are cleared, every SSE instruction that follows (all of
// zlib's deflate) pays a transition penalty, measured at 12% of a build.
#ifndef ZEF_ZIP_VECTOR_STATE_H
#define ZEF_ZIP_VECTOR_STATE_H

namespace zef::codec {

inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) __asm__ __volatile__("vzeroupper");
#endif
}

}  // namespace zef::codec

#endif
