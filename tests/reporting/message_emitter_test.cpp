/*
 * Checks how catalogued messages and direct stream writes travel to the error and output handlers.
 * Both go through the same buffered stream per channel: a message is delivered at once together
 * with text waiting before it, while direct writes wait for a flush, a full buffer or the end of
 * the process. Handlers are shared by the whole process, so tests that install their own must not
 * leave one behind that refers to dead locals. A channel whose handler answers -1, or is empty,
 * stays silent for good; such cases run in a child process, which reports through its exit code.
 */
#include "reporting/message_emitter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "hxpv/hx_messages.h"
#include "support/channel_capture.h"
#include "zefarchiver/handlers.h"

namespace zef {
namespace {

using test::ChannelCapture;

// Runs before any test of this process installs a handler.
TEST(MessageEmitterTest, WithoutHandlersNothingIsVisible) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (uint32_t id = ZEFARCHIVER_FILE_EXISTS; id <= ZEFARCHIVER_TEMP_FILE_REMOVE_FAILED; ++id) {
    // This identifier gets a number as its second argument. The others get three strings, more
    // than some of them use, since surplus arguments are ignored.
    if (id == ZEFARCHIVER_FAILED_TO_STAT)
      GetMessageEmitter().Emit(GetErrorStream(), id, "a", 2);
    else
      GetMessageEmitter().Emit(GetErrorStream(), id, "a", "b", "c");
  }
  GetOutputStream() << "row" << std::endl;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Having no handler yet is not a failure: the streams stay usable, unlike after an empty handler
  // has been installed.
  EXPECT_TRUE(GetErrorStream().good());
  EXPECT_TRUE(GetOutputStream().good());
}

TEST(MessageEmitterTest, EmitDeliversOneTextWithNewline) {
  ChannelCapture capture;
  GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_FILE_NOT_FOUND, "a/b.txt");
  ASSERT_EQ(capture.errors().size(), 1u);
  EXPECT_EQ(capture.errors()[0], "File 'a/b.txt' not found in the zipfile\n");
  EXPECT_TRUE(capture.outputs().empty());
}

TEST(MessageEmitterTest, EmitNoNewlineLeavesTheNewlineOut) {
  ChannelCapture capture;
  GetMessageEmitter().EmitNoNewline(GetErrorStream(), ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT,
                                    "No such file or directory");
  ASSERT_EQ(capture.errors().size(), 1u);
  EXPECT_EQ(capture.errors()[0], "System error text: 'No such file or directory'");
}

TEST(MessageEmitterTest, StatusWrittenBetweenMessagesArrivesAtTheFrontOfTheNext) {
  ChannelCapture capture;
  MessageEmitter& emitter = GetMessageEmitter();
  emitter.Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
  // Nothing flushes these characters, so they stay in the stream until the next message takes them
  // along in its single delivery.
  GetErrorStream() << " " << -102;
  emitter.Emit(GetErrorStream(), UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO);
  ASSERT_EQ(capture.errors().size(), 2u);
  EXPECT_EQ(capture.errors()[0], "Error\n");
  EXPECT_EQ(capture.errors()[1], " -102with zipfile in GetCurrentFileInfo\n");
}

TEST(MessageEmitterTest, ExtraArgumentsAreIgnored) {
  ChannelCapture capture;
  GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR, "unused", 5);
  EXPECT_EQ(capture.ErrorText(), "Error\n");
}

TEST(MessageEmitterTest, UnknownIdentifierWritesNothing) {
  ChannelCapture capture;
  GetErrorStream() << "pending";
  // An identifier without a text must not even flush: "pending" stays in the stream and arrives
  // only with the flush below.
  GetMessageEmitter().Emit(GetErrorStream(), 0x3B0035);
  GetMessageEmitter().Emit(GetErrorStream(), 0x3C0001);
  EXPECT_TRUE(capture.errors().empty());
  GetErrorStream().flush();
  EXPECT_EQ(capture.ErrorText(), "pending");
}

