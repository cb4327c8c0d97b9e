// Factorization library loader: return codes, log texts and bound
// procedures for a library that loads, a missing file, a library without
// the second procedure and a file that is not a library; and the messages
// with which the library-backed methods report such failures.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "factor/basis_blu_lusol.h"
#include "factor/basis_umfpack.h"
#include "factor/loader.h"
#include "support/capture_output.h"
#include "test_basis_support.h"
#include "tolmir_output.h"

namespace {

using tolmir_test::CaptureOutput;
using tolmir_test::ExactRegex;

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

// The library the probe found stays resident after it is released: the
// method loads it next, and unloading it would run the teardown of the
// runtimes it brings in (UMFPACK's BLAS starts OpenMP, whose constructor
// allocates a block that an unload leaves unreachable).
TEST(SharedLibrary, FirstLoadableLeavesTheLibraryItFoundResident) {
  const char *names[] = {TOLMIR_LOADER_FIXTURE};
  ASSERT_STREQ(SharedLibrary_FirstLoadable(names, 1), TOLMIR_LOADER_FIXTURE);
  void *handle = dlopen(TOLMIR_LOADER_FIXTURE, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr) << "the probe unloaded the library it found";
  if (handle != nullptr) dlclose(handle);
}

TEST(SharedLibrary, BesideThisModuleNamesAFileInTheProgramDirectory) {
  char buffer[4096];
  SharedLibrary_BesideThisModule("libexample.so", buffer, sizeof buffer);
  // The solver code is linked into the test program, which lives in the
  // build's tests directory.
  const std::string dir = basis_test::ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(std::string(buffer), dir + "libexample.so");

  char small[8];
  SharedLibrary_BesideThisModule("libexample.so", small, sizeof small);
  EXPECT_EQ(std::string(small), dir.substr(0, 7));  // cut, still terminated
}

// The library-backed methods open their libraries with the messages of
// each method: an empty given name, a missing file and a library without
// the method's first procedure are Errors after the loader's own lines.
TEST(MethodLibrary, LoadFailuresAreErrors) {
  struct Case {
    const char *method, *library, *firstProcedure;
    void *(*create)(int, int, int);
  };
  const Case cases[] = {{"blu_lusol", "lusol", "LUSOL_lu1fac", BLU_LUSOL_Create},
                        {"umfpack", "umfpack", "umfpack_di_defaults", UMFPACK_Create}};
  for (const Case &c : cases) {
    const std::string library = c.library;
    const std::string loading =
        std::string("\nLoading shared library for factorization method ") + c.method + " . . . \n";
    const std::string hints =
        "  ** SOLVER ERROR **\n"
        "  Cannot load the " + library + " library:\n"
        "    make sure the " + library + " library can be located by doing one of the following:\n"
        "    - including its directory in the system library directories (such as /usr/local/lib), "
        "or\n"
        "    - including its directory in the environment variable LD_LIBRARY_PATH, or\n"
        "    - specifying its absolute filename using option factorization_library_name.\n\n";
    const std::string missing = "/nonexistent/lib" + library + ".so";
    EXPECT_EXIT(
        {
          basis_test::ErrorsToStderr();
          basis_test::SetLibraryName("");
          Output_SetLog(stderr);  // the loading line must not appear
          c.create(3, 3, 3);
        },
        ::testing::ExitedWithCode(255),
        ExactRegex("  ** SOLVER ERROR **\n  Cannot load the " + library +
                   " library:\n"
                   "    factorization_library_name option is set, but its value is empty.\n\n"))
        << c.method;
    EXPECT_EXIT(
        {
          basis_test::ErrorsToStderr();
          Output_SetLog(stderr);
          basis_test::SetLibraryName(missing.c_str());
          c.create(3, 3, 3);
        },
        ::testing::ExitedWithCode(255),
        ExactRegex(loading + "ERROR: Shared library " + missing + " could not be found.\n\n" +
                   hints))
        << c.method;
    EXPECT_EXIT(
        {
          basis_test::ErrorsToStderr();
          Output_SetLog(stderr);
          basis_test::SetLibraryName(TOLMIR_LOADER_FIXTURE);
          c.create(3, 3, 3);
        },
        ::testing::ExitedWithCode(255),
        ExactRegex(loading + "ERROR: Procedure " + c.firstProcedure +
                   " could not be found in DLL " + TOLMIR_LOADER_FIXTURE + ".\n\n" + hints))
        << c.method;
  }
}

}  // namespace
