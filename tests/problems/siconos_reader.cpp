/*
 * Parses LCP text into a dense column-major matrix and its vectors, then builds a solvable problem
 * from them. One token cursor supplies the numbers, so the reading functions must run in file
 * order: n, the storage code, the matrix, q, then the bounds. The first failure writes a message
 * and its false return goes straight up to the caller. Both matrix layouts end in the same dense
 * M, so later steps do not depend on the storage code.
 */
#include "problems/siconos_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tolmir_problems {

namespace {

// Whitespace-separated tokens read one at a time; remembers where the
// numbers ended so the comment can be kept.
class Tokens {
 public:
  // Keeps a reference and not a copy, so the text must outlive this object.
  explicit Tokens(const std::string &text) : text_(text) {}

  bool Number(double *value) {
    std::string token;
    if (!Next(&token)) return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // The whole token has to be a number: "3x" stops at the x and is refused, as are nan, inf and
    // values strtod reports as out of range. errno is cleared first because strtod sets it but
    // never resets it.
    if (end == token.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
      bad_ = token;
      return false;
    }
    *value = v;
    return true;
  }

  bool Integer(int *value, int lowest) {
    double v = 0;
    if (!Number(&v)) return false;
    // Going through Number lets 3.0 and 1e2 pass as integers, while 2.5 is refused. The cap of 1e8
    // comes before the cast, which is undefined for a double that does not fit an int.
    if (v != std::floor(v) || v < lowest || v > 1e8) {
      bad_ = std::to_string(v);
      return false;
    }
    *value = static_cast<int>(v);
    return true;
  }

  std::string Rest() const {
    const size_t b = text_.find_first_not_of(" \t\r\n", pos_);
    if (b == std::string::npos) return "";
    const size_t e = text_.find_last_not_of(" \t\r\n");
    return text_.substr(b, e + 1 - b);
  }

  const std::string &bad() const { return bad_; }

 private:
  bool Next(std::string *token) {
    const size_t b = text_.find_first_not_of(" \t\r\n", pos_);
    // Running out of text leaves bad_ as it was, normally empty, so Fail then names only what was
    // expected.
    if (b == std::string::npos) return false;
    size_t e = text_.find_first_of(" \t\r\n", b);
    if (e == std::string::npos) e = text_.size();
    *token = text_.substr(b, e - b);
    pos_ = e;
    return true;
  }

