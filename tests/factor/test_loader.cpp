// Factorization library loader: return codes, log texts and bound
// procedures for a library that loads, a missing file, a library without
// the second procedure and a file that is not a library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "factor/loader.h"
#include "support/capture_output.h"

namespace {

using tolmir_test::CaptureOutput;

// Process-wide procedure variables of the test's own table.
SharedLibrary_Procedure firstProcedure = nullptr;
SharedLibrary_Procedure secondProcedure = nullptr;

const SharedLibrary_Entry kBothEntries[] = {
    {"loader_fixture_first", &firstProcedure},
    {"loader_fixture_second", &secondProcedure},
};

SharedLibrary MakeRecord(const char *fileName, int count) {
  SharedLibrary record = {nullptr, fileName, count, kBothEntries};
  return record;
}

int CallFirst(int x) {
  typedef int (*FirstType)(int);
  return reinterpret_cast<FirstType>(firstProcedure)(x);
}

TEST(SharedLibrary, LoadsAndBindsEveryProcedure) {
  CaptureOutput out;
  firstProcedure = nullptr;
  SharedLibrary record = MakeRecord(TOLMIR_LOADER_FIXTURE, 1);
  EXPECT_EQ(SharedLibrary_Load(&record), SHAREDLIBRARY_LOADED);
  EXPECT_NE(record.handle, nullptr);
  ASSERT_NE(firstProcedure, nullptr);
  EXPECT_EQ(CallFirst(1), 42);
  EXPECT_EQ(out.log(), "");
  SharedLibrary_Unload(&record);
  EXPECT_EQ(record.handle, nullptr);
  SharedLibrary_Unload(&record);  // a second unload does nothing
  SharedLibrary_Unload(nullptr);
}

TEST(SharedLibrary, MissingFileIsReportedAsNotFound) {
  CaptureOutput out;
  const char *name = TOLMIR_BINARY_DIR "/no/such/dir/libnothing.so";
  SharedLibrary record = MakeRecord(name, 2);
  EXPECT_EQ(SharedLibrary_Load(&record), SHAREDLIBRARY_NOT_LOADED);
  EXPECT_EQ(record.handle, nullptr);
  EXPECT_EQ(out.log(), std::string("\nERROR: Shared library ") + name + " could not be found.\n");
  EXPECT_EQ(out.status(), "");
}

TEST(SharedLibrary, MissingBareNameIsReportedAsNotFound) {
  CaptureOutput out;
  SharedLibrary record = MakeRecord("libtolmir-no-such-library.so", 2);
  EXPECT_EQ(SharedLibrary_Load(&record), SHAREDLIBRARY_NOT_LOADED);
  EXPECT_EQ(out.log(),
            "\nERROR: Shared library libtolmir-no-such-library.so could not be found.\n");
}

TEST(SharedLibrary, LibraryWithoutSecondProcedureKeepsTheFirstBound) {
  CaptureOutput out;
  firstProcedure = nullptr;
  secondProcedure = nullptr;
  SharedLibrary record = MakeRecord(TOLMIR_LOADER_FIXTURE, 2);
  EXPECT_EQ(SharedLibrary_Load(&record), SHAREDLIBRARY_NO_PROCEDURE);
  EXPECT_NE(record.handle, nullptr);  // stays loaded: the caller unloads
  ASSERT_NE(firstProcedure, nullptr);
  EXPECT_EQ(CallFirst(0), 41);
  EXPECT_EQ(secondProcedure, nullptr);
  EXPECT_EQ(out.log(), std::string("\nERROR: Procedure loader_fixture_second could not be found "
                                   "in DLL ") +
                           TOLMIR_LOADER_FIXTURE + ".\n");
  SharedLibrary_Unload(&record);
  EXPECT_EQ(record.handle, nullptr);
}

TEST(SharedLibrary, FileThatIsNotALibraryGivesTheSystemText) {
  std::string name = std::string(TOLMIR_BINARY_DIR) + "/tests/loader_not_a_library.so";
  FILE *f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("this is a text file, not a shared library\n", f);
  std::fclose(f);

  // The system's own reason, taken from the loader independently.
  dlerror();
  void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_EQ(h, nullptr);
  std::string systemText = dlerror();

  CaptureOutput out;
  SharedLibrary record = MakeRecord(name.c_str(), 2);
  EXPECT_EQ(SharedLibrary_Load(&record), SHAREDLIBRARY_NOT_LOADED);
  EXPECT_EQ(record.handle, nullptr);
  EXPECT_EQ(out.log(), "\nERROR: " + systemText + "\n");
  EXPECT_NE(out.log().find(name), std::string::npos);
  std::remove(name.c_str());
}

TEST(SharedLibrary, FirstLoadablePicksTheFirstNameThatLoads) {
  const char *names[] = {"libtolmir-no-such-library.so", TOLMIR_LOADER_FIXTURE, "libc.so.6"};
  EXPECT_STREQ(SharedLibrary_FirstLoadable(names, 3), TOLMIR_LOADER_FIXTURE);
  const char *none[] = {"libtolmir-none-1.so", "libtolmir-none-2.so"};
  EXPECT_STREQ(SharedLibrary_FirstLoadable(none, 2), "libtolmir-none-1.so");
  EXPECT_EQ(SharedLibrary_FirstLoadable(none, 0), nullptr);
}

TEST(SharedLibrary, BesideThisModuleNamesAFileInTheProgramDirectory) {
  char buffer[4096];
  SharedLibrary_BesideThisModule("libexample.so", buffer, sizeof buffer);
  // The solver code is linked into the test program, which lives in the
  // build's tests directory.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  std::string dir(exe);
  dir = dir.substr(0, dir.rfind('/') + 1);
  EXPECT_EQ(std::string(buffer), dir + "libexample.so");

  char small[8];
  SharedLibrary_BesideThisModule("libexample.so", small, sizeof small);
  EXPECT_EQ(std::string(small), dir.substr(0, 7));  // cut, still terminated
}

}  // namespace
