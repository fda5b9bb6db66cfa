// Formatting of texts whose placeholders name their argument by position
// (%1, %2, %3), with the argument types taken from a printf text.
#ifndef ZEF_PLATFORM_POSITIONAL_FORMAT_H
#define ZEF_PLATFORM_POSITIONAL_FORMAT_H

#include <cstdarg>
#include <cstddef>

namespace zef {

constexpr size_t kMaxMessageArguments = 9;

// The conversions of a printf text in order, one letter each ('s' or 'd'),
// into kinds. False when the text uses any other conversion or more than
// kMaxMessageArguments of them.
bool ReadConversions(const char* printfText, char* kinds, size_t* count);

// Writes text into buffer (at most size bytes, terminator included) with
// each %N replaced by argument N, read from args in the order and types of
// kinds; "%%" gives one '%'. Returns the bytes written before the
// terminator.
int FormatPositional(char* buffer, size_t size, const char* text, const char* kinds, size_t count,
                     va_list args);

}  // namespace zef

#endif
