// The interrupt signal and the time limit inside Lemke's method under every
// basis method: a SIGINT that arrives while Lemke's method pivots ends the
// solve with the user-interrupt code (also under the methods whose
// factorizations have no checks of their own), and the dense factorization
// ends at the solve's time limit instead of running to its end.
//
// Both use a host clock that counts the questions asked of it (each one a
// second), so that the signal and the limit fall at a chosen pivot or
// column, the same in every run.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "problems/problems.h"
#include "problems/solve_problem.h"
#include "tolmir_timer.h"

#if defined(__SANITIZE_ADDRESS__)
// UMFPACK's OpenMP runtime keeps a block of its own for the life of the
// process; the leak check of the sanitizer build is not about it.
extern "C" const char *__lsan_default_suppressions() { return "leak:libgomp.so\n"; }
#endif

namespace tolmir_problems {
namespace {

// The clock: a timer reads the questions asked of all timers since its
// start; the question numbered raiseAt raises SIGINT (0: never).
long questions = 0;
long raiseAt = 0;
void *ClockCreate(void *) { return new long(0); }
void ClockDestroy(void *, void *timer) { delete static_cast<long *>(timer); }
void ClockStart(void *, void *timer) { *static_cast<long *>(timer) = questions; }
double ClockQuery(void *, void *timer) {
  ++questions;
  if (questions == raiseAt) raise(SIGINT);
  return static_cast<double>(questions - *static_cast<long *>(timer));
}
Timer_Interface countingClock = {nullptr, ClockCreate, ClockDestroy, ClockStart, ClockQuery};

class InterruptInLemke : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    questions = 0;
    raiseAt = 0;
    Timer_SetInterface(&countingClock);
  }
  void TearDown() override { Timer_Default(); }
};

// The obstacle problem on a 20 x 20 grid, an LCP that one Lemke run solves
// (several hundred pivots from the slack start): without the crash, a
// solve that Lemke's method is not stopped in ends solved after its first
// major iteration, before the major loop's own interrupt check.
const Problem &Grid() {
  static const Problem p = Obstacle(20, 20);
  return p;
}

SolveResult SolveWith(const char *method, long signalAt) {
  questions = 0;
  raiseAt = signalAt;
  return SolveProblem(Grid(), true, [&](Options *o) {
    ASSERT_EQ(Options_Set(o, (std::string("factorization_method ") + method).c_str()), 0);
    ASSERT_EQ(Options_Set(o, "crash_method none"), 0);
    ASSERT_EQ(Options_Set(o, "crash_perturb no"), 0);
    ASSERT_EQ(Options_Set(o, "time_limit 1e9"), 0);
  });
}

// The signal is raised at the question half way through the questions of
// the uninterrupted run: in the middle of Lemke's pivots (the loop reads the
// clock once per pivot; the dense method also asks it at every column of a
// factorization).
TEST_P(InterruptInLemke, SigintDuringThePivotsEndsTheSolveWithCode6) {
  const SolveResult full = SolveWith(GetParam(), 0);
  const long fullQuestions = questions;
  ASSERT_EQ(full.code, 1) << full.log;
  ASSERT_EQ(full.info.majorIterations, 1);
  ASSERT_GT(full.info.minorIterations, 200);

  const long signalAt = fullQuestions / 2;
  const SolveResult r = SolveWith(GetParam(), signalAt);
  EXPECT_EQ(r.code, 6) << r.log;
  EXPECT_NE(r.log.find("** EXIT - user interrupt."), std::string::npos);
  EXPECT_EQ(r.info.majorIterations, 0);
  // The pivots made before the signal are counted, and the solve stopped
  // within a few pivots of it (each asks the clock up to three times, with
  // the basis method's timer; the end of the solve asks a few more).
  EXPECT_GT(r.info.minorIterations, 0);
  EXPECT_LT(r.info.minorIterations, full.info.minorIterations);
  EXPECT_LT(questions, signalAt + 40);
}

INSTANTIATE_TEST_SUITE_P(Methods, InterruptInLemke, ::testing::Values("dense", "lusol", "blu_lusol", "umfpack"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

// The dense factorization asks the deadline at every column.  On a 40 x 40
// grid the first factorization of Lemke's run (1600 columns) starts after a
// handful of questions; with the limit at the 10th question the solve ends
// inside it with the time-limit code, before any pivot, at a question or
// two past the limit.  (Were the factorization not to look, it would finish
// and Lemke's loop would stop at its first pivot's clock reading.)
TEST(DenseFactorizationTimeLimit, EndsTheSolveInsideTheFactorization) {
  Timer_SetInterface(&countingClock);
  questions = 0;
  raiseAt = 0;
  const Problem p = Obstacle(40, 40);
  const SolveResult r = SolveProblem(p, true, [](Options *o) {
    ASSERT_EQ(Options_Set(o, "factorization_method dense"), 0);
    ASSERT_EQ(Options_Set(o, "crash_method none"), 0);
    ASSERT_EQ(Options_Set(o, "crash_perturb no"), 0);
    ASSERT_EQ(Options_Set(o, "time_limit 10"), 0);
  });
  const long asked = questions;
  Timer_Default();
  EXPECT_EQ(r.code, 5) << r.log;
  EXPECT_NE(r.log.find("** EXIT - time limit."), std::string::npos);
  EXPECT_EQ(r.info.minorIterations, 0);
  EXPECT_LE(asked, 10 + 5);
}

}  // namespace
}  // namespace tolmir_problems
