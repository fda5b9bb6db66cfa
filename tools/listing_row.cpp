/*
 * Takes one listing line apart and compares entry names. ParseListingRow drives a RowScanner
 * strictly from left to right: each call starts where the last one stopped, so the order of the
 * calls is the order of the columns. SameEntryName and RowEndsWithName compare byte by byte
 * through Fold and need no parsing.
 */
#include "listing_row.h"

namespace zef::tool {
namespace {

class RowScanner {
 public:
  explicit RowScanner(const std::string& text) : text_(text) {}

  void SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool Number(uint64_t& value) {
    SkipSpaces();
    const size_t start = pos_;
    value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + static_cast<uint64_t>(text_[pos_] - '0');
      ++pos_;
    }
    // Nineteen digits are the most that always fit in 64 bits. A longer run is consumed but
    // refused, since its value may have wrapped.
    return pos_ > start && pos_ - start <= 19;
  }
  // A run of characters other than the space.
  bool Word() {
    SkipSpaces();
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ') ++pos_;
    return pos_ > start;
  }
  bool Skip(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::string Rest() const { return text_.substr(pos_); }

 private:
  // Held by reference, so the scanned text must outlive the scanner.
  const std::string& text_;
  size_t pos_ = 0;
};

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool ParseListingRow(const std::string& text, ListingRow& row) {
  RowScanner scan(text);
  uint64_t size = 0;
  uint64_t ignored = 0;
  if (!scan.Number(size)) return false;
  if (!scan.Word()) return false;  // method; "Unkn. " has a space of its own
  if (!scan.Number(ignored)) return false;
  if (!scan.Number(ignored)) return false;
  if (!scan.Skip('%')) return false;
  scan.Skip('%');
  if (!scan.Word() || !scan.Word() || !scan.Word()) return false;  // date, time, CRC
  // Exactly two spaces are taken, so a name that begins with a space keeps it.
  if (!scan.Skip(' ') || !scan.Skip(' ')) return false;
  std::string name = scan.Rest();
  if (!name.empty() && name.back() == '\n') name.pop_back();
  // Written only after every check, so a refused line leaves row untouched.
  row.size = size;
  row.name = name;
  return true;
}

bool SameEntryName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool RowEndsWithName(const std::string& text, const std::string& name) {
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  // Also keeps start from wrapping below zero. An empty name passes and matches any row.
  if (end < name.size()) return false;
  const size_t start = end - name.size();
  for (size_t i = 0; i < name.size(); ++i) {
    if (Fold(text[start + i]) != Fold(name[i])) return false;
  }
  return true;
}

}  // namespace zef::tool
