/*
 * Reports an empty mask, so clearing its bits changes no mode.
 */
#include "platform/creation_mask.h"

namespace zef {

uint32_t FileCreationMask() { return 0; }

}  // namespace zef
