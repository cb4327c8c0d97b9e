// Error service: texts and streams of Warning, Error and Fatal, the error
// callbacks, and the exit status of the two that end the process.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/general_options.h"
#include "support/capture_output.h"
#include "support/defaults_test.h"
#include "tolmir_error.h"
#include "tolmir_output.h"

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

namespace {

// What the callbacks of an installed record saw.
struct Seen {
  int errors = 0;
  int warnings = 0;
  std::string message;
};

// The first member of the record comes back as data, so each test counts into its own Seen.
// Copying the text into a std::string lets a test compare it after the warning call has returned.
void RecordError(void *data, const char *message) {
  Seen *seen = static_cast<Seen *>(data);
  ++seen->errors;
  seen->message = message;
}

void RecordWarning(void *data, const char *message) {
  Seen *seen = static_cast<Seen *>(data);
  ++seen->warnings;
  seen->message = message;
}

// In a death-test child: the error callback reports on stderr what each
// stream received, so the parent can compare the exact texts.
CaptureOutput *childCapture = nullptr;
// Reads the capture through childCapture, since the records that install this callback carry null
// data. The brackets mark where each text starts and ends, so a stream that received nothing shows
// as log[] and not as a gap.
void ReportStreams(void *data, const char *message) {
  std::fprintf(stderr, "log[%s]status[%s]listing[%s]callback[%s]", childCapture->log().c_str(),
               childCapture->status().c_str(), childCapture->listing().c_str(), message);
}

class ErrorTest : public tolmir_test::DefaultsTest {};

}  // namespace

TEST_F(ErrorTest, WarningGoesToStatusOnlyByDefaultAndCallsTheCallback) {
  Seen seen;
  // The members are, in order, the data pointer, the error callback and the warning callback.
  Error_Interface record = {&seen, RecordError, RecordWarning};
  Error_SetInterface(&record);
  CaptureOutput out;
  Warning("value %d of %s\n", 7, "x");
  EXPECT_EQ(out.status(), "  ** WARNING **\nvalue 7 of x\n");
  EXPECT_EQ(out.log(), "");
  EXPECT_EQ(out.listing(), "");
  // The one status text arrives in two print calls. The log and listing stay empty, so the 2 in
  // the first call goes with a print that reached the status alone.
  ASSERT_EQ(out.calls().size(), 2u);
  EXPECT_EQ(out.calls()[0].first, 2);
  EXPECT_EQ(seen.warnings, 1);
  EXPECT_EQ(seen.errors, 0);
  // The callback gets the formatted message with its newline but without the header.
  EXPECT_EQ(seen.message, "value 7 of x\n");
}

// The value 2 shows that the option is compared with one: a plain test for nonzero would log that
// warning too.
TEST_F(ErrorTest, WarningReachesTheLogOnlyWhenOutputWarningsHoldsOne) {
  struct Case {
    int value;
    const char *log;
  } cases[] = {{1, "  ** WARNING **\nw\n"}, {0, ""}, {2, ""}};
  for (const Case &c : cases) {
    GeneralOptions[OPT_OUTPUT_WARNINGS].boolValue = c.value;
    CaptureOutput out;
    Warning("w\n");
    EXPECT_EQ(out.log(), c.log) << "output_warnings " << c.value;
    EXPECT_EQ(out.status(), "  ** WARNING **\nw\n");
    EXPECT_EQ(out.listing(), "");
  }
}

// A null format counts as an empty message, not as no warning: the header is printed and the
// callback still runs once. The null error callback in this record plays no part in a warning.
TEST_F(ErrorTest, WarningWithNullFormatPrintsTheHeaderAndAnEmptyMessage) {
  Seen seen;
  Error_Interface record = {&seen, nullptr, RecordWarning};
  Error_SetInterface(&record);
  CaptureOutput out;
  Warning(nullptr);
  EXPECT_EQ(out.status(), "  ** WARNING **\n");
  EXPECT_EQ(seen.warnings, 1);
  EXPECT_EQ(seen.message, "");
}

// Error_Default both installs the built-in record and returns it. The record that points at seen
// is replaced before the first warning, so its count must stay 0; warning a then runs under an
// empty record and warning b under the built-in one.
TEST_F(ErrorTest, RecordWithoutCallbacksAndDefaultRecordCallNothing) {
  Seen seen;
  Error_Interface record = {&seen, RecordError, RecordWarning};
  Error_SetInterface(&record);
  Error_Interface *builtIn = Error_Default();
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(builtIn->error, nullptr);
  EXPECT_EQ(builtIn->warning, nullptr);
  Error_Interface empty = {nullptr, nullptr, nullptr};
  Error_SetInterface(&empty);
  CaptureOutput out;
  Warning("a\n");
  Error_Default();
  Warning("b\n");
  EXPECT_EQ(seen.warnings, 0);
  EXPECT_EQ(out.status(), "  ** WARNING **\na\n  ** WARNING **\nb\n");
}

// The message is cut to 1023 characters, which with the terminating null fill 1024 bytes. The
// header is not counted in that limit, as all 1023 follow it.
TEST_F(ErrorTest, LongWarningIsCutWithinTheBuffer) {
  CaptureOutput out;
  std::string longText(3000, 'x');
  Warning("%s", longText.c_str());
  EXPECT_EQ(out.status(), "  ** WARNING **\n" + std::string(1023, 'x'));
}

