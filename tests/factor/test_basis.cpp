// The basis layer: dispatch through the installed record, timing, missing
// slots, banner lines, and handles that keep the method that created them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tolmir_basis.h"
#include "tolmir_output.h"
#include "tolmir_timer.h"
#include "factor/basis.h"
#include "factor/basis_blu_lusol.h"
#include "factor/basis_dense.h"
#include "factor/basis_lusol.h"
#include "factor/basis_umfpack.h"
#include "support/capture_output.h"

namespace {

// A method that records every call and returns chosen statuses.
struct Recorder {
  // One entry per call, in call order. A question mark in an entry means the slot was handed
  // something other than the address of objectTag.
  std::vector<std::string> calls;
  // What the slots return. Tests set these to check that the wrappers hand the values back
  // unchanged.
  int factorStatus = 0, replaceStatus = 2, solveResult = 0, singular = 0;
};
// The slots are plain functions without captures, so they reach the running test's recorder
// through this global. It is null outside the BasisLayer fixture, so the slots that record must
// not be called there.
Recorder *recorder = nullptr;
int objectTag = 0;  // the address of this is the "method object"

void *RecCreate(int m, int n, int nnz) {
  recorder->calls.push_back("create " + std::to_string(m) + " " + std::to_string(n) + " " +
                            std::to_string(nnz));
  return &objectTag;
}
void RecDestroy(void *o) { recorder->calls.push_back(o == &objectTag ? "destroy" : "destroy?"); }
void RecSize(void *o, int m, int n, int nnz) {
  recorder->calls.push_back(std::string(o == &objectTag ? "" : "?") + "size " +
                            std::to_string(m) + " " + std::to_string(n) + " " +
                            std::to_string(nnz));
}
// The matrix and basis arguments are never touched, which is why the tests can pass null for them.
int RecFactor(void *o, SparseMatrix *, IDenseVector *) {
  recorder->calls.push_back(o == &objectTag ? "factor" : "factor?");
  return recorder->factorStatus;
}
int RecReplace(void *o, SparseMatrix *, IDenseVector *, int position) {
  recorder->calls.push_back(std::string(o == &objectTag ? "" : "?") + "replace " +
                            std::to_string(position));
  return recorder->replaceStatus;
}
int RecSolve(void *o, DenseVector *, DenseVector *) {
  recorder->calls.push_back(o == &objectTag ? "solve" : "solve?");
  return recorder->solveResult;
}
int RecNumSingular(void *o) {
  recorder->calls.push_back(o == &objectTag ? "num_singular" : "num_singular?");
  return recorder->singular;
}
// Row and position get different values, so swapped outputs would show: k = 3 gives row 30 and
// position 3.
void RecGetSingular(void *o, int k, int *row, int *position) {
  recorder->calls.push_back("get_singular " + std::to_string(k));
  *row = 10 * k;
  *position = k;
}
int RecBanner(int line, char *buffer, int capacity) {
  std::snprintf(buffer, capacity, "method banner line %d", line);
  return line <= 2 ? 1 : 0;
}

// Slots are filled by position, in the order create, destroy, size, factor, replace, solve,
// solveT, num_singular, get_singular, banner_line. Only solveT is left empty here.
Basis_Interface recordingMethod = {RecCreate,  RecDestroy,     RecSize,        RecFactor,
                                   RecReplace, RecSolve,       nullptr,        RecNumSingular,
                                   RecGetSingular, RecBanner};
// A second method whose slots must never see the first one's object.
Basis_Interface otherMethod = {RecCreate, RecDestroy, RecSize, RecFactor, RecReplace,
                               RecSolve,  nullptr,    nullptr, nullptr,   nullptr};

// A timer whose every query reports a quarter second.
int timerQueries = 0;
int timerStarts = 0;
int timerObject = 0;
// Every timer shares this one static object, so destroying a timer has nothing to free.
void *FakeTimerCreate(void *) { return &timerObject; }
void FakeTimerDestroy(void *, void *) {}
void FakeTimerStart(void *, void *) { ++timerStarts; }
// A fixed 0.25 makes accumulated seconds a count of timed calls, and as it is exact in binary the
// sums carry no rounding error.
double FakeTimerQuery(void *, void *) {
  ++timerQueries;
  return 0.25;
}
Timer_Interface fakeTimer = {nullptr, FakeTimerCreate, FakeTimerDestroy, FakeTimerStart,
                             FakeTimerQuery};

// Installs the recording method with a fresh recorder for each test, since GoogleTest builds a new
// fixture object every time.
class BasisLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = &rec_;
    Basis_SetInterface(&recordingMethod);
  }
  // The timer and the installed method are global state, so both are put back for later tests. The
  // recorder pointer is cleared because rec_ dies with the fixture.
  void TearDown() override {
    Timer_Default();
    Basis_Dense();
    recorder = nullptr;
  }
  Recorder rec_;
};

