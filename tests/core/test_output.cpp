// Output service: the built-in printer on host streams, replacement records,
// flushing and the misuse of Output_SetInterface.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/capture_output.h"
#include "tolmir_output.h"

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

namespace {

// A temporary stream whose whole text can be read back.
class TempStream {
 public:
  TempStream() : file_(std::tmpfile()) {}
  ~TempStream() { std::fclose(file_); }
  FILE *get() { return file_; }
  // Reads the stream back from its start. The position is at the end whenever this is called, so
  // ftell gives the length of the text; an empty stream gives 0 and an empty string.
  std::string text() {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(file_);
    size_t n = std::fread(&s[0], 1, s.size(), file_);
    s.resize(n);
    // Returns to the end so the next print appends. C also requires a positioning call when an
    // update stream changes from reading to writing.
    std::fseek(file_, 0, SEEK_END);
    return s;
  }

 private:
  FILE *file_;
};

class OutputTest : public ::testing::Test {
 protected:
  // The installed record and the three streams are global state that outlives a test.
  // NothingIsPrintedBeforeAStreamIsSet, for one, relies on starting without any stream.
  void TearDown() override {
    Output_Default();
    Output_SetLog(nullptr);
    Output_SetStatus(nullptr);
    Output_SetListing(nullptr);
  }
};

}  // namespace

TEST_F(OutputTest, BuiltInPrinterWritesEachSelectedStream) {
  TempStream log, status, listing;
  Output_SetLog(log.get());
  Output_SetStatus(status.get());
  Output_SetListing(listing.get());
  // The mode is a bit mask: 1 is the log, 2 the status, 4 the listing. Mode 6 = 2 + 4 therefore
  // writes to status and listing, while 0 and 8 hold none of the three bits.
  struct Case {
    int mode;
    const char *log, *status, *listing;
  } cases[] = {{1, "t", "", ""}, {2, "", "t", ""}, {4, "", "", "t"}, {3, "t", "t", ""},
               {6, "", "t", "t"}, {7, "t", "t", "t"}, {0, "", "", ""}, {8, "", "", ""}};
  // The streams are not emptied between cases, so the expected texts grow along with them; the
  // log, for example, ends as "ttt" from modes 1, 3 and 7.
  std::string expectLog, expectStatus, expectListing;
  for (const Case &c : cases) {
    Output_Printf(c.mode, "%c", 't');
    expectLog += c.log;
    expectStatus += c.status;
    expectListing += c.listing;
    EXPECT_EQ(log.text(), expectLog) << "mode " << c.mode;
    EXPECT_EQ(status.text(), expectStatus) << "mode " << c.mode;
    EXPECT_EQ(listing.text(), expectListing) << "mode " << c.mode;
  }
}

TEST_F(OutputTest, NothingIsPrintedBeforeAStreamIsSet) {
  TempStream probe;
  Output_Printf(7, "lost\n");  // no stream set: nothing happens
  Output_SetStatus(probe.get());
  // Mode 7 selects all three streams, but the two that are unset are skipped.
  Output_Printf(7, "kept %s %g\n", "text", 0.5);
  EXPECT_EQ(probe.text(), "kept text 0.5\n");
  Output_SetStatus(nullptr);
  Output_Printf(7, "lost again\n");
  EXPECT_EQ(probe.text(), "kept text 0.5\n");
}

TEST_F(OutputTest, StreamSetForTwoBitsReceivesTheTextTwice) {
  TempStream both;
  Output_SetLog(both.get());
  Output_SetListing(both.get());
  // Mode 5 = 1 + 4 writes "ab" once per bit, giving "abab"; equal streams are not merged.
  Output_Printf(5, "ab");
  Output_Printf(1, "c");
  EXPECT_EQ(both.text(), "ababc");
}

TEST_F(OutputTest, TextIsPassedUnchangedAndCutAt1023Characters) {
  CaptureOutput out;
  Output_Printf(2, "%s", "no\rtranslation\n\tkept");
  EXPECT_EQ(out.status(), "no\rtranslation\n\tkept");
  out.clear();
  std::string big(5000, 'y');
  Output_Printf(2, "%s", big.c_str());
  // The remaining 3977 characters are dropped, not delivered by a further print call.
  EXPECT_EQ(out.status(), std::string(1023, 'y'));
}

