// Test-only problem callbacks and MCP starter; see mcp_fixture.h.
#include "support/mcp_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "tolmir_output.h"

namespace tolmir_test {

namespace {

TestProblem *Self(void *data) { return static_cast<TestProblem *>(data); }

// Without an estimate the count is that of a dense matrix, 9 for n = 3. A negative n is passed on
// as it is, but its count becomes 0 instead of a positive square.
void ProblemSize(void *data, int *n, int *nnz) {
  TestProblem *p = Self(data);
  *n = p->n;
  *nnz = p->nnzEstimate >= 0 ? p->nnzEstimate : (p->n > 0 ? p->n * p->n : 0);
}

void Bounds(void *data, int n, double *x, double *l, double *u) {
  TestProblem *p = Self(data);
  for (int i = 0; i < n; ++i) {
    x[i] = p->start[i];
    l[i] = p->lower[i];
    u[i] = p->upper[i];
  }
}

// Records each point before evaluating it, so tests can check where and how often F was asked for.
int FunctionEvaluation(void *data, int n, const double *x, double *f) {
  TestProblem *p = Self(data);
  p->functionCalls.emplace_back(x, x + n);
  return p->function(x, f);
}

int JacobianEvaluation(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                       int *colStart, int *colLen, int *row, double *value) {
  TestProblem *p = Self(data);
  p->jacobianCalls.emplace_back(x, x + n);
  int d = 0;
  // This calls the problem's function directly, so an evaluation made along with the Jacobian
  // appears in jacobianCalls but not in functionCalls.
  if (wantf) d += p->function(x, f);
  // rawJacobian writes the count and the arrays itself and bypasses the column building below, so
  // a test decides exactly what the library receives.
  if (p->rawJacobian) {
    p->rawJacobian(nnz, colStart, colLen, row, value);
    return d + p->jacobianDomainErrors;
  }
  std::vector<JacobianEntry> entries = p->SparseJacobian(x);
  int k = 0;
  size_t e = 0;
  // The entries arrive sorted by column, so one cursor e passes over them once. A column without
  // entries gets the next free position as its start and length 0.
  for (int c = 1; c <= n; ++c) {
    colStart[c - 1] = k + 1;
    while (e < entries.size() && entries[e].col == c) {
      row[k] = entries[e].row;
      value[k] = entries[e].value;
      ++k;
      ++e;
    }
    colLen[c - 1] = k + 1 - colStart[c - 1];
  }
  *nnz = k;
  return d + p->jacobianDomainErrors;
}

void Start(void *data) { ++Self(data)->startCalls; }

void CopyName(const std::string &name, char *buf, int len) {
  // Writes at most len bytes, deliberately without a terminator when the
  // name fills the buffer: the library must terminate it.
  size_t k = std::min(name.size(), (size_t)len);
  std::memcpy(buf, name.data(), k);
  if (k < (size_t)len) buf[k] = '\0';
}

void VariableName(void *data, int i, char *buf, int len) {
  // The index i is 1-based, so a nonempty name list needs a name for each of the n variables.
  CopyName(Self(data)->variableNames[i - 1], buf, len);
}

void ConstraintName(void *data, int i, char *buf, int len) {
  CopyName(Self(data)->constraintNames[i - 1], buf, len);
}

void Basis(void *data, int n, int *basis) {
  TestProblem *p = Self(data);
  for (int i = 0; i < n; ++i) basis[i] = p->basis[i];
}

}  // namespace

// The vectors are given length 0 for a negative size, while n keeps the number passed in, so a
// test can report an empty or negative problem. The default function captures size by value, so it
// still fills the original number of values if n is changed later.
TestProblem::TestProblem(int size)
    : n(size),
      lower(size > 0 ? size : 0, -1e20),
      upper(size > 0 ? size : 0, 1e20),
      start(size > 0 ? size : 0, 0.0),
      function([size](const double *, double *f) {
        for (int i = 0; i < size; ++i) f[i] = 0.0;
        return 0;
      }) {}

// An optional slot is filled only if its vector has content at the time of this call, so names and
// basis must be set beforehand. The record points at this object, which must stay in place while
// callbacks can run.
MCP_Interface TestProblem::Interface() {
  MCP_Interface rec;
  std::memset(&rec, 0, sizeof rec);
  rec.data = this;
  rec.problem_size = ProblemSize;
  rec.bounds = Bounds;
  rec.function_evaluation = FunctionEvaluation;
  rec.jacobian_evaluation = JacobianEvaluation;
  rec.start = Start;
  if (!variableNames.empty()) rec.variable_name = VariableName;
  if (!constraintNames.empty()) rec.constraint_name = ConstraintName;
  if (!basis.empty()) rec.basis = Basis;
  return rec;
}

void TestProblem::Install(MCP *mcp) {
  MCP_Interface rec = Interface();
  MCP_SetInterface(mcp, &rec);
}

// Evaluates into a dense column-major buffer, then lists the entries by column with rows
// increasing, the order JacobianEvaluation relies on. For n = 3, row 2 of column 3 is at index 2 *
// 3 + 1 = 7.
std::vector<JacobianEntry> TestProblem::SparseJacobian(const double *x) {
  std::vector<double> J((size_t)n * n, 0.0);
  if (jacobian) jacobian(x, J);
  std::vector<JacobianEntry> entries;
  for (int c = 1; c <= n; ++c) {
    for (int r = 1; r <= n; ++r) {
      double v = J[(size_t)(c - 1) * n + (r - 1)];
      // Positions named in pattern are listed even when their value is zero, which gives
      // explicitly stored zeros.
      bool listed = std::find(pattern.begin(), pattern.end(), std::make_pair(r, c)) !=
                    pattern.end();
      if (v != 0.0 || listed) entries.push_back({r, c, v});
    }
  }
  return entries;
}

// Brings a record to a started state: the callbacks give size, bounds, basis and a first
// evaluation at full size, then the variables not in removed (1-based) are copied to the working
// arrays. An extra variable is appended on request. A size of zero or less returns false before
// anything is sized.
bool StartMcp(MCP *mcp, const std::vector<int> &removed, bool extraVariable) {
  const double inf = GeneralOptions[OPT_INFINITY].doubleValue;
  MCP_Interface &cb = mcp->interface;
  if (cb.start) cb.start(cb.data);
  if (mcp->nlpInterface.start) mcp->nlpInterface.start(mcp->nlpInterface.data);
  int n = 0, nnz = 0;
  cb.problem_size(cb.data, &n, &nnz);
  if (n <= 0) {
    mcp->n = 0;
    mcp->fullN = 0;
    return false;
  }
  nnz = std::max(nnz, 1);
  mcp->removed = 0;
  mcp->extraVariableMode = extraVariable ? 1 : 0;
  MCP_Size(mcp, n, nnz);
  mcp->fullN = n;
  mcp->fullNnz = nnz;

  // The defaults go in before the callback, so entries it leaves alone mean a free variable
  // starting at 0.
  DenseVector_Fill(mcp->L, n, -inf);
  DenseVector_Fill(mcp->U, n, inf);
  DenseVector_Zero(mcp->X, n);
  cb.bounds(cb.data, n, DenseVector_Array(mcp->X), DenseVector_Array(mcp->L),
            DenseVector_Array(mcp->U));
  IDenseVector_Zero(mcp->fullRowTypes, n);
  IDenseVector_Zero(mcp->B, n);
  if (cb.basis) cb.basis(cb.data, n, IDenseVector_Array(mcp->B));

  // Start evaluation into the record's own evaluation record.
  Evaluation *ef = mcp->evaluation;
  SparseMatrix *J = Evaluation_GetJ(ef);
  int capacity = SparseMatrix_GetMaxNonzeros(J);
  Evaluation_SetDimension(ef, n);
  Evaluation_SetNonzeros(ef, capacity);
  // count goes in as the capacity and comes back as the number of entries written; it is checked
  // against the capacity before it becomes the matrix's count.
  int count = capacity;
  cb.jacobian_evaluation(cb.data, n, DenseVector_Array(mcp->X), 1,
                         DenseVector_Array(Evaluation_GetF(ef)), &count,
                         IDenseVector_Array(SparseMatrix_GetColArray(J)),
                         IDenseVector_Array(SparseMatrix_GetLenArray(J)),
                         IDenseVector_Array(SparseMatrix_GetRowArray(J)),
                         DenseVector_Array(SparseMatrix_GetDataArray(J)));
  MCP_CheckJacobian(mcp, capacity, count);
  Evaluation_SetNonzeros(ef, count);
  SparseMatrix_SetFlags(J, 0);
  MCP_RepairBasis(mcp);

  // Maps.
  IDenseVector_Zero(mcp->fullToWorking, n);
  IDenseVector_Zero(mcp->workingToFull, n);
  // Working indices are handed out in order to the variables kept, and 0 marks a removed one. With
  // n = 4 and variable 2 removed, fullToWorking is 1, 0, 2, 3 and workingToFull is 1, 3, 4.
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    if (std::find(removed.begin(), removed.end(), i) != removed.end()) {
      ++mcp->removed;
      continue;
    }
    ++k;
    IDenseVector_SetValue(mcp->fullToWorking, i, k);
    IDenseVector_SetValue(mcp->workingToFull, k, i);
  }
  IDenseVector_SetSize(mcp->workingToFull, k);
  DenseVector_Clone(mcp->l, mcp->L, mcp->fullToWorking);
  DenseVector_Clone(mcp->u, mcp->U, mcp->fullToWorking);
  DenseVector_Clone(mcp->x, mcp->X, mcp->fullToWorking);
  IDenseVector_Clone(mcp->rowTypes, mcp->fullRowTypes, mcp->fullToWorking);
  IDenseVector_Clone(mcp->basis, mcp->B, mcp->fullToWorking);
  mcp->n = k;
  mcp->shiftedCount = 0;

