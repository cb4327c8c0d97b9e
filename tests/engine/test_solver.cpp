// The solver state's entry points: version, create, reference, size,
// destroy, and the problem class with its option side effects.
#include <gtest/gtest.h>

#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>

#include <cmath>
#include <set>

#include "core/lcp.h"
#include "core/workspace.h"
#include "engine/lemke.h"
#include "engine/linear_model.h"
#include "engine/nms_state.h"
#include "engine/solve_fixture.h"
#include "engine/solver.h"
#include "engine/solver_options.h"
#include "support/counting_memory.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"

namespace solve_test {
namespace {

using SolverStateTest = SolveTest;

TEST_F(SolverStateTest, VersionIsTheSameStaticText) {
  const char *v = Tolmir_Version();
  EXPECT_STREQ(v, "Tolmir 5.0.05");
  EXPECT_EQ(v, Tolmir_Version());
}

TEST_F(SolverStateTest, CreateRaisesSizesToOne) {
  Tolmir_Create(0, -5);
  SolverState *s = SolverState_Global;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maxN, 1);
  EXPECT_EQ(s->maxNnz, 1);
  EXPECT_EQ(s->n, 0);
  EXPECT_EQ(s->nnz, 0);
  EXPECT_EQ(s->refcount, 1);
  // The records it holds exist with it.
  EXPECT_NE(Workspace_Pool, nullptr);
  EXPECT_NE(Lemke_GetState(), nullptr);
  EXPECT_NE(NMS_Global, nullptr);
  EXPECT_NE(s->model, nullptr);
  EXPECT_NE(LMCP_GetInterfaceRecord()->data, nullptr);
  Tolmir_Destroy();
  EXPECT_EQ(SolverState_Global, nullptr);
  EXPECT_EQ(Workspace_Pool, nullptr);
  EXPECT_EQ(Lemke_GetState(), nullptr);
  EXPECT_EQ(NMS_Global, nullptr);
  EXPECT_EQ(LMCP_GetInterfaceRecord()->data, nullptr);
}

TEST_F(SolverStateTest, SecondCreateGrowsAndAddsAReference) {
  Tolmir_Create(10, 100);
  Tolmir_Create(5, 500);
  SolverState *s = SolverState_Global;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maxN, 10);
  EXPECT_EQ(s->maxNnz, 500);
  EXPECT_EQ(s->refcount, 2);
  // Every triple has the capacity n; the history the residual_size.
  for (DenseVector *v : {s->x0, s->z0, s->x, s->z, s->bestX, s->bestZ, s->previous}) EXPECT_GE(v->capacity, 10);
  for (IDenseVector *v : {s->b0, s->b, s->bestB}) EXPECT_GE(v->capacity, 10);
  EXPECT_GE(s->history->capacity, SolverOptions[OPT_RESIDUAL_SIZE].intValue);
  EXPECT_GE(Workspace_Pool->nnz, 500);
  EXPECT_GE(NMS_Global->maxN, 10);
  Tolmir_Destroy();
  EXPECT_EQ(SolverState_Global, s);
  EXPECT_EQ(s->refcount, 1);
  Tolmir_Destroy();
  EXPECT_EQ(SolverState_Global, nullptr);
}

TEST_F(SolverStateTest, ReferenceWithoutAStateCreatesNothing) {
  EXPECT_EQ(Tolmir_Reference(), nullptr);
  EXPECT_EQ(SolverState_Global, nullptr);
  Tolmir_Destroy();  // nothing to drop
  Tolmir_Size(10, 10);
  EXPECT_EQ(SolverState_Global, nullptr);
}

TEST_F(SolverStateTest, ReferenceAndSize) {
  Tolmir_Create(2, 2);
  SolverState *s = Tolmir_Reference();
  ASSERT_EQ(s, SolverState_Global);
  EXPECT_EQ(s->refcount, 2);
  Tolmir_Size(20, 3);
  EXPECT_EQ(s->refcount, 2);
  EXPECT_EQ(s->maxN, 20);
  EXPECT_EQ(s->maxNnz, 3);
  EXPECT_GE(s->x->capacity, 20);
  EXPECT_GE(Lemke_GetState()->maxN, 20);
  Tolmir_Size(1, 1);  // capacities never shrink
  EXPECT_EQ(s->maxN, 20);
  EXPECT_EQ(s->maxNnz, 3);
  Tolmir_Destroy();
  Tolmir_Destroy();
  EXPECT_EQ(SolverState_Global, nullptr);
}

