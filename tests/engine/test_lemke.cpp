// Lemke's method end to end through Lemke_Run on a test LCP_Interface record:
// solutions checked by the test's own min-map residual, rays, limits, the
// state's lifetime and Murty's exponential problem.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "engine/lemke.h"
#include "engine/lemke_fixture.h"
#include "engine/lemke_options.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "tolmir_timer.h"

namespace lemke_test {
namespace {

struct NamedProblem {
  const char *name;
  Problem problem;
  std::vector<double> solution;  // known solution, empty when not known
};

std::vector<NamedProblem> SolutionTable() {
  std::vector<NamedProblem> table;
  // Standard LCP, z >= 0, symmetric positive definite M.
  table.push_back({"standard", Dense(3, {4, -1, 0, -1, 4, -1, 0, -1, 4}, {-1, 2, -3}, {0, 0, 0}, {kInf, kInf, kInf}),
                   {}});
  // Box LCP whose solution has two variables at their upper bounds: (1, 1, 0).
  table.push_back({"box_upper", Dense(3, {2, 1, 0, 1, 2, 1, 0, 1, 2}, {-10, -10, 1}, {0, 0, 0}, {1, 1, 1}),
                   {1, 1, 0}});
  // Mixed LCP: variables 1 and 3 are free.
  table.push_back({"mixed_free",
                   Dense(3, {3, 1, 0, 1, 3, 1, 0, 1, 3}, {1, -2, 3}, {-kInf, 0, -kInf}, {kInf, kInf, kInf}), {}});
  // Degenerate: q_1 = q_3 = 0; solution (0, 0.5, 0) with F = (0.5, 0, 0.5).
  table.push_back({"degenerate", Dense(3, {2, 1, 1, 1, 2, 1, 1, 1, 2}, {0, -1, 0}, {0, 0, 0}, {kInf, kInf, kInf}),
                   {0, 0.5, 0}});
  // Non-symmetric P-matrix (all principal minors positive, determinant 9):
  // the unique solution is (1, 0, 2) with F = (0, 1, 0).
  table.push_back({"p_matrix", Dense(3, {1, 2, 0, 0, 1, 2, 2, 0, 1}, {-1, -3, -4}, {0, 0, 0}, {kInf, kInf, kInf}),
                   {1, 0, 2}});
  // Mixed bounds: finite lower and upper, only upper, only lower.
  table.push_back({"mixed_bounds",
                   Dense(4, {4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4}, {-8, 3, 1, -2}, {-1, -kInf, 0, -2},
                         {1, 0.5, kInf, 2}),
                   {}});
  return table;
}

// Every basis status must agree with the point: at lower bound means z = l,
// at upper bound means z = u, basic means within the bounds.
void ExpectStatusesConsistent(const Problem &p, const Result &r) {
  for (int i = 0; i < p.n; ++i) {
    SCOPED_TRACE("variable " + std::to_string(i + 1));
    int s = r.statuses[i];
    EXPECT_TRUE(s == 1 || s == 3 || s == 4) << "status " << s;
    if (s == 3) EXPECT_NEAR(r.z[i], p.l[i], 1e-9);
    if (s == 4) EXPECT_NEAR(r.z[i], p.u[i], 1e-9);
    if (s == 1) {
      EXPECT_GE(r.z[i], p.l[i] - 1e-9);
      EXPECT_LE(r.z[i], p.u[i] + 1e-9);
    }
  }
}

TEST_F(LemkeTest, SolutionTableUnderEveryStartAndPivotRule) {
  const int starts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const NamedProblem &entry : SolutionTable()) {
    for (const auto &start : starts) {
      for (int rule = 0; rule < 4; ++rule) {
        SCOPED_TRACE(std::string(entry.name) + " basisStart " + std::to_string(start[0]) + " pointStart " +
                     std::to_string(start[1]) + " rule " + std::to_string(rule));
        LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = rule;
        Result r = RunLemke(entry.problem, start[0], start[1]);
        ASSERT_EQ(r.status, LEMKE_SOLVED);
        ASSERT_EQ(r.finishCalls, 1);
        for (int i = 0; i < entry.problem.n; ++i) {
          EXPECT_GE(r.z[i], entry.problem.l[i]);
          EXPECT_LE(r.z[i], entry.problem.u[i]);
        }
        EXPECT_LT(MinMapResidual(entry.problem, r.z), 1e-8);
        ExpectStatusesConsistent(entry.problem, r);
        for (size_t i = 0; i < entry.solution.size(); ++i) EXPECT_NEAR(r.z[i], entry.solution[i], 1e-9);
        EXPECT_GE(r.info.majorIterations, 1);
      }
    }
  }
}

TEST_F(LemkeTest, StartControlsReportTheStartUsed) {
  Problem p = SolutionTable()[0].problem;
  struct Case {
    int basisStart, pointStart, basisStartUsed, pointStartUsed;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
  for (const Case &c : cases) {
    Result r = RunLemke(p, c.basisStart, c.pointStart);
    EXPECT_EQ(r.info.basisStartUsed, c.basisStartUsed);
    EXPECT_EQ(r.info.pointStartUsed, c.pointStartUsed);
  }
}

TEST_F(LemkeTest, StartThatIsAlreadySolvedTakesOnePivot) {
  // q >= 0: every w is within its bounds at t = 0, so t leaves at once.
  Problem p = Dense(2, {2, 1, 1, 2}, {1, 3}, {0, 0}, {kInf, kInf});
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.majorIterations, 1);
  EXPECT_EQ(r.z, (std::vector<double>{0, 0}));
  EXPECT_EQ(r.statuses, (std::vector<int>{3, 3}));
}

TEST_F(LemkeTest, RayAfterTwoPivots) {
  // M = [[-1]], q = -1, z >= 0 has no solution: t enters (pivot 1), then z
  // enters and nothing blocks it (pivot 2).
  Problem p = Dense(1, {-1}, {-1}, {0}, {kInf});
  for (int rule = 0; rule < 4; ++rule) {
    SCOPED_TRACE(rule);
    LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = rule;
    Result r = RunLemke(p, 0, 0);
    EXPECT_EQ(r.status, LEMKE_RAY);
    EXPECT_EQ(r.info.majorIterations, 2);
    EXPECT_EQ(r.finishCalls, 1);
  }
}

TEST_F(LemkeTest, RayOnUnboundedBoxProblem) {
  // F = -z - 1 on z >= 0 with a second, solvable component: still a ray.
  Problem p = Dense(2, {-1, 0, 0, 1}, {-1, -1}, {0, 0}, {kInf, kInf});
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_RAY);
}

