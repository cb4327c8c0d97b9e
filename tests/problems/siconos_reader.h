// A reader for the LCP and box-LCP data files of the Siconos numerics test
// collection.
//
// LCP file: n, the storage code (0 dense, 1 sparse block), the matrix, then
// q (n numbers), then free text.  Dense storage: rows, cols, "rows cols"
// again, then rows * cols numbers in COLUMN-MAJOR order (each printed line
// is one column of M).  Sparse-block storage: rows, cols, the block count,
// the numbers of block rows and block columns, the cumulative block row
// sizes and block column sizes, the lengths of the two index arrays, the
// block-row starts (0-based, one more than the block rows) and the block
// column of each block, then for each block its 0-based number and its
// values, column-major inside the block.  A box-LCP file appends the lower
// and the upper bounds (n numbers each).
#ifndef TOLMIR_TESTS_PROBLEMS_SICONOS_READER_H
#define TOLMIR_TESTS_PROBLEMS_SICONOS_READER_H

#include <string>
#include <vector>

#include "problems/problem.h"

namespace tolmir_problems {

struct SiconosLcp {
  int n = 0;
  int storage = 0;                 // 0 dense, 1 sparse block (as in the file)
  std::vector<double> M;           // dense, column-major: M[(c-1) n + (r-1)]
  std::vector<double> q;
  bool box = false;                // lower and upper were read
  std::vector<double> lower;       // box files only
  std::vector<double> upper;
  std::string comment;             // the text after the numbers, trimmed

  double At(int r, int c) const { return M[static_cast<size_t>(c - 1) * n + (r - 1)]; }
};

// Reads one file; box: read the two bound vectors after q.  Returns false
// with a message in *error (file, what was expected) on a missing file,
// a malformed or truncated number list or inconsistent sizes.
bool ReadSiconosLcp(const std::string &path, bool box, SiconosLcp *out, std::string *error);
// The same from the file's text.
bool ParseSiconosLcp(const std::string &text, bool box, SiconosLcp *out, std::string *error);

// The complementarity problem of a file: F(z) = M z + q with 0 <= z
// (LCP) or lower <= z <= upper (box LCP), start 0 projected onto the box;
// M stored with its nonzero entries.
Problem SiconosProblem(const std::string &name, const SiconosLcp &lcp);

}  // namespace tolmir_problems

#endif