TEST_F(SolverStateTest, HistoryFollowsResidualSizeAtGrowth) {
  Set("residual_size 5");
  Tolmir_Create(1, 1);
  EXPECT_GE(SolverState_Global->history->capacity, 5);
  Set("residual_size 300");
  Tolmir_Size(1, 1);
  EXPECT_GE(SolverState_Global->history->capacity, 300);
  Set("residual_size 0");  // used as 1
  Tolmir_Size(1, 1);
  Tolmir_Destroy();
}

TEST_F(SolverStateTest, DestroyReleasesEveryAllocation) {
  tolmir_test::CountingMemory memory;
  Tolmir_Create(7, 30);
  Tolmir_Create(12, 3);
  EXPECT_GT(memory.blocksLive(), 0);
  Tolmir_Destroy();
  Tolmir_Destroy();
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.mismatches(), 0);
}

TEST_F(SolverStateTest, ProblemClassesAndTheirSideEffects) {
  Problem p = Affine(1, {1}, {0}, {0}, {kInf}, {0});
  MCP *m = CreateMCP(p);
  for (int c = 0; c <= 5; ++c) {
    Tolmir_SetProblemClass(m, c);
    EXPECT_EQ(m->problemClass, c);
    EXPECT_EQ(SolverOptions[OPT_CRASH_METHOD].intValue, CRASH_METHOD_PNEWTON);
    EXPECT_EQ(SolverOptions[OPT_CRASH_PERTURB].boolValue, 1);
  }
  Set("crash_perturb no");
  Tolmir_SetProblemClass(m, 6);
  EXPECT_EQ(m->problemClass, 6);
  EXPECT_EQ(SolverOptions[OPT_CRASH_METHOD].intValue, CRASH_METHOD_NONE);
  EXPECT_EQ(SolverOptions[OPT_CRASH_PERTURB].boolValue, 1);
  Tolmir_SetProblemClass(nullptr, 99);  // nothing happens
  EXPECT_EQ(SolverState_Global, nullptr);
  MCP_Destroy(m);
}

// A host allocator that, like the MEX hosts, takes back every block of a
// call itself once the call is over, whether the library freed it or not.
struct ReclaimingHost {
  std::set<void *> blocks;
  Memory_Interface record{this, Allocate, Allocate, Free, Free};
  static void *Allocate(void *data, unsigned int size) {
    void *p = malloc(size);
    static_cast<ReclaimingHost *>(data)->blocks.insert(p);
    return p;
  }
  static void Free(void *data, void *p) {
    static_cast<ReclaimingHost *>(data)->blocks.erase(p);
    free(p);
  }
  void ReclaimAll() {
    for (void *p : blocks) free(p);
    blocks.clear();
  }
};

// The error service of such a host: back to the caller by a long jump.
jmp_buf abandonJump;
void JumpOut(void *, const char *) { longjmp(abandonJump, 1); }

