/*
 * Checks how a source path turns into bytes. A ZEFSourceContext opens the path, CreateReader gives
 * a reader suited to a folder, a plain file or a file whose extension has a transform rule, and
 * Read delivers the bytes piece by piece. The context owns the stream, the reader and the rule
 * chain, so the tests delete none of them. The rules are set before the source is opened, and the
 * last test covers who owns the text in a transform param.
 */
#include "create/file_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "create/test_transforms.h"
#include "support/test_support.h"

namespace zef {
namespace {

using test::MakeRule;
using test::TestTransform;
using test::TransformKind;

// Reads everything a reader delivers in pieces of pieceSize.
struct Drained {
  std::string data;
  // Every result of Read in order, including a closing 0 or kReadFailed, so a test can check where
  // the pieces were cut.
  std::vector<uint32_t> counts;
  bool failed = false;
};

// Stops at a failure, at a read of 0, or as soon as HasMoreData is false, so a short last piece is
// not followed by another read. The guard turns a reader that never ends into a failed check
// instead of a hang.
Drained Drain(ZEFFileReader& reader, uint32_t pieceSize) {
  Drained result;
  std::vector<char> buffer(pieceSize);
  ZEFTransformParam param;
  for (int guard = 0; guard < 10000; ++guard) {
    const uint32_t n = reader.Read(buffer.data(), pieceSize, param);
    result.counts.push_back(n);
    // Tested before the append, which would otherwise take the failure value for a byte count.
    if (n == kReadFailed) {
      result.failed = true;
      break;
    }
    result.data.append(buffer.data(), n);
    if (n == 0 || !reader.HasMoreData()) break;
  }
  return result;
}

TEST(FileReadersTest, FolderGivesNoBytes) {
  test::TempDir dir;
  ZEFSourceContext context;
  ASSERT_TRUE(context.OpenSource(dir.path().c_str()));
  EXPECT_EQ(context.isDirectory, 1);
  // A folder has no stream, yet it still gets a reader, so a caller can treat it like an empty
  // file.
  EXPECT_EQ(context.stream, nullptr);
  ZEFFileReader* reader = context.CreateReader();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(context.reader, reader);
  char byte = 'x';
  EXPECT_EQ(reader->Read(&byte, 1, ZEFTransformParam()), 0u);
  EXPECT_FALSE(reader->HasMoreData());
  EXPECT_STREQ(reader->GetNameSuffix(), "");
  EXPECT_EQ(reader->CheckSource(), 0);
  EXPECT_EQ(reader->GetContentsDefault().size, 0u);
}

// A read shorter than the piece ends the file at once: 9 bytes give 4, 4 and 1. With 4 bytes the
// first read is full, so the end shows only when the next one returns 0.
TEST(FileReadersTest, PlainFileIsStreamedInRequestedPieces) {
  test::TempDir dir;
  struct Case {
    size_t size;
    std::vector<uint32_t> counts;  // read results with pieces of 4 bytes
  } cases[] = {
      {0, {0}},
      {3, {3}},
      {4, {4, 0}},  // a multiple of the piece size ends with a read of 0
      {9, {4, 4, 1}},
  };
  for (const Case& c : cases) {
    std::string contents;
    for (size_t i = 0; i < c.size; ++i) contents += static_cast<char>('a' + i);
    const std::string path = dir / ("f" + std::to_string(c.size));
    test::WriteFile(path, contents);
    ZEFSourceContext context;
    ASSERT_TRUE(context.OpenSource(path.c_str()));
    ZEFFileReader* reader = context.CreateReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(reader->GetNameSuffix(), "");
    const Drained drained = Drain(*reader, 4);
    EXPECT_EQ(drained.data, contents) << c.size;
    EXPECT_EQ(drained.counts, c.counts) << c.size;
    EXPECT_FALSE(reader->HasMoreData()) << c.size;
    EXPECT_EQ(reader->GetLastError(), 0);
  }
}

TEST(FileReadersTest, PlainReadFailureIsReported) {
  // Reading the process's own memory file at offset 0 fails with an I/O error.
  ZEFSourceContext context;
  ASSERT_TRUE(context.OpenSource("/proc/self/mem"));
  ZEFFileReader* reader = context.CreateReader();
  ASSERT_NE(reader, nullptr);
  char buffer[16];
  EXPECT_EQ(reader->Read(buffer, sizeof buffer, ZEFTransformParam()), kReadFailed);
  // For a plain file the failure shows only in the result of Read; GetLastError stays 0, unlike
  // the transform failures below.
  EXPECT_EQ(reader->GetLastError(), 0);
}

// Empty input never reaches the transform: the call count stays 0, and emptyInputOk alone decides
// between an empty entry and ZEFREADER_EMPTY_INPUT. Empty output is known only after the one call,
// and emptyOutputOk decides there. A transform that fails is an error even with both flags set.
TEST(FileReadersTest, TransformOutcomes) {
  test::TempDir dir;
  const std::vector<std::string> extensions = {".txt"};
  struct Case {
    const char* name;
    std::string contents;
    TransformKind kind;
    bool emptyInputOk;
    bool emptyOutputOk;
    bool failed;
    int32_t lastError;
    std::string data;
    int calls;
  } cases[] = {
      {"upper", "Hello, world", TransformKind::UpperCase, false, false, false, 0, "HELLO, WORLD",
       1},
      {"empty output accepted", "abc", TransformKind::EmptyOutput, false, true, false, 0, "", 1},
      {"empty output refused", "abc", TransformKind::EmptyOutput, false, false, true,
       ZEFREADER_TRANSFORM_FAILED, "", 1},
      {"empty input accepted", "", TransformKind::UpperCase, true, false, false, 0, "", 0},
      {"empty input refused", "", TransformKind::UpperCase, false, true, true,
       ZEFREADER_EMPTY_INPUT, "", 0},
      {"failing", "abc", TransformKind::Fail, true, true, true, ZEFREADER_TRANSFORM_FAILED, "", 1},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "data.txt";
    test::WriteFile(path, c.contents);
    int calls = 0;
    ZEFSourceContext context;
    context.transforms = MakeRule(
        &extensions, new TestTransform(c.kind, ".t", c.emptyInputOk, c.emptyOutputOk, &calls));
    ASSERT_TRUE(context.OpenSource(path.c_str()));
    ZEFFileReader* reader = context.CreateReader();
    ASSERT_NE(reader, nullptr) << c.name;
    // The suffix is there before the first read, and also for sources whose transform will fail.
    EXPECT_STREQ(reader->GetNameSuffix(), ".t") << c.name;
    // Pieces of 5 cut the 12 bytes of output into 5, 5 and 2, so the transform has to run once for
    // the whole file and not once for each read.
    const Drained drained = Drain(*reader, 5);
    EXPECT_EQ(drained.failed, c.failed) << c.name;
    EXPECT_EQ(reader->GetLastError(), c.lastError) << c.name;
    EXPECT_EQ(drained.data, c.data) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_FALSE(reader->HasMoreData()) << c.name;
  }
}

// Ten bytes come out as 4, 4 and 2. HasMoreData turns false with the read that delivers the last
// byte, and reading on gives 0 rather than an error.
TEST(FileReadersTest, TransformOutputComesInPiecesUntilTheLastByte) {
  test::TempDir dir;
  const std::string path = dir / "a.txt";
  test::WriteFile(path, "abcdefghij");
  const std::vector<std::string> extensions = {".txt"};
  ZEFSourceContext context;
  context.transforms =
      MakeRule(&extensions, new TestTransform(TransformKind::UpperCase, "", false, false));
  ASSERT_TRUE(context.OpenSource(path.c_str()));
  ZEFFileReader* reader = context.CreateReader();
  ASSERT_NE(reader, nullptr);
  char buffer[4];
  ZEFTransformParam param;
  EXPECT_EQ(reader->Read(buffer, 4, param), 4u);
  EXPECT_TRUE(reader->HasMoreData());
  EXPECT_EQ(reader->Read(buffer, 4, param), 4u);
  EXPECT_TRUE(reader->HasMoreData());
  EXPECT_EQ(reader->Read(buffer, 4, param), 2u);
  EXPECT_EQ(std::string(buffer, 2), "IJ");
  EXPECT_FALSE(reader->HasMoreData());
  EXPECT_EQ(reader->Read(buffer, 4, param), 0u);
}

TEST(FileReadersTest, TransformSeesTheEntryParam) {
  test::TempDir dir;
  const std::string path = dir / "a.txt";
  test::WriteFile(path, "x");
  const std::vector<std::string> extensions = {".txt"};
  // The context deletes this through its rule chain, so the pointer may be used only while the
  // context lives.
  auto* transform = new TestTransform(TransformKind::UpperCase, "", false, false);
  ZEFSourceContext context;
  context.transforms = MakeRule(&extensions, transform);
  ASSERT_TRUE(context.OpenSource(path.c_str()));
  ZEFTransformParam param;
  param.SetText("settings", 1);
  char buffer[4];
  EXPECT_EQ(context.CreateReader()->Read(buffer, 4, param), 1u);
  EXPECT_EQ(transform->lastParamText, "settings");
}

// Only the part from the last dot of the file name counts, lowered before the comparison:
// "notes/read.me.Md" is looked up as ".md", and "a.txt.bak" does not match ".txt". A dot in a
// folder name is ignored, a name that is all extension matches, and "a.tx" shows that a partial
// match is not enough.
TEST(FileReadersTest, RuleChainMatchesTheLastExtensionInLowerCase) {
  const std::vector<std::string> text = {".txt", ".md"};
  const std::vector<std::string> data = {".dat"};
  auto* first = new TestTransform(TransformKind::UpperCase, ".1", false, false);
  auto* second = new TestTransform(TransformKind::UpperCase, ".2", false, false);
  ZEFSourceContext context;  // deletes the chain
  // The rules take the extension lists by address. Both lists are declared before the context, so
  // they outlive the chain it deletes.
  context.transforms = MakeRule(&text, first, MakeRule(&data, second));
  const ZEFTransformRule* chain = context.transforms;
  struct Case {
    const char* path;
    ZEFTransform* expected;
  } cases[] = {
      {"DATA.TXT", first},       {"notes/read.me.Md", first},
      {"x/y.DAT", second},       {"a.txt.bak", nullptr},
      {"dir.txt/file", nullptr}, {"plain", nullptr},
      {"a.tx", nullptr},         {".dat", second},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZEFTransformRule::Find(chain, c.path), c.expected) << c.path;
  }
  EXPECT_EQ(ZEFTransformRule::Find(nullptr, "a.txt"), nullptr);
}

TEST(FileReadersTest, SourceThatCannotBeOpened) {
  test::TempDir dir;
  ZEFSourceContext context;
  EXPECT_FALSE(context.OpenSource((dir / "missing").c_str()));
  EXPECT_EQ(context.stream, nullptr);
  // After a failed open there is no reader to be had, so a caller has to check for null if it
  // ignored the result of OpenSource.
  EXPECT_EQ(context.CreateReader(), nullptr);

#ifndef _WIN32
  // A pipe would block the build: it is refused like an unopenable file.
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(test::RunCommand("mkfifo " + test::ShellQuote(fifo)).exitCode, 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(context.OpenSource(fifo.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nCOULD NOT OPEN FILE: " + fifo + "!\n");
#endif
}

TEST(FileReadersTest, ResetClosesTheSourceAndDeletesTheReader) {
  test::TempDir dir;
  const std::string path = dir / "a.bin";
  test::WriteFile(path, "abc");
  ZEFSourceContext context;
  ASSERT_TRUE(context.OpenSource(path.c_str()));
  ASSERT_NE(context.CreateReader(), nullptr);
  context.Reset();
  EXPECT_EQ(context.stream, nullptr);
  EXPECT_EQ(context.reader, nullptr);
  EXPECT_EQ(context.isDirectory, 0);
  // Reset leaves the path in place; only the stream, the reader and the folder mark are cleared.
  EXPECT_EQ(context.path, path.c_str());
}

TEST(TransformParamTest, CopiesOwnedTextAndSharesBorrowedText) {
  const char* borrowed = "shared";
  ZEFTransformParam a;
  EXPECT_EQ(a.flag, 1);
  EXPECT_EQ(a.text, nullptr);
  // With 0 the param only points at the caller's text, and a copy of the param shares that
  // pointer. With 1 it holds its own text, and each copy gets another.
  a.SetText(borrowed, 0);
  ZEFTransformParam b(a);
  EXPECT_EQ(b.text, borrowed);

  a.SetText("owned", 1);
  ZEFTransformParam c;
  c = a;
  EXPECT_NE(c.text, a.text);
  EXPECT_STREQ(c.text, "owned");
  ZEFTransformParam& same = c;
  // The reference makes this an assignment of c to itself: releasing the old text before copying
  // the new would read freed memory.
  c = same;
  EXPECT_STREQ(c.text, "owned");
  c.SetText(c.text, 1);  // its own text, copied before it is released
  EXPECT_STREQ(c.text, "owned");
}

}  // namespace
}  // namespace zef