TEST(MessageEmitterTest, LongArgumentIsCutInsideTheBuffer) {
  ChannelCapture capture;
  const std::string long_name(5000, 'n');
  GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_FILE_NOT_FOUND, long_name.c_str());
  ASSERT_EQ(capture.errors().size(), 1u);
  const std::string& text = capture.errors()[0];
  // What is left is 6 characters of "File '", 2040 of the name and the newline, 2047 in all; the
  // rest of the name and the text after it are dropped.
  EXPECT_EQ(text.size(), MessageEmitter::kBufferSize - 1);
  EXPECT_EQ(text.compare(0, 6, "File '"), 0);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text[text.size() - 2], 'n');
}

TEST(MessageEmitterTest, TextFillingTheBufferExactlyKeepsNewlineAndTerminator) {
  ChannelCapture capture;
  // "Error opening '" + name + "'" is 2047 bytes: the whole buffer less the
  // terminator, so the newline takes the place of the closing quote.
  const std::string name(2047 - 16, 'x');
  GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR_OPENING_FILE, name.c_str());
  ASSERT_EQ(capture.errors().size(), 1u);
  EXPECT_EQ(capture.errors()[0], "Error opening '" + name + "\n");
}

TEST(MessageEmitterTest, AnyResultButMinusOneCountsAsDelivered) {
  for (int result : {0, 1, -2, 4096}) {
    int calls = 0;
    // result is captured by value, but calls by reference, so this handler must not outlive the
    // loop's turn in use.
    set_zefarchiver_error_handler([&calls, result](const char*) {
      ++calls;
      return result;
    });
    GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
    GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
    EXPECT_EQ(calls, 2) << "handler result " << result;
    EXPECT_TRUE(GetErrorStream().good()) << "handler result " << result;
  }
  // The last handler still refers to a counter that has gone out of scope; it is replaced before
  // anything more is delivered.
  set_zefarchiver_error_handler([](const char*) { return 0; });
}

TEST(MessageEmitterTest, DirectWritesWaitForAFlushOrAFullBuffer) {
  ChannelCapture capture;
  GetOutputStream() << "row 1\n";
  // A newline character alone delivers nothing; std::endl does, because it flushes.
  EXPECT_TRUE(capture.outputs().empty());
  GetOutputStream() << std::endl;
  ASSERT_EQ(capture.outputs().size(), 1u);
  EXPECT_EQ(capture.outputs()[0], "row 1\n\n");

  capture.Clear();
  const std::string block(5000, 'b');
  GetOutputStream() << block;
  ASSERT_EQ(capture.outputs().size(), 1u);
  // The first 4096 of the 5000 characters fill the buffer and go out; the other 904 wait for the
  // flush.
  EXPECT_EQ(capture.outputs()[0].size(), 4096u);
  GetOutputStream().flush();
  EXPECT_EQ(capture.OutputText(), block);
}

TEST(MessageEmitterTest, OrvaneOutputSendsEachMessageToStandardOutput) {
  // Declared first for its destructor, which makes both channels ignore their text again once the
  // test ends. Its own handlers are replaced by the next call and collect nothing here.
  ChannelCapture restore_afterwards;
  zefUseOrvaneOutputFcns();
  testing::internal::CaptureStdout();
  GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ZEF_FILE_DOES_NOT_EXIST, "app");
  GetOutputStream() << "listing" << std::endl;
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "The ZEF archive 'app' does not exist!\nlisting\n");
}