TEST_F(BasisLayer, WrappersCallTheSlotsWithTheObjectFirstAndPassResultsThrough) {
  // Four different values, so a wrapper returning another slot's result would be caught.
  rec_.factorStatus = 3;
  rec_.replaceStatus = 7;  // passed through unchanged, no checks added
  rec_.solveResult = 5;
  rec_.singular = 4;
  Basis *handle = Basis_Create(3, 4, 9);
  EXPECT_EQ(handle->object, &objectTag);
  Basis_Size(handle, 5, 6, 20);
  EXPECT_EQ(Basis_Factor(handle, nullptr, nullptr), 3);
  EXPECT_EQ(Basis_Replace(handle, nullptr, nullptr, 2), 7);
  EXPECT_EQ(Basis_Solve(handle, nullptr, nullptr), 5);
  EXPECT_EQ(Basis_NumSingular(handle), 4);
  int row = 0, position = 0;
  Basis_GetSingular(handle, 3, &row, &position);
  EXPECT_EQ(row, 30);
  EXPECT_EQ(position, 3);
  Basis_Destroy(handle);
  std::vector<std::string> expected = {"create 3 4 9", "size 5 6 20",  "factor",
                                       "replace 2",    "solve",        "num_singular",
                                       "get_singular 3", "destroy"};
  // Comparing the whole list also proves that no wrapper calls a slot twice or calls an additional
  // one.
  EXPECT_EQ(rec_.calls, expected);
}

TEST_F(BasisLayer, SecondsStartWithCreateAndGrowWithEveryTimedCall) {
  Timer_SetInterface(&fakeTimer);
  // Zeroed after the fake timer is installed, so the counts belong to this test alone.
  timerQueries = timerStarts = 0;
  Basis *handle = Basis_Create(2, 2, 2);
  EXPECT_DOUBLE_EQ(handle->seconds, 0.25);
  Basis_Size(handle, 2, 2, 2);
  Basis_Factor(handle, nullptr, nullptr);
  Basis_Replace(handle, nullptr, nullptr, 1);
  Basis_Solve(handle, nullptr, nullptr);
  Basis_NumSingular(handle);
  int row, position;
  Basis_GetSingular(handle, 1, &row, &position);
  // Seven timed calls: create, size, factor, replace, solve, num_singular and get_singular, so 7 *
  // 0.25 = 1.75 seconds.
  EXPECT_DOUBLE_EQ(handle->seconds, 0.25 * 7);
  char line[80];
  Basis_BannerLine(1, line, 80);  // not timed
  Basis_Destroy(handle);          // not timed
  // One start and one query per timed call. The banner and destroy calls come before this check,
  // so timing either would raise the counts to 8 or more.
  EXPECT_EQ(timerQueries, 7);
  EXPECT_EQ(timerStarts, 7);
}