TEST_F(LemkeTest, PivotLimitStatusAndMessage) {
  // Murty's exponential problem of size 3 needs 8 pivots.
  Problem p = MurtyExponential(3);
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = 5;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_PIVOT_LIMIT);
  EXPECT_EQ(r.info.majorIterations, 5);
  EXPECT_NE(out.status().find("  ** WARNING **\nMinor iteration limit (5) exceeded.\n"), std::string::npos)
      << out.status();
  EXPECT_EQ(r.finishCalls, 1);
}

TEST_F(LemkeTest, LimitReachedByTheSolvingPivotIsSolved) {
  Problem p = MurtyExponential(3);
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = 8;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.majorIterations, 8);
  EXPECT_EQ(out.status().find("Minor iteration limit"), std::string::npos);
  EXPECT_LT(MinMapResidual(p, r.z), 1e-12);

  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = 7;
  EXPECT_EQ(RunLemke(p, 0, 0).status, LEMKE_PIVOT_LIMIT);
}

TEST_F(LemkeTest, ResidualStartUsesTheMinorIterationLimit) {
  Problem p = Murty(4);
  GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue = 1;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1);  // given basis: residual start
  EXPECT_EQ(r.status, LEMKE_PIVOT_LIMIT);
  EXPECT_EQ(r.info.majorIterations, 1);
  EXPECT_NE(out.status().find("Minor iteration limit (1) exceeded.\n"), std::string::npos);
}

// A timer service whose clock always reads 10 seconds.
void *FakeCreate(void *) { return reinterpret_cast<void *>(1); }
void FakeDestroy(void *, void *) {}
void FakeStart(void *, void *) {}
double FakeQuery(void *, void *) { return 10.0; }

TEST_F(LemkeTest, TimeLimitStatusAndMessage) {
  Timer_Interface fake = {nullptr, FakeCreate, FakeDestroy, FakeStart, FakeQuery};
  Timer_SetInterface(&fake);
  void *jobTimer = Timer_Create();
  GeneralOptions[OPT_TIME_LIMIT].doubleValue = 5.0;
  Problem p = MurtyExponential(3);
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 0, 0, 0, jobTimer);
  EXPECT_EQ(r.status, LEMKE_TIME_LIMIT);
  EXPECT_EQ(r.info.majorIterations, 1);
  EXPECT_NE(out.status().find("  ** WARNING **\nJob time limit (5) exceeded.\n"), std::string::npos);
  EXPECT_EQ(r.info.seconds, 10.0);

  // Without a job timer there is no time limit.
  Result free = RunLemke(p, 0, 0, 0, nullptr);
  EXPECT_EQ(free.status, LEMKE_SOLVED);
  Timer_Destroy(jobTimer);
  Timer_Default();
}

