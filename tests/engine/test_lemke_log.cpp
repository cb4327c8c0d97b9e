// The minor iteration log of the pivot loop and the model dump of the driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/general_options.h"
#include "engine/lemke.h"
#include "engine/lemke_fixture.h"
#include "engine/lemke_log.h"
#include "engine/lemke_options.h"
#include "support/capture_output.h"

namespace lemke_test {
namespace {

const char kHeader[] = "\nMinor Iteration Log\nminor      t          z     w     v   art ckpts  enter    leave\n";

// M = [[1]], q = -1, z >= 0: t enters and w_1 leaves (t = 1), then z_1
// enters and t leaves (t = 0); the log shows -t for a covering-vector run.
const char kLines[] =
    "    1 -1.0000e+00     0     0     0     0     0 t[    0] w[    1]\n"
    "    2 -0.0000e+00     1     0     0     0     0 z[    1] t[    0]\n";

Problem OneVariable() { return Dense(1, {1}, {-1}, {0}, {kInf}); }

// The status stream also carries warnings and the factorization's messages:
// the header and the lines must appear in it whole and in order.
void ExpectInOrder(const std::string &stream, const std::vector<std::string> &pieces) {
  size_t at = 0;
  for (const std::string &piece : pieces) {
    size_t found = stream.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing: " << piece << "\nin:\n" << stream;
    at = found + piece.size();
  }
}

const std::vector<std::string> kStatusPieces = {
    kHeader, "    1 -1.0000e+00     0     0     0     0     0 t[    0] w[    1]\n",
    "    2 -0.0000e+00     1     0     0     0     0 z[    1] t[    0]\n"};

TEST_F(LemkeTest, MinorLogFormat) {
  tolmir_test::CaptureOutput out;
  Log_MinorRecord record = {12, 3, 4, 5, 6, 7, 'z', 'a', 8, 9, 0.25};
  Log_MinorHeader(1);
  Log_MinorLine(&record, 1);
  EXPECT_EQ(out.log(), std::string(kHeader) + "   12  2.5000e-01     3     4     5     6     7 z[    8] a[    9]\n");
  out.clear();
  Log_MinorHeader(0);
  Log_MinorLine(&record, 0);
  EXPECT_TRUE(out.calls().empty());
}

TEST_F(LemkeTest, MinorLogOnEachStreamAtFrequencyOne) {
  GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY].intValue = 1;
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    tolmir_test::CaptureOutput out;
    Result r = RunLemke(OneVariable(), 0, 0, mode);
    ASSERT_EQ(r.status, LEMKE_SOLVED);
    EXPECT_EQ(r.info.majorIterations, 2);
    const std::string expected = std::string(kHeader) + kLines;
    if (mode & 1) {
      EXPECT_EQ(out.log(), expected);
    } else {
      EXPECT_EQ(out.log(), "");
    }
    if (mode & 2) {
      ExpectInOrder(out.status(), kStatusPieces);
    } else {
      EXPECT_EQ(out.status().find("Minor Iteration Log"), std::string::npos);
    }
    EXPECT_EQ(r.info.outputUsed, mode);
  }
}

TEST_F(LemkeTest, MinorLogOptionKeepsOnlyTheStatusStream) {
  GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY].intValue = 1;
  GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS].boolValue = 0;
  {
    tolmir_test::CaptureOutput out;
    Result r = RunLemke(OneVariable(), 0, 0, 1);  // log only: nothing at all
    EXPECT_EQ(out.log(), "");
    EXPECT_EQ(r.info.outputUsed, 0);
  }
  {
    tolmir_test::CaptureOutput out;
    Result r = RunLemke(OneVariable(), 0, 0, 3);
    EXPECT_EQ(out.log(), "");
    ExpectInOrder(out.status(), kStatusPieces);
    EXPECT_EQ(r.info.outputUsed, 2);
  }
}

TEST_F(LemkeTest, MinorLogFrequency) {
  // Murty's exponential problem of size 3 takes 8 pivots; with frequency 3
  // the lines of pivots 3 and 6 are printed, under one header.
  GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY].intValue = 3;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(MurtyExponential(3), 0, 0, 1);
  ASSERT_EQ(r.info.majorIterations, 8);
  const std::string &log = out.log();
  EXPECT_EQ(log.find(kHeader), 0u);
  EXPECT_EQ(log.find(kHeader, 1), std::string::npos);
  EXPECT_NE(log.find("\n    3 "), std::string::npos);
  EXPECT_NE(log.find("\n    6 "), std::string::npos);
  EXPECT_EQ(log.find("\n    1 "), std::string::npos);
  EXPECT_EQ(log.find("\n    7 "), std::string::npos);
  EXPECT_EQ(log.find("\n    8 "), std::string::npos);

  // A frequency of 0 counts as 1.
  GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY].intValue = 0;
  out.clear();
  RunLemke(OneVariable(), 0, 0, 1);
  EXPECT_EQ(out.log(), std::string(kHeader) + kLines);
}

TEST_F(LemkeTest, MinorLogOfAResidualRunShowsOneMinusT) {
  // Given basis at the solution of M = [[2]], q = -2 (z = 1 basic): zero
  // residual, no scaling, t = 1 falls to 0 in one pivot.
  GeneralOptions[OPT_OUTPUT_MINOR_ITERATIONS_FREQUENCY].intValue = 1;
  Problem p = Dense(1, {2}, {-2}, {0}, {kInf});
  p.x0 = {1.0};
  p.basis = {1};
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(out.log(), std::string(kHeader) + "    1  1.0000e+00     1     0     0     0     0 t[    0] t[    0]\n");
}

const char kDump[] =
    "Pivotal method called: LCP follows.\n"
    "Dimension: 1\n"
    "t:  0.0000e+00\n"
    "q:\n"
    "    1   -1.0000000000000000000e+00\n"
    "\n"
    "M (row, col, val):\n"
    "1\n"
    "(    1,    1)    1.0000000000e+00\n"
    "\n"
    "z[    1] =  0.00000e+00   w[    1] =  0.00000e+00   v[    1] =  0.00000e+00\n"
    "\n"
    "l[    1] =  0.0000000000e+00   u[    1] =  1.0000000000e+20\n"
    "\nBasics:\n"
    "    1       1\n";

TEST_F(LemkeTest, ModelDump) {
  LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue = 1;
  {
    tolmir_test::CaptureOutput out;
    Result r = RunLemke(OneVariable(), 0, 0, 7);
    EXPECT_EQ(out.log(), kDump);
    EXPECT_NE(out.status().find(kDump), std::string::npos);
    EXPECT_EQ(out.listing(), "");
    EXPECT_EQ(r.info.outputUsed, 3);
  }
  {
    tolmir_test::CaptureOutput out;
    Result r = RunLemke(OneVariable(), 0, 0, 4);  // listing only: nothing dumped
    EXPECT_EQ(out.log(), "");
    EXPECT_EQ(out.listing(), "");
    EXPECT_EQ(r.info.outputUsed, 0);
  }
  LemkeOptions[OPT_OUTPUT_LINEAR_MODEL].boolValue = 0;
  {
    tolmir_test::CaptureOutput out;
    RunLemke(OneVariable(), 0, 0, 7);
    EXPECT_EQ(out.log(), "");
  }
}

}  // namespace
}  // namespace lemke_test
