/*
 * Words the messages about sources left out; the two that give a count share one helper, and none
 * ends in a newline.
 */
#include "left_out.h"

namespace zef::tool {
namespace {

std::string Files(size_t count) {
  // Only 1 is singular: zero gives "0 files".
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

std::string LeftOutLine(const LeftOutSource& source) {
  return "'" + source.path + "' left out: " + source.reason;
}

std::string LeftOutSummary(size_t count) { return Files(count) + " left out"; }

std::string StrictRefusal(size_t count) {
  return "nothing built: " + Files(count) + " cannot be stored (--strict)";
}

}  // namespace zef::tool