// Error ends the process, so it runs in a death-test child and the parent sees only the exit
// status and stderr. The expected text also fixes the order: the streams are complete by the time
// the callback reads them.
TEST_F(ErrorTest, ErrorPrintsOnEveryStreamCallsTheCallbackAndExits255) {
  const std::string expected =
      "log[  ** SOLVER ERROR **\nbad 3\n]status[  ** SOLVER ERROR **\nbad 3\n]"
      "listing[  ** SOLVER ERROR **\nbad 3\n]callback[bad 3\n]";
  // The body is a lambda because the commas inside the record's braces would otherwise split the
  // macro's arguments.
  auto child = [&] {
      CaptureOutput out;
      childCapture = &out;
      Error_Interface record = {nullptr, ReportStreams, nullptr};
      Error_SetInterface(&record);
      Error("bad %d\n", 3);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), ExactRegex(expected));
}

// The option silences the log alone; status, listing, callback and exit status stay as they are
// with it on.
TEST_F(ErrorTest, ErrorWithOutputErrorsOffSkipsTheLog) {
  const std::string expected =
      "log[]status[  ** SOLVER ERROR **\nm\n]listing[  ** SOLVER ERROR **\nm\n]callback[m\n]";
  auto child = [&] {
      // Set inside the child, so the parent's options do not change.
      GeneralOptions[OPT_OUTPUT_ERRORS].boolValue = 0;
      CaptureOutput out;
      childCapture = &out;
      Error_Interface record = {nullptr, ReportStreams, nullptr};
      Error_SetInterface(&record);
      Error("m\n");
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), ExactRegex(expected));
}

// As with a warning, a null format leaves only the header on the streams and hands the callback an
// empty string, and the process still ends with 255.
TEST_F(ErrorTest, ErrorWithNullFormatHasAnEmptyMessage) {
  const std::string expected =
      "log[  ** SOLVER ERROR **\n]status[  ** SOLVER ERROR **\n]listing[  ** SOLVER ERROR **\n]"
      "callback[]";
  auto child = [&] {
      CaptureOutput out;
      childCapture = &out;
      Error_Interface record = {nullptr, ReportStreams, nullptr};
      Error_SetInterface(&record);
      Error(nullptr);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), ExactRegex(expected));
}

TEST_F(ErrorTest, ErrorThroughTheBuiltInPrinterWritesTheStreamsInOrder) {
  // All three streams set to stderr: each text appears once per stream bit,
  // in the order log, status, listing.
  const std::string block = "  ** SOLVER ERROR **\n  ** SOLVER ERROR **\n  ** SOLVER ERROR **\n"
                            "x\nx\nx\n";
  // No capture is installed here, so the texts go through the real stream pointers. The header
  // reaches all three streams before the message reaches the first, which gives three headers and
  // then three x lines.
  auto child = [&] {
      Output_SetLog(stderr);
      Output_SetStatus(stderr);
      Output_SetListing(stderr);
      Error("x\n");
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), ExactRegex(block));
}

TEST_F(ErrorTest, ErrorCallbackThatLeavesDoesNotEndTheProcess) {
  // A host callback may leave by a non-local exit instead of returning.
  static jmp_buf target;
  // A lambda without captures converts to the plain function pointer the record needs. It can
  // still name target because that buffer is static.
  Error_Interface record = {nullptr, [](void *, const char *) { longjmp(target, 1); }, nullptr};
  Error_SetInterface(&record);
  CaptureOutput out;
  volatile int left = 0;
  if (setjmp(target) == 0) {
    Error("gone\n");
  } else {
    left = 1;
  }
  EXPECT_EQ(left, 1);
  // The listing is already complete when the callback jumps away, so the printing comes before the
  // callback.
  EXPECT_EQ(out.listing(), "  ** SOLVER ERROR **\ngone\n");
}

TEST_F(ErrorTest, FatalWritesOnlyToStandardErrorAndExits255) {
  // The output record and the error callbacks would leave a mark on stderr
  // if Fatal used them.
  auto child = [&] {
      Output_Interface noisy = {nullptr, [](void *, int, const char *) { std::fputs("PRINTED", stderr); },
                                nullptr};
      Output_SetInterface(&noisy);
      Error_Interface record = {nullptr, [](void *, const char *) { std::fputs("CALLED", stderr); },
                                [](void *, const char *) { std::fputs("CALLED", stderr); }};
      Error_SetInterface(&record);
      // The arguments fill the format in order, giving Module(12): Operation: text after the fatal
      // header.
      Fatal(TOLMIR_INTERNAL_FORMAT, "Module", 12, "Operation", "text");
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(255), ExactRegex("  ** FATAL ERROR **\nModule(12): Operation: text\n"));
}

// Null is refused through Fatal. The number in parentheses is part of the exact match, so this
// text must follow any change to it.
TEST_F(ErrorTest, SetInterfaceWithNullIsFatal) {
  EXPECT_EXIT(Error_SetInterface(nullptr), ::testing::ExitedWithCode(255),
              ExactRegex("  ** FATAL ERROR **\nError(113): SetInterface: null argument\n"));
}
