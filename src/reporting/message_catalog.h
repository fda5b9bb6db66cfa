// The library's message catalog: 52 messages, each with an identifier, a
// symbolic name, an English text and a Japanese text.
#ifndef ZEF_REPORTING_MESSAGE_CATALOG_H
#define ZEF_REPORTING_MESSAGE_CATALOG_H

#include <cstdint>

#include "hxpv/hx_messages.h"
#include "reporting/message_ids.h"

namespace zef {

struct ZEFMessageCatalog {
  const uint32_t* identifiers;  // ascending, then kMessageTableEnd
  const char* const* names;
  const char* const* englishTexts;
  const char* const* japaneseTexts;  // Shift_JIS, positional placeholders
  HxPrimaryMessageTable primaryTable;
  HxLanguageTable japaneseTable;
};

const ZEFMessageCatalog& GetMessageCatalog();

// Made from the UTF-8 texts of japanese_texts.txt, converted to Shift_JIS
// when the library is built.
extern const char* const kJapaneseTexts[kMessageCount];
extern const char* const kJapaneseTextNames[kMessageCount];

}  // namespace zef

#endif