TEST_F(LemkeTest, MurtyProblems) {
  // Pivot counts, recorded: with q = -1 every w reaches its bound at the
  // same level of t, the first position wins the tie, w_1 leaves, z_1
  // enters and t leaves: 2 pivots whatever n.  With Murty's exponential
  // right-hand side Lemke's method visits 2^n bases (the entry of t counted).
  struct Case {
    int n;
    bool exponential;
    int pivots;
  } cases[] = {{8, false, 2}, {12, false, 2}, {8, true, 256}, {12, true, 4096}};
  LemkeOptions[OPT_LEMKE_SIZE_FACTOR].intValue = 1000;
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = 100000;
  for (const Case &c : cases) {
    for (int rule = 0; rule < 4; ++rule) {
      SCOPED_TRACE("n " + std::to_string(c.n) + (c.exponential ? " exponential" : " q = -1") + " rule " +
                   std::to_string(rule));
      LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = rule;
      Problem p = c.exponential ? MurtyExponential(c.n) : Murty(c.n);
      Result r = RunLemke(p, 0, 0);
      ASSERT_EQ(r.status, LEMKE_SOLVED);
      EXPECT_EQ(r.info.majorIterations, c.pivots);
      const double z1 = c.exponential ? std::ldexp(1.0, c.n) : 1.0;
      EXPECT_NEAR(r.z[0], z1, 1e-9 * z1);
      for (int i = 1; i < c.n; ++i) EXPECT_EQ(r.z[i], 0.0);
      EXPECT_LT(MinMapResidual(p, r.z), 1e-9 * z1);
    }
  }
}

TEST_F(LemkeTest, MurtyProblemStopsAtTheDefaultSizeLimit) {
  // n * lemke_size_factor = 80 pivots are not enough for 256.
  Result r = RunLemke(MurtyExponential(8), 0, 0);
  EXPECT_EQ(r.status, LEMKE_PIVOT_LIMIT);
  EXPECT_EQ(r.info.majorIterations, 80);
}

// The cyclic P-matrix with q = -1 is degenerate at the start: every basic
// variable reaches its bound at once.  Its unique solution is (1/3, 1/3, 1/3)
// (F = M z - 1 = 0).
Problem Cyclic() { return Dense(3, {1, 2, 0, 0, 1, 2, 2, 0, 1}, {-1, -1, -1}, {0, 0, 0}, {kInf, kInf, kInf}); }

TEST_F(LemkeTest, PlainRatioTestCyclesOnADegenerateProblem) {
  // Covering-vector run: the textbook rule (no relaxation, first of ties)
  // goes round a cycle of six bases with t fixed at 1 until the pivot limit
  // n * lemke_size_factor = 30 (cycle detection is off in covering runs).
  Problem p = Cyclic();
  LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = LEMKE_PIVOT_TEXTBOOK;
  Result textbook = RunLemke(p, 0, 0);
  EXPECT_EQ(textbook.status, LEMKE_PIVOT_LIMIT);
  EXPECT_EQ(textbook.info.majorIterations, 30);

  // The anti-cycling rules leave the cycle and solve it in 4 pivots.
  for (int rule : {LEMKE_PIVOT_DEVEX, LEMKE_PIVOT_EXPAND, LEMKE_PIVOT_ADAPTIVE}) {
    SCOPED_TRACE(rule);
    LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = rule;
    Result r = RunLemke(p, 0, 0);
    ASSERT_EQ(r.status, LEMKE_SOLVED);
    EXPECT_EQ(r.info.majorIterations, 4);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.z[i], 1.0 / 3.0, 1e-12);
  }
}

TEST_F(LemkeTest, CycleIsDetectedInAResidualRun) {
  // Given basis with every w basic: residual start with t = 1.  The textbook
  // rule enters the same six-basis cycle; t never decreases, and the fifth
  // entry of z_2 (pivots 3, 9, 15, 21, 27) exceeds lemke_cycle_limit = 4.
  Problem p = Cyclic();
  p.basis = {3, 3, 3};
  LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = LEMKE_PIVOT_TEXTBOOK;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1);
  EXPECT_EQ(r.status, LEMKE_CYCLE);
  EXPECT_EQ(r.info.majorIterations, 27);
  EXPECT_NE(out.status().find("  ** WARNING **\nCycle: Detected.\n"), std::string::npos);

  // A larger cycle limit lets it run into the minor iteration limit.
  LemkeOptions[OPT_LEMKE_CYCLE_LIMIT].intValue = 1000;
  GeneralOptions[OPT_MINOR_ITERATION_LIMIT].intValue = 50;
  Result limited = RunLemke(p, 1, 1);
  EXPECT_EQ(limited.status, LEMKE_PIVOT_LIMIT);
  EXPECT_EQ(limited.info.majorIterations, 50);

  LemkeOptions[OPT_LEMKE_CYCLE_LIMIT].intValue = 4;
  for (int rule : {LEMKE_PIVOT_DEVEX, LEMKE_PIVOT_EXPAND, LEMKE_PIVOT_ADAPTIVE}) {
    SCOPED_TRACE(rule);
    LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = rule;
    Result solved = RunLemke(p, 1, 1);
    ASSERT_EQ(solved.status, LEMKE_SOLVED);
    EXPECT_LT(MinMapResidual(p, solved.z), 1e-8);
  }
}

