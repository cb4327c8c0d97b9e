/*
 * Turns a problem held in memory into the text and name files that ASL reads, and takes such a
 * file back through the driver's reader and conversion. Write passes the string from Text to
 * WriteNlText and puts the name files beside it; the stub they share is what LoadProblem expects.
 * These files lie in one folder per process. A loaded problem is process-wide state, so each test
 * pairs LoadProblem with FreeProblem before it loads another.
 */
#include "ampl/nl_writer.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ampl_reader.h"
#include "conversion.h"

namespace tolmir_test {

namespace {

// Seventeen significant digits bring a double back unchanged when it is read, so 0.1 is written as
// 0.10000000000000001.
std::string Number(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

// The header comes first in the text but depends on all rows, so a first pass counts them before
// anything is written.
std::string NlProblem::Text() const {
  const int nv = static_cast<int>(variables.size());
  const int nc = static_cast<int>(constraints.size());
  int ranges = 0, equations = 0, linearCc = 0, nonlinearCc = 0, nzc = 0;
  std::vector<int> columnCount(nv, 0);
  for (int i = 0; i < nc; i++) {
    const NlConstraint &c = constraints[i];
    // The partner is tested first, since a complementarity row counts as neither equation nor
    // range, whatever its bounds.
    if (c.partner >= 0) {
      (i < nonlinearConstraints ? nonlinearCc : linearCc)++;
    } else if (c.upper <= c.lower) {
      equations++;
    } else if (Finite(c.lower) && Finite(c.upper)) {
      ranges++;
    }
    // A term with coefficient 0 is counted too: it reserves the Jacobian element of a variable
    // that enters only nonlinearly.
    for (const auto &term : c.linear) {
      columnCount[term.first]++;
      nzc++;
    }
  }
  std::ostringstream out;
  out << "g3 1 1 0\t# problem written by the tests\n";
  out << " " << nv << " " << nc << " 0 " << ranges << " " << equations << " 0\t# vars, constraints, objectives, ranges, eqns, lcons\n";
  out << " " << nonlinearConstraints << " 0 " << linearCc << " " << nonlinearCc << " 0 0\t# nonlinear constrs, objs; ccons: lin, nonlin, nd, nzlb\n";
  out << " 0 0\t# network constraints: nonlinear, linear\n";
  out << " " << nonlinearVariables << " 0 0\t# nonlinear vars in constraints, objectives, both\n";
  out << " 0 " << functions.size() << " 0 1\t# linear network variables; functions; arith, flags\n";
  out << " 0 0 0 0 0\t# discrete variables: binary, integer, nonlinear (b,c,o)\n";
  out << " " << nzc << " 0\t# nonzeros in Jacobian, gradients\n";
  out << " 0 0\t# max name lengths: constraints, variables\n";
  out << " 0 0 0 0 0\t# common exprs: b,c,o,c1,o1\n";
  for (size_t f = 0; f < functions.size(); f++) out << "F" << f << " 0 -1 " << functions[f] << "\n";
  for (int i = 0; i < nc; i++) out << "C" << i << "\n" << constraints[i].nonlinear << "\n";
  int starts = 0;
  for (const NlVariable &v : variables) starts += v.start.has_value();
  // The x segment states its number of entries first. With starts 0.5 and none it reads "x1", then
  // "0 0.5".
  if (starts > 0) {
    out << "x" << starts << "\n";
    for (int j = 0; j < nv; j++)
      if (variables[j].start) out << j << " " << Number(*variables[j].start) << "\n";
  }
  out << "r\n";
  for (const NlConstraint &c : constraints) {
    if (c.partner >= 0) {
      const NlVariable &v = variables[c.partner];
      // The flags tell which bounds of the partner are finite, 1 for the lower plus 2 for the
      // upper; the row's own bounds are not written. Partner 1 in [0, inf) gives "5 1 2", since
      // this entry counts variables from 1.
      const int flags = (Finite(v.lower) ? 1 : 0) + (Finite(v.upper) ? 2 : 0);
      out << "5 " << flags << " " << c.partner + 1 << "\n";
    } else if (c.upper == c.lower) {
      out << "4 " << Number(c.lower) << "\n";
    } else if (Finite(c.lower) && Finite(c.upper)) {
      out << "0 " << Number(c.lower) << " " << Number(c.upper) << "\n";
    } else if (Finite(c.lower)) {
      out << "2 " << Number(c.lower) << "\n";
    } else if (Finite(c.upper)) {
      out << "1 " << Number(c.upper) << "\n";
    } else {
      out << "3\n";
    }
  }
  out << "b\n";
  for (const NlVariable &v : variables) {
    if (Finite(v.lower) && Finite(v.upper) && v.lower == v.upper)
      out << "4 " << Number(v.lower) << "\n";
    else if (Finite(v.lower) && Finite(v.upper))
      out << "0 " << Number(v.lower) << " " << Number(v.upper) << "\n";
    else if (Finite(v.lower))
      out << "2 " << Number(v.lower) << "\n";
    else if (Finite(v.upper))
      out << "1 " << Number(v.upper) << "\n";
    else
      out << "3\n";
  }
  out << "k" << nv - 1 << "\n";
  int running = 0;
  // Running totals of the column counts, without the last column, whose end is the header's
  // nonzero count. Counts 2, 1, 3 give "k2", then 2 and 3, with 6 in the header.
  for (int j = 0; j + 1 < nv; j++) {
    running += columnCount[j];
    out << running << "\n";
  }
  for (int i = 0; i < nc; i++) {
    const NlConstraint &c = constraints[i];
    if (c.linear.empty()) continue;
    out << "J" << i << " " << c.linear.size() << "\n";
    for (const auto &term : c.linear) out << term.first << " " << Number(term.second) << "\n";
  }
  return out.str();
}

namespace {

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

// Removes the folder of the process that created it.
struct TempFolder {
  std::string path;
  pid_t owner;
  TempFolder() : path(::testing::TempDir() + "tolmir_ampl_" + std::to_string(getpid()) + "/"), owner(getpid()) {
    mkdir(path.c_str(), 0755);
  }
  // A forked child that leaves through exit destroys its own copy of the static folder object; the
  // owner test keeps it from deleting the parent's files. FTW_DEPTH visits the contents before the
  // folder, which can only be removed empty, and FTW_PHYS does not follow symbolic links.
  ~TempFolder() {
    if (getpid() == owner) nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
};

}  // namespace

const std::string &AmplTempDir() {
  static TempFolder folder;
  return folder.path;
}

std::string WriteNlText(const std::string &name, const std::string &text) {
  const std::string stub = AmplTempDir() + name;
  // The unnamed stream is closed at the end of this statement, so the file is complete when the
  // stub is returned.
  std::ofstream(stub + ".nl") << text;
  return stub;
}

std::string NlProblem::Write(const std::string &name) const {
  const std::string stub = WriteNlText(name, Text());
  std::ofstream rows(stub + ".row");
  // Names are matched by line position, so an unnamed row still needs its line: the third one
  // becomes "c2".
  for (size_t i = 0; i < constraints.size(); i++)
    rows << (constraints[i].name.empty() ? "c" + std::to_string(i) : constraints[i].name) << "\n";
  std::ofstream cols(stub + ".col");
  for (size_t j = 0; j < variables.size(); j++)
    cols << (variables[j].name.empty() ? "v" + std::to_string(j) : variables[j].name) << "\n";
  return stub;
}

void LoadProblem(const std::string &stub, int sideineq) {
  AmplReader_Create();
  AmplReader_OpenHeader(stub.c_str());
  // The header's sizes go to the conversion before the body is read. Classification must run once
  // per load; a second call ends the process with exit code 1.
  Conversion_SetFill(AmplReader_HeaderRows(), AmplReader_HeaderColumns());
  AmplReader_Read();
  Conversion_Classify();
  Conversion_AddDiagonal(sideineq);
}

void FreeProblem() { AmplReader_Free(); }

std::string PyomoDir() { return std::string(TOLMIR_TESTDATA_DIR) + "/nl/pyomo"; }

std::vector<std::string> PyomoStubs() {
  std::vector<std::string> stubs;
  if (DIR *dir = opendir(PyomoDir().c_str())) {
    while (dirent *entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".nl") == 0) stubs.push_back(name.substr(0, name.size() - 3));
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the list the same from run to run.
  std::sort(stubs.begin(), stubs.end());
  if (stubs.empty()) stubs.push_back("absent");
  return stubs;
}

}  // namespace tolmir_test