  if (extraVariable) {
    // These arrays are created once per record, with room for fullMaxN, and reused by later
    // starts.
    if (!mcp->extraArrays) {
      mcp->shiftedMarker = IDenseVector_Create(mcp->fullMaxN);
      mcp->shiftedList = IDenseVector_Create(mcp->fullMaxN);
      mcp->columnSums = DenseVector_Create(mcp->fullMaxN);
      mcp->extraArrays = 1;
    }
    IDenseVector_Zero(mcp->shiftedMarker, k);
    IDenseVector_SetSize(mcp->shiftedList, 0);
    double smallest = 0.0;
    for (int j = 1; j <= k; ++j) {
      if (DenseVector_Value(mcp->l, j) == -inf && DenseVector_Value(mcp->u, j) == inf) {
        IDenseVector_SetValue(mcp->shiftedMarker, j, 1);
        IDenseVector_AppendValue(mcp->shiftedList, 1, j);
        double v = DenseVector_Value(mcp->x, j);
        // The first free variable is taken whatever its value; otherwise the initial 0.0 would
        // hide a smallest value that is positive.
        if (mcp->shiftedCount == 0 || v < smallest) smallest = v;
        ++mcp->shiftedCount;
      }
    }
    // Free variables get lower bound 0 and are raised by eta so that none starts below it. Starts
    // 3 and -2 give eta = 2 and become 5 and 0; the extra variable starts at 2, so subtracting it
    // restores the original values.
    double eta = std::max(0.0, -smallest);
    for (int t = 1; t <= mcp->shiftedCount; ++t) {
      int j = IDenseVector_Value(mcp->shiftedList, t);
      DenseVector_SetValue(mcp->l, j, 0.0);
      DenseVector_AddValue(mcp->x, j, eta);
    }
    // Appended after the shift loop, so the extra variable takes position k + 1 behind the k
    // working ones.
    DenseVector_AppendValue(mcp->l, 1, 0.0);
    DenseVector_AppendValue(mcp->u, 1, inf);
    DenseVector_AppendValue(mcp->x, 1, eta);
    IDenseVector_AppendValue(mcp->rowTypes, 1, 0);
    IDenseVector_AppendValue(mcp->basis, 1, 0);
    mcp->n = k + 1;
  }
  // Computed in double because the square can overflow an int: 50000 squared is 2.5e9. With n = 3
  // and fullNnz = 4 the smaller of 9 and 7 is kept.
  double square = (double)mcp->n * mcp->n;
  double sum = (double)mcp->n + mcp->fullNnz;
  mcp->nnz = extraVariable ? mcp->maxNnz : (int)std::min(square, sum);
  return true;
}

Evaluation *CreateWorkingEvaluation(MCP *mcp) { return Evaluation_Create(mcp->maxN, mcp->maxNnz); }

void StatusToStderr() {
  // The defaults come first so that they cannot undo the stream set next.
  Output_Default();
  Output_SetStatus(stderr);
}

// Reads the matrix back through its 1-based starts and lengths: start 3 with length 2 covers
// positions 3 and 4. Within a column the stored order is kept, so a comparison with SparseJacobian
// also checks that rows increase.
std::vector<JacobianEntry> Entries(const Evaluation *e) {
  const SparseMatrix *J = Evaluation_GetJ(e);
  std::vector<JacobianEntry> out;
  for (int c = 1; c <= SparseMatrix_GetCols(J); ++c) {
    int s = IDenseVector_Value(SparseMatrix_GetColArray(J), c);
    int len = IDenseVector_Value(SparseMatrix_GetLenArray(J), c);
    for (int p = s; p < s + len; ++p) {
      out.push_back({IDenseVector_Value(SparseMatrix_GetRowArray(J), p), c,
                     DenseVector_Value(SparseMatrix_GetDataArray(J), p)});
    }
  }
  return out;
}

}  // namespace tolmir_test
