#include "extract/listing_row.h"

#include <cstring>

namespace zef {
namespace {

// The numbers of one row, right-aligned in fields of spaces like the
// stream's setw. The widest possible row of numbers takes 254 characters.
class RowText {
 public:
  void Text(const char* text) {
    while (*text != '\0') text_[size_++] = *text++;
  }
  void Padded(const char* text, size_t width) {
    const size_t length = std::strlen(text);
    for (size_t i = length; i < width; ++i) text_[size_++] = ' ';
    Text(text);
  }
  void Number(uint64_t value, size_t width = 0) { Digits(value, 10, width); }
  void Hex(uint32_t value) { Digits(value, 16, 0); }
  const char* Data() const { return text_; }
  std::streamsize Size() const { return static_cast<std::streamsize>(size_); }

 private:
  void Digits(uint64_t value, unsigned base, size_t width) {
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0);
    for (size_t i = count; i < width; ++i) text_[size_++] = ' ';
    while (count > 0) text_[size_++] = digits[--count];
  }

  char text_[320];
  size_t size_ = 0;
};

}  // namespace

const char* ListingMethodName(uint32_t compressionMethod, uint32_t flags) {
  if (compressionMethod == 0) return "Stored";
  if (compressionMethod != 8) return "Unkn. ";
  switch ((flags >> 1) & 3) {
    case 0:
      return "Defl:N";
    case 1:
      return "Defl:X";
    default:
      return "Defl:F";
  }
}

uint64_t ListingRatio(uint64_t compressedSize, uint64_t uncompressedSize) {
  if (uncompressedSize == 0) return 0;
  // Whole hundreds first, so that sizes of any width cannot wrap the product.
  const uint64_t whole = compressedSize / uncompressedSize;
  const uint64_t rest = compressedSize % uncompressedSize;
  const uint64_t fraction = rest <= UINT64_MAX / 100
                                ? rest * 100 / uncompressedSize
                                : static_cast<uint64_t>(static_cast<long double>(rest) * 100 /
                                                        static_cast<long double>(uncompressedSize));
  // A ratio beyond the widest number shows as the widest number.
  if (whole > (UINT64_MAX - 99) / 100) return UINT64_MAX;
  return whole * 100 + fraction;
}

void WriteListingRow(std::ostream& out, const ZipEntryInfo& info, const std::string& name) {
  // Put together in memory and written at once: a listing writes a row per
  // entry, and the stream's field-by-field formatting was most of its cost.
  // The stream's format flags are not used, so they stay as they were.
  const ZipDateTime& when = info.dateTime;
  // Hosts parse this row byte for byte: widths 71 and 31 and both % signs stay as they are.
  RowText row;
  row.Number(info.uncompressedSize, 71);
  row.Text("  ");
  row.Padded(ListingMethodName(info.compressionMethod, info.flags), 6);
  row.Text(" ");
  row.Number(info.compressedSize, 71);
  row.Text(" ");
  row.Number(ListingRatio(info.compressedSize, info.uncompressedSize), 31);
  row.Text("%%  ");
  row.Number(when.month + 1);
  row.Text("-");
  row.Number(when.day);
  row.Text("-");
  row.Number(when.year % 100);
  row.Text("  ");
  row.Number(when.hour);
  row.Text(":");
  row.Number(when.minute);
  row.Text("  ");
  row.Hex(info.crc32);
  row.Text("  ");
  out.write(row.Data(), row.Size());
  out.write(name.data(), static_cast<std::streamsize>(name.size()));
  out << std::endl;
}

}  // namespace zef
