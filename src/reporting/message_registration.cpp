/*
 * Adds the catalog's primary table and its "ja" table to the hx memory context, or removes the
 * primary one; both functions return 0 whatever the hx calls do.
 */
#include "hxpv/hx_messages.h"
#include "reporting/message_catalog.h"
#include "reporting/message_emitter.h"

namespace zef {

int RegisterMessageCatalog() {
  HxMemoryContext* context = hxGetMemoryContext();
  const ZEFMessageCatalog& catalog = GetMessageCatalog();
  hx_mem_add_primary_message_table(context, &catalog.primaryTable);
  hx_mem_add_language(context, "ja", &catalog.japaneseTable);
  return 0;
}

int UnregisterMessageCatalog() {
  hx_mem_remove_primary_message_table(hxGetMemoryContext(), &GetMessageCatalog().primaryTable);
  return 0;
}

}  // namespace zef