TEST_F(OutputTest, NullFormatDoesNotCallPrint) {
  CaptureOutput out;
  Output_Printf(7, nullptr);
  EXPECT_TRUE(out.calls().empty());
}

TEST_F(OutputTest, ReplacementRecordReceivesModeZeroAndStreamSettersDoNotMatter) {
  TempStream status;
  Output_SetStatus(status.get());
  {
    CaptureOutput out;
    Output_SetStatus(nullptr);  // acts on the built-in printer only
    // The built-in printer writes nothing for mode 0, yet a replacement record still gets the
    // call: selecting by bits is the printer's task.
    Output_Printf(0, "zero");
    Output_Printf(2, "two");
    ASSERT_EQ(out.calls().size(), 2u);
    EXPECT_EQ(out.calls()[0], std::make_pair(0, std::string("zero")));
    EXPECT_EQ(out.calls()[1], std::make_pair(2, std::string("two")));
    Output_SetStatus(status.get());
  }
  Output_Printf(2, "back");
  EXPECT_EQ(status.text(), "back");
}

TEST_F(OutputTest, FlushAndDefaultCallTheRecordsFlushMember) {
  CaptureOutput out;
  Output_Flush(4);
  EXPECT_EQ(out.flushes(), 1);
  EXPECT_EQ(out.lastFlushMode(), 4);
  // Going back to the built-in record flushes the outgoing one with mode 7, which raises the count
  // from 1 to 2.
  Output_Interface *builtIn = Output_Default();
  ASSERT_NE(builtIn, nullptr);
  EXPECT_NE(builtIn->print, nullptr);
  EXPECT_NE(builtIn->flush, nullptr);
  EXPECT_EQ(out.flushes(), 2);
  EXPECT_EQ(out.lastFlushMode(), 7);
  // Installing another record does not flush the one it replaces.
  Output_SetInterface(out.record());
  CaptureOutput second;
  EXPECT_EQ(out.flushes(), 2);
}

TEST_F(OutputTest, RecordWithoutFlushIsAcceptedAndFlushesNothing) {
  // Static, because a lambda must be free of captures to convert to a plain function pointer.
  static int printed = 0;
  Output_Interface record = {nullptr, [](void *, int, const char *) { ++printed; }, nullptr};
  Output_SetInterface(&record);
  Output_Flush(7);
  Output_Printf(1, "x");
  Output_Default();
  EXPECT_EQ(printed, 1);
}

TEST_F(OutputTest, BuiltInFlushFlushesTheSelectedStreams) {
  // A fully buffered stream keeps its text until it is flushed.
  char storage[256] = {0};
  FILE *stream = fmemopen(storage, sizeof storage, "w");
  ASSERT_NE(stream, nullptr);
  static char buffer[BUFSIZ];
  // The buffer has to be set before any other operation on the stream.
  setvbuf(stream, buffer, _IOFBF, sizeof buffer);
  Output_SetListing(stream);
  Output_Printf(4, "pending");
  EXPECT_STREQ(storage, "");
  Output_Flush(3);  // does not select the listing
  EXPECT_STREQ(storage, "");
  Output_Flush(4);
  EXPECT_STREQ(storage, "pending");
  // Detached before fclose, so the printer no longer holds a pointer to a closed stream.
  Output_SetListing(nullptr);
  std::fclose(stream);
}

TEST_F(OutputTest, SetInterfaceMisuseIsFatal) {
  const std::string message = "  ** FATAL ERROR **\nOutput(120): SetInterface: null element\n";
  EXPECT_EXIT(Output_SetInterface(nullptr), ::testing::ExitedWithCode(255), ExactRegex(message));
  // A record without print is refused with the same message as a null record, whereas a missing
  // flush is accepted.
  Output_Interface noPrint = {nullptr, nullptr, [](void *, int) {}};
  EXPECT_EXIT(Output_SetInterface(&noPrint), ::testing::ExitedWithCode(255), ExactRegex(message));
}