TEST_F(LemkeTest, StateReferencesAndCapacities) {
  Lemke_State *s = Lemke_Create(10, 30);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Lemke_Create(5, 50), s);
  EXPECT_EQ(s->maxN, 10);
  EXPECT_EQ(s->maxNnz, 50);
  EXPECT_EQ(s->rowCapacity, 10);
  EXPECT_EQ(s->colCapacity, 41);
  EXPECT_EQ(s->nnzCapacity, 90);
  EXPECT_EQ(s->references, 2);
  Lemke_Size(20, 10);
  EXPECT_EQ(s->maxN, 20);
  EXPECT_EQ(s->colCapacity, 81);
  EXPECT_EQ(s->references, 2);
  Lemke_Destroy();
  EXPECT_EQ(Lemke_GetState(), s);
  Lemke_Destroy();
  EXPECT_EQ(Lemke_GetState(), nullptr);
}

TEST_F(LemkeTest, RunsReleaseEverythingTheyAllocate) {
  tolmir_test::CountingMemory memory;
  {
    Result r = RunLemke(Murty(5), 0, 0);
    EXPECT_EQ(r.status, LEMKE_SOLVED);
    Result g = RunLemke(SolutionTable()[2].problem, 1, 1);
    EXPECT_EQ(g.status, LEMKE_SOLVED);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.mismatches(), 0);
}

TEST_F(LemkeTest, StateSurvivesBetweenRunsWhileReferenced) {
  Lemke_Create(4, 4);
  Result a = RunLemke(Murty(3), 0, 0);
  ASSERT_NE(Lemke_GetState(), nullptr);
  EXPECT_EQ(Lemke_GetState()->references, 1);
  Result b = RunLemke(MurtyExponential(6), 0, 0);
  EXPECT_EQ(Lemke_GetState()->maxN, 6);
  EXPECT_EQ(a.status, LEMKE_SOLVED);
  EXPECT_EQ(b.status, LEMKE_PIVOT_LIMIT);  // 60 < 64 pivots
  Lemke_Destroy();
}

TEST_F(LemkeTest, BestPointIsReturnedWhenTRisesAgain) {
  // On the ray problem t rises in the last pivot; the best point (t = 1, z at
  // its bound) is returned with z basic.
  Problem p = Dense(1, {-1}, {-1}, {0}, {kInf});
  Result best = RunLemke(p, 0, 0);
  EXPECT_EQ(best.z, std::vector<double>{0.0});
  EXPECT_EQ(best.statuses, std::vector<int>{1});

  // Without it the point of the last pivot (z moved by the ray step 0.5).
  LemkeOptions[OPT_LEMKE_RETURN_BEST_POINT].boolValue = 0;
  Result last = RunLemke(p, 0, 0);
  EXPECT_EQ(last.status, LEMKE_RAY);
  EXPECT_EQ(last.z, std::vector<double>{0.5});
}

TEST_F(LemkeTest, PivotLimitWhileTIsBasicNamesTheLastLeavingColumn) {
  // Murty(2) after one pivot: t is basic where w_1 was; w_1 left, so variable
  // 1 is reported at its lower bound.
  LemkeOptions[OPT_LEMKE_MAXIMUM_ITERATION_LIMIT].intValue = 1;
  Result r = RunLemke(Murty(2), 0, 0);
  EXPECT_EQ(r.status, LEMKE_PIVOT_LIMIT);
  EXPECT_EQ(r.statuses[0], 3);
}

TEST_F(LemkeTest, InvalidPivotRuleIsAnError) {
  LemkeOptions[OPT_LEMKE_PIVOT_TYPE].intValue = 7;
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        RunLemke(Murty(2), 0, 0);
      },
      ::testing::ExitedWithCode(255), "Lemke: Solve: Invalid pivot rule selected.");
}

}  // namespace
}  // namespace lemke_test