TEST_F(BasisLayer, HandleKeepsTheMethodThatCreatedIt) {
  Basis *handle = Basis_Create(2, 2, 2);
  EXPECT_TRUE(Basis_MethodIsCurrent(handle));
  Basis_SetInterface(&otherMethod);
  EXPECT_FALSE(Basis_MethodIsCurrent(handle));
  // The old handle still reaches its own method's slots, including one the
  // newly installed method lacks.
  rec_.singular = 1;
  // otherMethod has no num_singular slot, so dispatching through the installed record instead of
  // the handle's own would end the process here.
  EXPECT_EQ(Basis_NumSingular(handle), 1);
  Basis_Destroy(handle);
  EXPECT_EQ(rec_.calls.back(), "destroy");
  // A handle made now belongs to the new method.
  Basis *other = Basis_Create(1, 1, 1);
  // Both methods share the same create and destroy functions, so the recorded calls cannot tell
  // them apart; the record pointer can.
  EXPECT_EQ(other->method, &otherMethod);
  Basis_Destroy(other);
}

TEST_F(BasisLayer, BannerLinesOfBuiltInMethodsAreEmpty) {
  for (void (*install)(void) : {Basis_Dense, Basis_LUSOL}) {
    install();
    for (int i = 1; i <= 6; ++i) {
      char line[80];
      // Filled beforehand so that an empty result proves the wrapper wrote to the buffer.
      std::strcpy(line, "junk");
      EXPECT_EQ(Basis_BannerLine(i, line, 80), 0);
      EXPECT_STREQ(line, "");
    }
  }
  // The loop above left LUSOL installed, so the recording method goes back in to check that a
  // filled banner slot is used.
  Basis_SetInterface(&recordingMethod);
  char line[80];
  EXPECT_EQ(Basis_BannerLine(2, line, 80), 1);
  EXPECT_STREQ(line, "method banner line 2");
}

// Each built-in record fills exactly its slots, and its installer installs
// it (installing creates nothing, so the library-backed methods load no
// library here).
TEST_F(BasisLayer, BuiltInRecordsFillTheirSlots) {
  struct Case {
    const char *name;
    Basis_Interface *record;
    void (*install)(void);
    // Read left to right in slot order: "1111110110" has zeros at 7 and 10, so solveT and
    // banner_line are empty.
    const char *filled;  // slots 1..10: 1 filled, 0 empty
  };
  const Case cases[] = {{"dense", Dense_Interface(), Basis_Dense, "1111111110"},
                        {"lusol", LUSOL_Interface(), Basis_LUSOL, "1111111110"},
                        {"blu_lusol", BLU_LUSOL_Interface(), Basis_BLU_LUSOL, "1111110110"},
                        {"umfpack", UMFPACK_Interface(), Basis_UMFPACK, "1111110110"}};
  for (const Case &c : cases) {
    const Basis_Interface *r = c.record;
    const bool slots[10] = {r->create != nullptr,       r->destroy != nullptr,
                            r->size != nullptr,         r->factor != nullptr,
                            r->replace != nullptr,      r->solve != nullptr,
                            r->solveT != nullptr,       r->num_singular != nullptr,
                            r->get_singular != nullptr, r->banner_line != nullptr};
    std::string filled;
    for (bool slot : slots) filled += slot ? '1' : '0';
    EXPECT_EQ(filled, c.filled) << c.name;
    c.install();
    // Compares addresses, so the installer must install the very record its getter returns, not a
    // copy.
    EXPECT_EQ(Basis_GetInterface(), c.record) << c.name;
  }
}

// ---- Misuse: each ends the process through Error --------------------------

// Error prints on the status stream; route it to stderr in the child.
void ToStderr() { Output_SetStatus(stderr); }

// Matched as a regular expression, hence the escaped asterisks here and the escaped full stops in
// the messages appended to it.
const char *const kErrorHead = "  \\*\\* SOLVER ERROR \\*\\*\n";

