// The message service: catalogs registered as tables, formatted in the
// language of the message context, and the host's console.
// The hx names are those of libhx, the closed utility library this file stands in for.
#ifndef ZEF_HXPV_HX_MESSAGES_H
#define ZEF_HXPV_HX_MESSAGES_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace zef {

constexpr uint32_t kMessageTableEnd = 0xFFFFFFFF;

// A catalog's identifiers, names and English texts. The English texts use
// printf conversions (%s for a NUL-terminated string, %d for an int).
struct HxPrimaryMessageTable {
  uint32_t count;
  uint32_t facility;
  const uint32_t* identifiers;  // count values, then kMessageTableEnd
  const char* const* names;
  const char* const* texts;
  const char* emptyText;
};

// Texts of another language for the identifiers of a primary table. They
// use the positional placeholders %1, %2, %3 for the arguments, which keep
// the types of the English conversions in order. Stored in Shift_JIS for
// Japanese.
struct HxLanguageTable {
  const uint32_t* facilities;  // ends with kMessageTableEnd
  const uint32_t* const* identifiers;
  const char* const* const* texts;
  const uint32_t* count;
};

struct HxMemoryContext;
struct HxMessageContext;

HxMemoryContext* hxGetMemoryContext();
int hx_mem_add_primary_message_table(HxMemoryContext* context, const HxPrimaryMessageTable* table);
int hx_mem_add_language(HxMemoryContext* context, const char* language,
                        const HxLanguageTable* table);
int hx_mem_remove_primary_message_table(HxMemoryContext* context,
                                        const HxPrimaryMessageTable* table);

// The language follows the message locale the host set
// (setlocale(LC_MESSAGES, NULL)): Japanese for a Japanese locale, in that
// locale's character set; English otherwise.
HxMessageContext* hxGetMessageContext();

// Writes the message's text with the arguments put in as a NUL-terminated
// string of at most size bytes (terminator included). Returns the number of
// bytes written before the terminator, 0 when the identifier is unknown.
int hx_vsprintm(HxMessageContext* context, char* buffer, size_t size, uint32_t messageId,
                va_list args);

// Writes text to standard output and flushes; -1 on failure, 0 otherwise.
int hxPuts(const char* text);

}  // namespace zef

#endif