// Silencing is for good, so each of these runs in a process of its own.
class MessageEmitterDeathTest : public testing::Test {
 protected:
  // In this style the child starts the test program anew and runs just the one test, so it begins
  // without the handlers and the message catalog that earlier tests have set up.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MessageEmitterDeathTest, HandlerAnsweringMinusOneSilencesOnlyItsChannel) {
  EXPECT_EXIT(
      {
        int failing_calls = 0;
        set_zefarchiver_error_handler([&failing_calls](const char*) {
          ++failing_calls;
          // The first message gets this answer and turns the error stream bad, so the second no
          // longer reaches the handler and the count stays at 1.
          return -1;
        });
        std::string output;
        set_zefarchiver_output_handler([&output](const char* text) {
          output += text;
          return 0;
        });
        MessageEmitter& emitter = GetMessageEmitter();
        emitter.Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
        emitter.Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
        int later_calls = 0;
        set_zefarchiver_error_handler([&later_calls](const char*) {
          // Stays uncalled: installing a new handler does not revive the silenced channel.
          ++later_calls;
          return 0;
        });
        emitter.Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
        GetErrorStream() << "direct" << std::endl;
        GetOutputStream() << "still here" << std::endl;
        const bool ok = failing_calls == 1 && later_calls == 0 && GetErrorStream().bad() &&
                        output == "still here\n";
        // Unload must not hand the text left pending to the later handler.
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(MessageEmitterDeathTest, EmptyHandlerSilencesItsChannel) {
  EXPECT_EXIT(
      {
        set_zefarchiver_output_handler(boost::function1<int, const char*>());
        GetOutputStream() << "lost" << std::endl;
        int calls = 0;
        set_zefarchiver_output_handler([&calls](const char*) {
          // Must not run either, because the write to the empty handler has already turned the
          // output stream bad.
          ++calls;
          return 0;
        });
        GetOutputStream() << "lost too" << std::endl;
        std::string errors;
        set_zefarchiver_error_handler([&errors](const char* text) {
          // The error channel has its own state and still delivers "Error\n".
          errors += text;
          return 0;
        });
        GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
        std::exit(calls == 0 && GetOutputStream().bad() && errors == "Error\n" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Writes to descriptor 2, since the death test matches its pattern against the child's standard
// error. Only a failed write answers -1, and a plain function keeps working during exit with no
// captured object to outlive.
int WriteToStandardError(const char* text) {
  // The count is an unsigned int on Windows; the texts are short.
  return ::write(2, text, static_cast<unsigned>(std::strlen(text))) < 0 ? -1 : 0;
}

// Nothing flushes the text before std::exit, so it can appear only through the clean-up that runs
// on exit.
TEST_F(MessageEmitterDeathTest, PendingTextIsDeliveredAtUnload) {
  EXPECT_EXIT(
      {
        set_zefarchiver_output_handler(&WriteToStandardError);
        GetOutputStream() << "pending at unload";
        std::exit(0);
      },
      testing::ExitedWithCode(0), "pending at unload");
}

int Format(uint32_t messageId, ...) {
  char buffer[64];
  va_list args;
  va_start(args, messageId);
  // Asks the message library directly, past the emitter, so the call itself registers nothing. An
  // unknown identifier gives 0; a known UNZIPDRIVER_ERROR gives 5, the length of "Error" without
  // the newline that Emit adds.
  const int length = hx_vsprintm(hxGetMessageContext(), buffer, sizeof buffer, messageId, args);
  va_end(args);
  return length;
}

// Obtaining the emitter does not register the catalog; the first Emit does. Two messages are sent
// before the single removal, so a second registration would leave the text known and fail the last
// check.
TEST_F(MessageEmitterDeathTest, CatalogIsRegisteredOnceByTheFirstEmittedMessage) {
  EXPECT_EXIT(
      {
        // Nothing is registered at load.
        const bool unknown_before = Format(UNZIPDRIVER_ERROR) == 0;
        GetMessageEmitter();
        const bool unknown_after_making = Format(UNZIPDRIVER_ERROR) == 0;
        GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
        GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_ERROR);
        const bool known = Format(UNZIPDRIVER_ERROR) == 5;
        // One removal forgets it: it was added once.
        UnregisterMessageCatalog();
        const bool forgotten = Format(UNZIPDRIVER_ERROR) == 0;
        std::exit(unknown_before && unknown_after_making && known && forgotten ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zef