  const std::string &text_;
  size_t pos_ = 0;
  std::string bad_;
};

bool Fail(std::string *error, const std::string &what, const Tokens &t) {
  *error = "expected " + what;
  if (!t.bad().empty()) *error += " (read \"" + t.bad() + "\")";
  return false;
}

bool ReadVector(Tokens &t, int n, std::vector<double> *v, const char *what, std::string *error) {
  v->resize(n);
  for (int i = 0; i < n; ++i) {
    if (!t.Number(&(*v)[i])) return Fail(error, std::string(what) + " entry " + std::to_string(i + 1), t);
  }
  return true;
}

bool ReadDense(Tokens &t, SiconosLcp *out, std::string *error) {
  int rows = 0, cols = 0, rows2 = 0, cols2 = 0;
  if (!t.Integer(&rows, 0) || !t.Integer(&cols, 0) || !t.Integer(&rows2, 0) || !t.Integer(&cols2, 0)) {
    return Fail(error, "the matrix sizes", t);
  }
  if (rows != out->n || cols != out->n || rows2 != rows || cols2 != cols) {
    *error = "matrix sizes differ from n";
    return false;
  }
  // Column-major as stored: entry k is M(k % n + 1, k / n + 1).
  return ReadVector(t, rows * cols, &out->M, "matrix", error);
}

bool ReadSparseBlock(Tokens &t, SiconosLcp *out, std::string *error) {
  const int n = out->n;
  int rows = 0, cols = 0, blocks = 0, blockRows = 0, blockCols = 0;
  if (!t.Integer(&rows, 0) || !t.Integer(&cols, 0) || !t.Integer(&blocks, 0) ||
      !t.Integer(&blockRows, 1) || !t.Integer(&blockCols, 1)) {
    return Fail(error, "the block structure sizes", t);
  }
  if (rows != n || cols != n) {
    *error = "matrix sizes differ from n";
    return false;
  }
  std::vector<int> rowEnd(blockRows), colEnd(blockCols);
  for (int &v : rowEnd) {
    if (!t.Integer(&v, 1)) return Fail(error, "a cumulative block row size", t);
  }
  for (int &v : colEnd) {
    if (!t.Integer(&v, 1)) return Fail(error, "a cumulative block column size", t);
  }
  for (size_t k = 0; k < rowEnd.size(); ++k) {
    // The sizes are running totals and must rise strictly: with n = 6, the ends 2 5 6 mean blocks
    // of 2, 3 and 1 rows.
    if (rowEnd[k] > n || (k > 0 && rowEnd[k] <= rowEnd[k - 1])) {
      *error = "block row sizes not increasing within n";
      return false;
    }
  }
  for (size_t k = 0; k < colEnd.size(); ++k) {
    if (colEnd[k] > n || (k > 0 && colEnd[k] <= colEnd[k - 1])) {
      *error = "block column sizes not increasing within n";
      return false;
    }
  }
  if (rowEnd.back() != n || colEnd.back() != n) {
    *error = "block sizes do not add up to n";
    return false;
  }
  int filled1 = 0, filled2 = 0;
  if (!t.Integer(&filled1, 0) || !t.Integer(&filled2, 0)) return Fail(error, "the index array lengths", t);
  // blockRows is at least 1, so start has two or more elements and both start[0] and start.back()
  // exist.
  if (filled1 != blockRows + 1 || filled2 != blocks) {
    *error = "index array lengths do not match the block counts";
    return false;
  }
  std::vector<int> start(filled1), blockCol(filled2);
  for (int &v : start) {
    if (!t.Integer(&v, 0)) return Fail(error, "a block row start", t);
  }
  for (int &v : blockCol) {
    if (!t.Integer(&v, 0)) return Fail(error, "a block column index", t);
  }
  if (start[0] != 0 || start.back() != blocks) {
    *error = "block row starts do not span the blocks";
    return false;
  }
  // Positions covered by no listed block stay zero.
  out->M.assign(static_cast<size_t>(n) * n, 0.0);
  for (int br = 0; br < blockRows; ++br) {
    if (start[br + 1] < start[br]) {
      *error = "block row starts decrease";
      return false;
    }
    const int r0 = br == 0 ? 0 : rowEnd[br - 1];
    const int nr = rowEnd[br] - r0;
    for (int k = start[br]; k < start[br + 1]; ++k) {
      const int bc = blockCol[k];
      if (bc >= blockCols) {
        *error = "block column index out of range";
        return false;
      }
      int id = 0;
      if (!t.Integer(&id, 0)) return Fail(error, "a block number", t);
      // k runs on across block rows, so the numbers in the file must be 0, 1, 2 and so on without
      // restarting at a new row.
      if (id != k) {
        *error = "block number " + std::to_string(id) + " where " + std::to_string(k) + " was expected";
        return false;
      }
      const int c0 = bc == 0 ? 0 : colEnd[bc - 1];
      const int nc = colEnd[bc] - c0;
      for (int c = 0; c < nc; ++c) {
        for (int r = 0; r < nr; ++r) {
          double v = 0;
          if (!t.Number(&v)) return Fail(error, "a block value", t);
          // Moves a block-local position into the full matrix. With n = 4 and 2 x 2 blocks, r = 0,
          // c = 1 of the lower right block (r0 = c0 = 2) lands at (2 + 1) * 4 + 2 = 14, which is
          // M(3, 4).
          out->M[static_cast<size_t>(c0 + c) * n + (r0 + r)] = v;
        }
      }
    }
  }
  return true;
}

}  // namespace

// On failure *out may hold a partly read problem, so use it only after true. box must match the
// file: with false, the bounds of a box file end up in the comment and raise no error.
bool ParseSiconosLcp(const std::string &text, bool box, SiconosLcp *out, std::string *error) {
  *out = SiconosLcp();
  Tokens t(text);
  if (!t.Integer(&out->n, 1)) return Fail(error, "the size n >= 1", t);
  if (!t.Integer(&out->storage, 0) || out->storage > 1) return Fail(error, "storage 0 or 1", t);
  const bool ok = out->storage == 0 ? ReadDense(t, out, error) : ReadSparseBlock(t, out, error);
  if (!ok) return false;
  if (!ReadVector(t, out->n, &out->q, "q", error)) return false;
  if (box) {
    if (!ReadVector(t, out->n, &out->lower, "lower bound", error)) return false;
    if (!ReadVector(t, out->n, &out->upper, "upper bound", error)) return false;
    out->box = true;
  }
  out->comment = t.Rest();
  return true;
}

bool ReadSiconosLcp(const std::string &path, bool box, SiconosLcp *out, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened";
    return false;
  }
  std::stringstream buffer;
  // An empty file leaves the buffer empty, and the parser then reports the missing size n.
  buffer << in.rdbuf();
  if (!ParseSiconosLcp(buffer.str(), box, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

Problem SiconosProblem(const std::string &name, const SiconosLcp &lcp) {
  const int n = lcp.n;
  std::vector<double> lower = lcp.box ? lcp.lower : std::vector<double>(n, 0.0);
  std::vector<double> upper = lcp.box ? lcp.upper : std::vector<double>(n, kInfinity);
  std::vector<double> start(n);
  // Projects 0 onto the box: bounds [1, 3] start at 1, [-5, -2] at -2, and [-1, 1] at 0.
  for (int i = 0; i < n; ++i) start[i] = std::fmin(std::fmax(0.0, lower[i]), upper[i]);
  Problem p = LinearProblem(name, lcp.box ? "siconos_box_lcp" : "siconos_lcp",
                            FromDense(n, n, lcp.M, false), lcp.q, lower, upper, start);
  // A matrix of zeros would otherwise give a count of 0; SolveProblem passes this number to
  // MCP_Create.
  p.nnz = std::max(p.nnz, 1);
  return p;
}

}  // namespace tolmir_problems
