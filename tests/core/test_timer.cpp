// Timer service: the built-in millisecond timer and replacement records.
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "tolmir_timer.h"

using tolmir_test::CountingMemory;
using tolmir_test::ExactRegex;

namespace {

// Tests the timer service with real sleeps against the built-in timer and with a fake clock whose
// slots count their calls. The fake time moves only when a test assigns it, so its elapsed times
// are exact, while the tests that sleep rely on lower bounds and ordering. The test that installs
// the fake record calls Timer_Default before it ends, because the record and its clock live on
// that test's stack and the timer service is shared by the whole program.
void SleepMilliseconds(long ms) {
  struct timespec request = {ms / 1000, (ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left into its second argument, so passing request
  // twice makes the next turn sleep just the remainder.
  while (nanosleep(&request, &request) != 0) {
  }
}

// A replacement clock driven by the test.
struct FakeClock {
  int creates = 0, destroys = 0, starts = 0, queries = 0;
  double now = 0.0;
  double started = 0.0;
  // Only the address matters: it serves as the timer handle, so FakeCreate allocates nothing and
  // FakeDestroy has nothing to free.
  int handle = 0;
};

void *FakeCreate(void *data) {
  FakeClock *c = static_cast<FakeClock *>(data);
  ++c->creates;
  return &c->handle;
}
void FakeDestroy(void *data, void *) { ++static_cast<FakeClock *>(data)->destroys; }
void FakeStart(void *data, void *) {
  FakeClock *c = static_cast<FakeClock *>(data);
  ++c->starts;
  c->started = c->now;
}
double FakeQuery(void *data, void *) {
  FakeClock *c = static_cast<FakeClock *>(data);
  ++c->queries;
  return c->now - c->started;
}

}  // namespace

TEST(Timer, BuiltInTimerUsesAnEightByteBlockOfTheMemoryService) {
  CountingMemory memory;
  void *timer = Timer_Create();
  EXPECT_EQ(memory.allocations(), 1);
  EXPECT_EQ(memory.lastSize(), 8u);
  Timer_Start(timer);
  Timer_Destroy(timer);
  EXPECT_EQ(memory.blocksLive(), 0);
}

TEST(Timer, QueriesAreNonDecreasingAndMeasureElapsedTime) {
  void *timer = Timer_Create();
  Timer_Start(timer);
  double first = Timer_Query(timer);
  SleepMilliseconds(30);
  double second = Timer_Query(timer);
  double third = Timer_Query(timer);
  EXPECT_GE(first, 0.0);
  EXPECT_GE(second, first);
  EXPECT_GE(third, second);
  // At least the 30 ms slept, to the tick's whole-millisecond resolution.
  EXPECT_GE(second, 0.029);
  Timer_Destroy(timer);
}

TEST(Timer, RestartCountsFromTheRestart) {
  void *timer = Timer_Create();
  Timer_Start(timer);
  SleepMilliseconds(60);
  double before = Timer_Query(timer);
  Timer_Start(timer);
  double after = Timer_Query(timer);
  // 60 ms less one tick of 1 ms, in seconds.
  EXPECT_GE(before, 0.059);
  EXPECT_LT(after, before);
  Timer_Destroy(timer);
}

TEST(Timer, ReplacementRecordIsUsedForEveryOperation) {
  FakeClock clock;
  Timer_Interface record = {&clock, FakeCreate, FakeDestroy, FakeStart, FakeQuery};
  CountingMemory memory;
  Timer_SetInterface(&record);
  void *timer = Timer_Create();
  EXPECT_EQ(timer, &clock.handle);
  clock.now = 5.0;
  Timer_Start(timer);
  clock.now = 7.25;
  // FakeStart stored 5.0, so the query gives 7.25 - 5.0 = 2.25.
  EXPECT_DOUBLE_EQ(Timer_Query(timer), 2.25);
  Timer_Destroy(timer);
  EXPECT_EQ(clock.creates, 1);
  EXPECT_EQ(clock.starts, 1);
  EXPECT_EQ(clock.queries, 1);
  EXPECT_EQ(clock.destroys, 1);
  EXPECT_EQ(memory.allocations(), 0);  // the built-in timer was not used
  // Puts the built-in timer back: the next create allocates from the memory service and
  // clock.creates stays at 1.
  Timer_Interface *builtIn = Timer_Default();
  ASSERT_NE(builtIn, nullptr);
  void *real = Timer_Create();
  EXPECT_EQ(memory.allocations(), 1);
  Timer_Destroy(real);
  EXPECT_EQ(clock.creates, 1);
}

TEST(Timer, SetInterfaceRejectsIncompleteRecords) {
  const std::string message = "  ** FATAL ERROR **\nTimer(281): SetInterface: null element\n";
  // EXPECT_EXIT runs the call in a child process, so the exit ends only the child and the loop
  // below can go on.
  EXPECT_EXIT(Timer_SetInterface(nullptr), ::testing::ExitedWithCode(255), ExactRegex(message));
  for (int missing = 0; missing < 4; ++missing) {
    Timer_Interface record = {nullptr, FakeCreate, FakeDestroy, FakeStart, FakeQuery};
    switch (missing) {
      case 0: record.create = nullptr; break;
      case 1: record.destroy = nullptr; break;
      case 2: record.start = nullptr; break;
      default: record.query = nullptr; break;
    }
    EXPECT_EXIT(Timer_SetInterface(&record), ::testing::ExitedWithCode(255), ExactRegex(message))
        << "member " << missing;
  }
}
