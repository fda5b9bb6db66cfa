// Build step: reads the catalog's Japanese texts (UTF-8, one "NAME text"
// line per message, "\n" for a newline) and writes a C++ source holding
// them in Shift_JIS (code page 932) as kJapaneseTexts and their names as
// kJapaneseTextNames.
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Text {
  std::string name;
  std::string shiftJis;
};

std::string Unescaped(const std::string& text) {
  std::string result;
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      result += '\n';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

bool ToShiftJis(const std::string& utf8, std::string* out) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> buffer(utf8.size() * 2 + 16);
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* next = buffer.data();
  size_t out_left = buffer.size();
  const bool ok = iconv(cd, &in, &in_left, &next, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (ok) out->assign(buffer.data(), static_cast<size_t>(next - buffer.data()));
  return ok;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A C++ string literal of the bytes: printable ASCII stays readable, every
// other byte is a hex escape.
std::string Literal(const std::string& bytes) {
  std::string result = "\"";
  bool after_hex = false;
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
      if (after_hex && IsHexDigit(c)) result += "\" \"";
      result += c;
      after_hex = false;
    } else if (c == '\n') {
      result += "\\n";
      after_hex = false;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      result += escape;
      after_hex = true;
    }
  }
  return result + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_japanese_texts INPUT.txt OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream input(argv[1]);
  if (!input) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  std::vector<Text> texts;
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::string::size_type space = line.find(' ');
    Text text;
    text.name = line.substr(0, space);
    if (space == std::string::npos ||
        !ToShiftJis(Unescaped(line.substr(space + 1)), &text.shiftJis)) {
      std::cerr << argv[1] << ":" << number << ": not a \"NAME text\" line in Shift_JIS range\n";
      return 1;
    }
    texts.push_back(text);
  }

  std::ofstream output(argv[2]);
  output << "// Generated from japanese_texts.txt by embed_japanese_texts; do not edit.\n"
         << "#include \"reporting/message_catalog.h\"\n\n"
         << "namespace zef {\n\n"
         << "const char* const kJapaneseTexts[kMessageCount] = {\n";
  for (const Text& text : texts) output << "    " << Literal(text.shiftJis) << ",\n";
  output << "};\n\nconst char* const kJapaneseTextNames[kMessageCount] = {\n";
  for (const Text& text : texts) output << "    \"" << text.name << "\",\n";
  output << "};\n\nstatic_assert(" << texts.size()
         << " == kMessageCount, \"japanese_texts.txt needs one line per message\");\n\n"
         << "}  // namespace zef\n";
  output.close();
  if (!output) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
