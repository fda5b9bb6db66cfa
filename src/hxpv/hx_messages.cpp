/*
 * Looks up message texts by identifier in registered tables and formats them in English or
 * Japanese. Tables are added to one shared memory context, while a second shared object caches
 * what the current locale needs. A caller fetches that message context and passes it to
 * hx_vsprintm, which finds the English text first, since it also supplies the argument types for
 * the Japanese one. Whenever the Japanese text cannot be used, the English one is formatted
 * instead.
 */
#include "hxpv/hx_messages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_locale.h"
#include "platform/positional_format.h"
#include "platform/text_conversion.h"

// Holds only pointers to the tables, so a table must outlive its registration; language codes are
// copied.
struct zef::HxMemoryContext {
  struct Language {
    std::string code;
    const HxLanguageTable* table;
  };
  std::vector<const HxPrimaryMessageTable*> primaryTables;
  std::vector<Language> languages;
};

struct zef::HxMessageContext {
  std::string localeName;
  bool japanese = false;
  // Set when the locale's character set is not Shift_JIS; a Japanese
  // context whose converter cannot be opened speaks English.
  std::unique_ptr<TextConverter> fromShiftJis;
};

namespace zef {
namespace {

HxMemoryContext memory_context;
HxMessageContext message_context;
bool message_context_ready = false;

// The upper 16 bits of an identifier select the facility: 0x00120003 is searched only in tables of
// facility 0x12. The first match in order of registration wins.
const char* EnglishText(uint32_t messageId) {
  const uint32_t facility = messageId >> 16;
  for (const HxPrimaryMessageTable* table : memory_context.primaryTables) {
    if (table->facility != facility) continue;
    for (uint32_t i = 0; i < table->count && table->identifiers[i] != kMessageTableEnd; ++i)
      if (table->identifiers[i] == messageId) return table->texts[i];
  }
  return nullptr;
}

// Several tables may share one language code; a table without the facility or the identifier
// passes the search on to the next.
const char* LanguageText(const char* code, uint32_t messageId) {
  const uint32_t facility = messageId >> 16;
  for (const HxMemoryContext::Language& language : memory_context.languages) {
    if (language.code != code) continue;
    const HxLanguageTable* table = language.table;
    bool has_facility = false;
    for (const uint32_t* f = table->facilities; *f != kMessageTableEnd; ++f)
      has_facility = has_facility || *f == facility;
    if (!has_facility) continue;
    const uint32_t* identifiers = *table->identifiers;
    for (uint32_t i = 0; i < *table->count && identifiers[i] != kMessageTableEnd; ++i)
      if (identifiers[i] == messageId) return (*table->texts)[i];
  }
  return nullptr;
}

// Needs size to be at least 1, which hx_vsprintm checks.
int FormatEnglish(char* buffer, size_t size, const char* text, va_list args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int length = std::vsnprintf(buffer, size, text, args);
#pragma GCC diagnostic pop
  if (length < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the whole text needs, not what it stored: 25 bytes into a buffer
  // of 10 gives 9 here.
  return static_cast<size_t>(length) < size ? length : static_cast<int>(size - 1);
}

// The Japanese text in the context's character set into buffer; false when
// there is none or it cannot be converted.
bool JapaneseTemplate(const HxMessageContext& context, uint32_t messageId, char* buffer,
                      size_t size) {
  const char* stored = LanguageText("ja", messageId);
  if (stored == nullptr || *stored == '\0') return false;
  if (!context.fromShiftJis) {
    // A text that does not fit with its terminator is refused rather than cut, and the caller
    // falls back to English.
    if (std::strlen(stored) >= size) return false;
    std::strcpy(buffer, stored);
    return true;
  }
  return context.fromShiftJis->Convert(stored, buffer, size);
}

}  // namespace

HxMemoryContext* hxGetMemoryContext() { return &memory_context; }

int hx_mem_add_primary_message_table(HxMemoryContext* context, const HxPrimaryMessageTable* table) {
  if (context == nullptr || table == nullptr) return -1;
  context->primaryTables.push_back(table);
  return 0;
}

int hx_mem_add_language(HxMemoryContext* context, const char* language,
                        const HxLanguageTable* table) {
  if (context == nullptr || language == nullptr || table == nullptr) return -1;
  context->languages.push_back({language, table});
  return 0;
}

// Removes one registration only; a table added twice is still found afterwards. Answers -1 when
// the table is not registered.
int hx_mem_remove_primary_message_table(HxMemoryContext* context,
                                        const HxPrimaryMessageTable* table) {
  if (context == nullptr) return -1;
  std::vector<const HxPrimaryMessageTable*>& tables = context->primaryTables;
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    if (*it == table) {
      tables.erase(it);
      return 0;
    }
  }
  return -1;
}

// Rebuilds the context only when the locale name changes, so the converter is not reopened for
// every message. The same object is reused, so a pointer obtained earlier sees the new language
// too.
HxMessageContext* hxGetMessageContext() {
  const std::string name = MessageLocaleName();
  if (message_context_ready && name == message_context.localeName) return &message_context;
  message_context.localeName = name;
  message_context.japanese = IsJapaneseLocaleName(name);
  // A null converter means the stored bytes are copied unchanged, so one left from the previous
  // locale has to go first.
  message_context.fromShiftJis.reset();
  if (message_context.japanese) {
    const std::string charset = LocaleCharset(name);
    if (!IsShiftJisCharset(charset)) {
      message_context.fromShiftJis = std::make_unique<TextConverter>("CP932", charset);
      if (!message_context.fromShiftJis->IsOpen()) message_context.japanese = false;
    }
  }
  message_context_ready = true;
  return &message_context;
}

int hx_vsprintm(HxMessageContext* context, char* buffer, size_t size, uint32_t messageId,
                va_list args) {
  if (buffer == nullptr || size == 0) return 0;
  // Leaves an empty string for an unknown identifier.
  buffer[0] = '\0';
  const char* english = EnglishText(messageId);
  if (english == nullptr) return 0;

  if (context != nullptr && context->japanese) {
    char kinds[kMaxMessageArguments];
    size_t count = 0;
    char japanese[2048];
    // Neither check touches args, so the English fallback below still starts at the first
    // argument.
    if (ReadConversions(english, kinds, &count) &&
        JapaneseTemplate(*context, messageId, japanese, sizeof japanese))
      return FormatPositional(buffer, size, japanese, kinds, count, args);
  }
  return FormatEnglish(buffer, size, english, args);
}

int hxPuts(const char* text) {
  if (text == nullptr) return -1;
  // Flushing at once also makes a write error show up in this call's result.
  if (std::fputs(text, stdout) == EOF || std::fflush(stdout) == EOF) return -1;
  return 0;
}

}  // namespace zef
