// ISA-L's AVX code can return with the upper halves of the vector registers
// in use; until they are cleared, every SSE instruction that follows (all of
// zlib's deflate) pays a transition penalty, measured at 12% of a build.
#ifndef ZEF_ZIP_VECTOR_STATE_H
#define ZEF_ZIP_VECTOR_STATE_H

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace zef::codec {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// True when the processor has AVX and the system saves its registers, so
// that vzeroupper may run. Asked on first use, with one cpuid: the
// compiler's own feature test would link a constructor into the library
// that asks for every feature at load (a dozen cpuid instructions, each a
// trap to the hypervisor in a virtual machine), before any archive is read.
inline bool ProcessorRunsAvx() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned int kOsxsave = 1u << 27;
  const unsigned int kAvx = 1u << 28;
  if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) return false;
  // The system saves the SSE and AVX state (XCR0 bits 1 and 2).
  unsigned int xcr0Low = 0, xcr0High = 0;
  __asm__ __volatile__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  return (xcr0Low & 6u) == 6u;
}
#endif

inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool hasAvx = ProcessorRunsAvx();
  if (hasAvx) __asm__ __volatile__("vzeroupper");
#endif
}

}  // namespace zef::codec

#endif
