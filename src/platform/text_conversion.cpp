#include "platform/text_conversion.h"

#include <memory>

#include "platform/code_page.h"

namespace zef {
namespace {

// The converter from UTF-8 to the current character set, opened again only
// when the host changed its locale: opening one costs far more than a name.
TextConverter* ConverterFromUtf8(const std::string& charset) {
  static std::unique_ptr<TextConverter> converter;
  static std::string converterCharset;
  if (!converter || converterCharset != charset) {
    converter = std::make_unique<TextConverter>("UTF-8", charset);
    converterCharset = charset;
  }
  return converter->IsOpen() ? converter.get() : nullptr;
}

}  // namespace

bool Utf8ToCodePage(const std::string& utf8, std::string& out) {
  if (CodePageIsUtf8()) {
    out = utf8;
    return true;
  }
  TextConverter* converter = ConverterFromUtf8(CodePageCharset());
  if (converter == nullptr) {
    out.assign(utf8.size(), '?');
    return false;
  }
  return converter->ConvertAll(utf8, out);
}

}  // namespace zef