TEST_F(SolverStateTest, AbandonAfterAnErrorLeftTheSolveLetsTheNextSolveStartClean) {
  struct sigaction before;
  sigaction(SIGINT, nullptr, &before);
  ReclaimingHost host;
  Error_Interface jumpOut{nullptr, JumpOut, nullptr};
  Problem p = Affine(2, {2, 1, 1, 2}, {-1, -1}, {0, 0}, {kInf, kInf}, {0, 0});

  // A factorization library that cannot be loaded: Error in the middle of
  // the solve, once the solver state and the pool exist.
  Set("factorization_method blu_lusol");
  Set("factorization_library_name /nonexistent/liblusol_missing.so");
  Memory_SetInterface(&host.record);
  Error_SetInterface(&jumpOut);
  MCP *volatile m = CreateMCP(p);
  Information info{};
  info.outputMode = 7;
  volatile int jumped = 0;
  if (setjmp(abandonJump) == 0) {
    Tolmir_Solve(m, &info);
  } else {
    jumped = 1;
  }
  ASSERT_EQ(jumped, 1);
  EXPECT_NE(SolverState_Global, nullptr);
  EXPECT_NE(Workspace_Pool, nullptr);
  struct sigaction during;
  sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, before.sa_handler);  // Error disarmed the interrupt service

  double start[2] = {5, 5};
  Lemke_StartVector = start;
  Tolmir_Abandon();
  host.ReclaimAll();  // the host takes back the failed call's memory
  EXPECT_EQ(SolverState_Global, nullptr);
  EXPECT_EQ(Workspace_Pool, nullptr);
  EXPECT_EQ(Lemke_GetState(), nullptr);
  EXPECT_EQ(NMS_Global, nullptr);
  EXPECT_EQ(Lemke_StartVector, nullptr);
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  Tolmir_Abandon();  // nothing held: nothing happens

  // The next call: a clean solve whose every block is released by the library.
  Set("factorization_method lusol");
  m = CreateMCP(p);
  const int code = Tolmir_Solve(m, &info);
  EXPECT_EQ(code, TERMINATION_SOLVED);
  const double *x = MCP_GetX(m);
  EXPECT_NEAR(x[0], 1.0 / 3.0, 1e-10);
  EXPECT_NEAR(x[1], 1.0 / 3.0, 1e-10);
  MCP_Destroy(m);
  EXPECT_TRUE(host.blocks.empty());
  Memory_Default();
  host.ReclaimAll();
}

// A host that keeps the solver state (Tolmir_Create) and leaves its solves
// by a long jump out of the error callback, an allocation refused at every
// k of the solve: the next call takes back what each abandoned solve added,
// so the state keeps the host's one reference, a solve of the same problem
// record solves it, and after Tolmir_Destroy the library holds nothing.
TEST_F(SolverStateTest, AHostHeldStateKeepsItsOwnReferenceAcrossAbandonedSolves) {
  Problem p = Affine(2, {2, 1, 1, 2}, {-1, -1}, {0, 0}, {kInf, kInf}, {0, 0});
  Error_Interface jumpOut{nullptr, JumpOut, nullptr};
  long jumps = 0;
  {
    tolmir_test::CountingMemory memory;
    Error_SetInterface(&jumpOut);
    Tolmir_Create(2, 4);
    for (long k = 1;; ++k) {
      SCOPED_TRACE(k);
      MCP *volatile m = CreateMCP(p);
      Information info{};
      info.outputMode = 7;
      const long refusedBefore = memory.failures();
      memory.failAllocation(k);
      volatile bool jumped = false;
      if (setjmp(abandonJump) == 0) {
        Tolmir_Solve(m, &info);
      } else {
        jumped = true;
      }
      memory.failAllocation(0);
      const bool refused = memory.failures() > refusedBefore;
      ASSERT_EQ(jumped, refused);
      jumps += jumped ? 1 : 0;

      Information again{};
      again.outputMode = 7;
      ASSERT_EQ(Tolmir_Solve(m, &again), TERMINATION_SOLVED);
      EXPECT_NEAR(MCP_GetX(m)[0], 1.0 / 3.0, 1e-10);
      EXPECT_NEAR(MCP_GetX(m)[1], 1.0 / 3.0, 1e-10);
      ASSERT_NE(SolverState_Global, nullptr);
      EXPECT_EQ(SolverState_Global->refcount, 1);
      MCP_Destroy(m);
      if (!refused) break;
    }
    Tolmir_Destroy();
    EXPECT_EQ(SolverState_Global, nullptr);
    EXPECT_EQ(memory.blocksLive(), 0);
    EXPECT_EQ(memory.mismatches(), 0);
    Error_Default();
  }
  EXPECT_GE(jumps, 5);  // the solve allocates little once the state exists
}

using SolverStateDeathTest = SolveTest;

TEST_F(SolverStateDeathTest, InvalidProblemClassIsAnError) {
  for (int c : {7, -1}) {
    SCOPED_TRACE(c);
    EXPECT_EXIT(
        {
          RouteErrorsToStderr();
          Problem p = Affine(1, {1}, {0}, {0}, {kInf}, {0});
          MCP *m = CreateMCP(p);
          Tolmir_SetProblemClass(m, c);
        },
        ::testing::ExitedWithCode(255), "^Tolmir: SetProblemClass: Invalid problem class.\n$");
  }
}

}  // namespace
}  // namespace solve_test