TEST(BasisLayerDeathTest, NoMethodInstalledAtStart) {
  // A fresh process (the threadsafe style runs the child anew): nothing has
  // installed a method yet.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The fast style would fork this process with its current state, in which an earlier test may
  // have installed a method; the fixture's TearDown, for one, installs the dense one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ToStderr();
        Basis_Create(2, 2, 2);
      },
      ::testing::ExitedWithCode(255), std::string(kErrorHead) + "No basis create routine\\.\n");
  // The flag is global, so the saved style is restored for the death tests that follow.
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(BasisLayerDeathTest, NullRecordIsRejected) {
  EXPECT_EXIT(
      {
        ToStderr();
        Basis_SetInterface(nullptr);
      },
      ::testing::ExitedWithCode(255), std::string(kErrorHead) + "null argument");
}

// A record with create and destroy only: every other wrapper names its slot.
void *BareCreate(int, int, int) { return &objectTag; }
void BareDestroy(void *) {}
// Create and destroy are filled so that a handle can be made, and the error must then come from
// the wrapper under test.
Basis_Interface bareMethod = {BareCreate, BareDestroy, nullptr, nullptr, nullptr,
                              nullptr,    nullptr,     nullptr, nullptr, nullptr};
Basis_Interface emptyMethod = {nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr};

TEST(BasisLayerDeathTest, EmptySlotsNameTheirRoutine) {
  struct Case {
    // Forms the expected message: "size" must give "No basis size routine."
    const char *slot;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*call)(Basis *);
  };
  const Case cases[] = {
      {"size", [](Basis *h) { Basis_Size(h, 1, 1, 1); }},
      {"factor", [](Basis *h) { Basis_Factor(h, nullptr, nullptr); }},
      {"replace", [](Basis *h) { Basis_Replace(h, nullptr, nullptr, 1); }},
      {"solve", [](Basis *h) { Basis_Solve(h, nullptr, nullptr); }},
      {"num_singular", [](Basis *h) { Basis_NumSingular(h); }},
      {"get_singular",
       [](Basis *h) {
         int r, p;
         Basis_GetSingular(h, 1, &r, &p);
       }},
  };
  // The method is installed inside the child process, so the parent's installed method stays as it
  // was from one case to the next.
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          ToStderr();
          Basis_SetInterface(&bareMethod);
          Basis *handle = Basis_Create(1, 1, 1);
          c.call(handle);
        },
        ::testing::ExitedWithCode(255),
        std::string(kErrorHead) + "No basis " + c.slot + " routine\\.\n")
        << c.slot;
  }
}

TEST(BasisLayerDeathTest, EmptyCreateAndDestroySlots) {
  EXPECT_EXIT(
      {
        ToStderr();
        Basis_SetInterface(&emptyMethod);
        Basis_Create(1, 1, 1);
      },
      ::testing::ExitedWithCode(255), std::string(kErrorHead) + "No basis create routine\\.\n");
  // The handle refers to the record itself rather than a copy of its slots, so clearing destroy
  // after creation is seen by Basis_Destroy. The change happens in the child, which leaves
  // bareMethod intact in the parent.
  EXPECT_EXIT(
      {
        ToStderr();
        Basis_SetInterface(&bareMethod);
        Basis *handle = Basis_Create(1, 1, 1);
        bareMethod.destroy = nullptr;  // the record changed after creation
        Basis_Destroy(handle);
      },
      ::testing::ExitedWithCode(255), std::string(kErrorHead) + "No basis destroy routine\\.\n");
}

TEST_F(BasisLayer, EmptyBannerSlotWritesEmptyString) {
  // No handle is made: the banner goes through the installed record, so even a method without a
  // create slot can be asked. Unlike the other wrappers, an empty slot here is not an error.
  Basis_SetInterface(&emptyMethod);
  char line[8] = "junk";
  EXPECT_EQ(Basis_BannerLine(1, line, 8), 0);
  EXPECT_STREQ(line, "");
}

}  // namespace
