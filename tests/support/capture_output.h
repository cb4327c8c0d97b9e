// An Output_Interface for tests that keeps the text of each logical stream.
//
//   {
//     tolmir_test::CaptureOutput out;          // installs itself
//     Output_Printf(3, "x=%d\n", 1);
//     EXPECT_EQ(out.log(), "x=1\n");
//     EXPECT_EQ(out.status(), "x=1\n");
//     EXPECT_EQ(out.listing(), "");
//   }                                          // Output_Default again
//
// Every print call appends its text to each stream whose bit is in the mode
// (1 log, 2 status, 4 listing) and is also recorded with its mode in calls().
// The record has a flush member that only counts.  One instance at a time.
// ExactRegex turns an expected text into a death-test pattern matching it
// exactly.
#ifndef TOLMIR_TESTS_SUPPORT_CAPTURE_OUTPUT_H
#define TOLMIR_TESTS_SUPPORT_CAPTURE_OUTPUT_H

#include <string>
#include <utility>
#include <vector>

#include "tolmir_output.h"

namespace tolmir_test {

class CaptureOutput {
 public:
  // Installs this record with Output_SetInterface.
  CaptureOutput();
  // Installs the built-in record again with Output_Default.
  ~CaptureOutput();
  CaptureOutput(const CaptureOutput &) = delete;
  CaptureOutput &operator=(const CaptureOutput &) = delete;

  // Text received so far by each stream.
  const std::string &log() const { return streams_[0]; }
  const std::string &status() const { return streams_[1]; }
  const std::string &listing() const { return streams_[2]; }
  // Text of one stream by its mode bit (1, 2 or 4).
  const std::string &stream(int bit) const;
  // Every print call in order: (mode, text), mode unchanged (0 included).
  const std::vector<std::pair<int, std::string>> &calls() const { return calls_; }
  // Calls of the flush member and the mode of the last one.
  int flushes() const { return flushes_; }
  int lastFlushMode() const { return lastFlushMode_; }
  // Forgets all text, calls and flushes.
  void clear();

  // The record installed; exposed for tests that re-install it.
  Output_Interface *record() { return &record_; }

 private:
  static void Print(void *data, int mode, const char *text);
  static void Flush(void *data, int mode);

  Output_Interface record_;
  std::string streams_[3];
  std::vector<std::pair<int, std::string>> calls_;
  int flushes_ = 0;
  int lastFlushMode_ = 0;
};

// A regular expression (POSIX extended, as death tests use) that matches
// exactly text and nothing else: for EXPECT_EXIT(..., ExactRegex(expected)).
std::string ExactRegex(const std::string &text);

}  // namespace tolmir_test

#endif
