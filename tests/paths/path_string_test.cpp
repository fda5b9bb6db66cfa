/*
 * Checks PathString, a path text that is brought into one form whenever it is set or edited, and
 * the iterator that splits it into components. Normalizing turns '/' into '\', shortens separator
 * runs and trims blanks at both ends; append has joining rules of its own. Several tests set a
 * code page first, because under 932 a 0x5C byte can be the second half of a character instead of
 * a separator. The last tests swap the normalizer to see when it is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/code_page_scope.h"
#include "paths/path_string.h"

namespace zef {
namespace {

using test::CodePageScope;

const char kSo[] = "\x83\x5C";  // Shift-JIS character with a '\' trail byte

std::vector<std::string> Components(const PathString& path) {
  std::vector<std::string> parts;
  for (auto it = path.begin(); it != path.end(); ++it) parts.push_back(*it);
  return parts;
}

// The root of a server path ends with the server name, so "\\srv\share" gives 2 + 3 = 5. A drive
// needs a letter, which is why "1:\" gives 0, and a separator after the colon is counted: "C:\x"
// gives 3 but "C:x" gives 2.
TEST(PathStringTest, RootLength) {
  struct Case {
    const char* text;
    size_t length;
  } cases[] = {
      {"C:\\x", 3}, {"C:", 2},   {"C:x", 2},     {"c:/", 3},  {"\\\\srv\\share", 5},
      {"\\\\", 2},  {"\\", 1},   {"\\x\\y", 1},  {"x\\y", 0}, {"", 0},
      {"..\\x", 0}, {"1:\\", 0}, {"\\\\srv", 5}, {":\\", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PathString::rootLength(c.text), c.length) << c.text;
}

TEST(PathStringTest, RootLengthScansTheServerNameByteByByte) {
  CodePageScope cp(932);
  // The scan stops at the 0x5C trail byte, so the length is the two separators plus the lead byte,
  // 3, even under code page 932.
  EXPECT_EQ(PathString::rootLength("\\\\\x83\x5Cx"), 3u);
  EXPECT_EQ(PathString::rootLength("\x83:\\"), 0u);
}

// The root comes first as a component that keeps its own separators, such as "C:\" or "\\srv". A
// separator at the end adds no empty component.
TEST(PathStringTest, Components) {
  struct Case {
    const char* text;
    std::vector<std::string> components;
  } cases[] = {
      {"C:\\a\\b", {"C:\\", "a", "b"}},
      {"\\\\srv\\share\\d", {"\\\\srv", "share", "d"}},
      {"\\x", {"\\", "x"}},
      {"a\\b\\", {"a", "b"}},
      {"..\\x", {"..", "x"}},
      {"C:", {"C:"}},
      {"C:x\\y", {"C:", "x", "y"}},
      {"\\", {"\\"}},
      {"\\\\", {"\\\\"}},
      {"a", {"a"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    PathString path(c.text);
    EXPECT_EQ(Components(path), c.components) << c.text;
  }
}

TEST(PathStringTest, IteratorStaysAtTheEnd) {
  PathString path("a\\b");
  auto it = path.begin();
  ++it;
  ++it;
  EXPECT_TRUE(it == path.end());
  // Reading at the end gives an empty string and a further step stays there, so neither runs past
  // the text.
  EXPECT_EQ(*it, "");
  ++it;
  EXPECT_TRUE(it == path.end());
  PathString empty("   ");
  EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(PathStringTest, DoubleByteComponents) {
  CodePageScope cp(932);
  struct Case {
    std::string text;
    std::vector<std::string> components;
  } cases[] = {
      {std::string(kSo) + "\\d", {kSo, "d"}},
      {std::string("a") + kSo + "b\\c", {std::string("a") + kSo + "b", "c"}},
      {std::string("C:\\") + kSo, {"C:\\", kSo}},
      {"a\\\x83", {"a", "\x83"}},  // a lone lead byte at the end
  };
  for (const Case& c : cases) {
    PathString path(c.text.c_str());
    EXPECT_EQ(path.str(), c.text);
    EXPECT_EQ(Components(path), c.components) << c.text;
  }
}

// Two separators survive only at the very start, where they mark a server. Runs are shortened
// before blanks are trimmed, so in "  \\srv" the pair sits at offset 2, loses one, and "\srv" is
// left. Blanks before an inner separator stay, as in "dir \sub".
TEST(PathStringTest, Normalization) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"c:/a//b/", "c:\\a\\b\\"},
      {"//srv/share", "\\\\srv\\share"},
      {"a\\\\\\b", "a\\b"},
      {"  \\\\srv", "\\srv"},
      {" x\t", "x"},
      {"\t", ""},
      {"   ", ""},
      {"", ""},
      {"//srv//share//", "\\\\srv\\share\\"},
      {"\\\\", "\\\\"},
      {"\\\\\\", "\\\\"},
      {"////x", "\\\\x"},
      {"\\", "\\"},
      {"a/./../B", "a\\.\\..\\B"},
      {" \v\b\n\r\fa b\f\r\n\b\v\t ", "a b"},
      {"dir \\sub", "dir \\sub"},
  };
  for (const Case& c : cases) {
    PathString path(c.before);
    EXPECT_EQ(path.str(), c.after) << c.before;
  }
}

TEST(PathStringTest, DoubleByteNormalization) {
  CodePageScope cp(932);
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      // A trail byte '\' before a separator is no separator run.
      {std::string("a\\") + kSo + "\\b", std::string("a\\") + kSo + "\\b"},
      {std::string(kSo) + "\\\\b", std::string(kSo) + "\\b"},
      {std::string(kSo) + "/b", std::string(kSo) + "\\b"},
      // Trailing blanks go, the character stays whole.
      {std::string("a") + kSo + "  ", std::string("a") + kSo},
      {std::string("  \x83\x40 \t"), "\x83\x40"},
      // A '/' after a lead byte is its trail byte, not a separator.
      {"\x83/x", "\x83/x"},
  };
  for (const Case& c : cases) {
    PathString path(c.before.c_str());
    EXPECT_EQ(path.str(), c.after) << c.before;
  }
}

// The counterpart to the 932 cases: here 0x5C is a separator, so together with the next one it
// forms a run that shrinks to one.
TEST(PathStringTest, SingleByteCodePageTakesTheTrailForASeparator) {
  CodePageScope cp(0);
  PathString path((std::string(kSo) + "\\b").c_str());
  EXPECT_EQ(path.str(), "\x83\\b");
}

TEST(PathStringTest, Appends) {
  struct Case {
    const char* path;
    std::vector<const char*> pieces;
    const char* result;
  } cases[] = {
      {"C:\\", {"a", "b"}, "C:\\a\\b"},
      {"\\\\srv", {"share"}, "\\\\srv\\share"},
      {"a", {"\\\\b"}, "a\\b"},
      {"a", {"b\\\\\\"}, "a\\b\\"},
      {"a", {"b/"}, "a\\b\\"},
      {"a\\", {"b"}, "a\\b"},
      {"a", {""}, "a\\"},
      {"a", {"\\\\\\"}, "a\\"},
      {"", {"\\\\\\\\srv", "x"}, "\\\\srv\\x"},
      {"", {"\\\\x"}, "\\\\x"},
      {"", {"\\\\"}, "\\"},  // a piece of separators only keeps one
      {"", {"\\\\\\"}, "\\"},
      {"", {"a"}, "a"},
      {"", {"/x"}, "\\x"},
      {"", {""}, ""},
      {"x", {" y "}, "x\\ y"},
  };
  for (const Case& c : cases) {
    PathString path(c.path);
    // Appended one by one, so each piece meets a path that has already been normalized.
    for (const char* piece : c.pieces) path.append({pvPathPiece(piece)});
    EXPECT_EQ(path.str(), c.result) << c.path;
  }
}

TEST(PathStringTest, AppendOfSeveralPiecesAtOnce) {
  PathString path("C:");
  // The second argument limits the piece to its first byte, so "bc" adds only "b".
  path.append({pvPathPiece("a"), pvPathPiece("bc", 1), pvPathPiece("d\\\\")});
  EXPECT_EQ(path.str(), "C:\\a\\b\\d\\");
}

TEST(PathStringTest, DoubleByteAppends) {
  CodePageScope cp(932);
  PathString path("a");
  path.append({pvPathPiece(kSo)});
  EXPECT_EQ(path.str(), std::string("a\\") + kSo);
  // The path ends in a character, not in a separator.
  path.append({pvPathPiece("b")});
  EXPECT_EQ(path.str(), std::string("a\\") + kSo + "\\b");
  PathString other("x");
  // The temporary string lives until the end of this statement, so its bytes are still valid while
  // append reads them. Of the three 0x5C bytes the first belongs to the character and the other
  // two shrink to one separator.
  other.append({pvPathPiece((std::string(kSo) + "\\\\").c_str())});
  EXPECT_EQ(other.str(), std::string("x\\") + kSo + "\\");
}

// The range excludes its end, so equal iterators give an empty path. Blanks are trimmed as
// components are joined: "dir \sub" yields "dir\sub", not a plain cut of the original text.
TEST(PathStringTest, PathFromAComponentRange) {
  struct Case {
    const char* text;
    size_t count;  // components taken from the first
    const char* result;
  } cases[] = {
      {"C:\\a\\b", 2, "C:\\a"},
      {"C:\\a\\b", 3, "C:\\a\\b"},
      {"\\\\srv\\share\\d\\e", 3, "\\\\srv\\share\\d"},
      {"\\x\\y", 2, "\\x"},
      {"a\\..\\b", 2, "a\\.."},
      {"dir \\sub", 1, "dir"},
      {"dir \\sub", 2, "dir\\sub"},
      {"a\\b", 0, ""},
  };
  for (const Case& c : cases) {
    PathString path(c.text);
    auto last = path.begin();
    for (size_t i = 0; i < c.count; ++i) ++last;
    PathString prefix(path.begin(), last);
    EXPECT_EQ(prefix.str(), c.result) << c.text << " " << c.count;
  }
}

TEST(PathStringTest, EraseNormalizesAgain) {
  PathString path("a \\b");
  // Removing "\b" leaves "a ", whose blank is now at the end and is trimmed.
  path.erase(2, 2);
  EXPECT_EQ(path.str(), "a");
}

// Records what reaches it; stands in for a caller's own normalizer.
class RecordingNormalizer : public pvStringNormalizer<PathString> {
 public:
  // Replaces the whole text with the raw bytes. If the recorder were still attached, the erase and
  // append here would call back into it and raise its counts.
  void assign(PathString& path, const char* bytes, size_t count) override {
    ++assigns;
    // Edits made here are plain: the path has no normalizer attached.
    path.erase(0, path.size());
    path.append({pvPathPiece(bytes, count)});
  }
  // Only counts and leaves the text alone, so a test can see what the path holds without
  // normalizing.
  void normalize(PathString&) override { ++normalizes; }
  int assigns = 0;
  int normalizes = 0;
};

TEST(PathStringTest, NormalizerIsDetachedWhileItRuns) {
  PathString path("x");
  auto recorder = boost::make_shared<RecordingNormalizer>();
  path.setNormalizer(recorder);
  path.assign("//a  ", 5);
  EXPECT_EQ(recorder->assigns, 1);
  // Still 0, so neither attaching the recorder nor the edits inside its assign led to a normalize
  // call.
  EXPECT_EQ(recorder->normalizes, 0);
  EXPECT_EQ(path.str(), "//a  ");  // only the append rules applied
  path.erase(0, 1);
  EXPECT_EQ(recorder->normalizes, 1);
  path.setNormalizer(nullptr);  // back to the default normalizer
  // Removes nothing, but as an edit it runs the default normalizer, which turns the remaining "/a
  // " into "\a".
  path.erase(0, 0);
  EXPECT_EQ(path.str(), "\\a");
  EXPECT_EQ(recorder->normalizes, 1);
}

// Repeated calls on one path give the same object, while two paths do not share theirs.
TEST(PathStringTest, DefaultNormalizerIsCreatedOncePerPath) {
  PathString a("x");
  PathString b("y");
  EXPECT_EQ(a.defaultNormalizer(), a.defaultNormalizer());
  EXPECT_NE(a.defaultNormalizer(), b.defaultNormalizer());
}

}  // namespace
}  // namespace zef
