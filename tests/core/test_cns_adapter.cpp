// CNS to MCP adapter: the MCP that CNStoMCP builds (size, index map, flags,
// callback records), its slots (bounds, F, Jacobian, names, basis, entry
// types), the failure paths, CNSfromMCP, and a CNS solved end to end.
#include "core/cns_adapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/general_options.h"
#include "core/mcp_evaluation.h"
#include "core/workspace.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "support/defaults_test.h"
#include "support/errors_to_stderr.h"
#include "support/vectors.h"
#include "tolmir_error.h"
#include "tolmir_options.h"
#include "tolmir_solver.h"

using tolmir_test::CaptureOutput;
using tolmir_test::CountingMemory;

namespace {

const double kInf = 1e20;

using tolmir_test::RouteErrorsToStderr;

// A host CNS: F, its Jacobian entries as (row, column) -> value functions
// stored in column order, bounds, start, optional names and basis.
struct Host {
  explicit Host(int size) : n(size), lower(size, -kInf), upper(size, kInf), start(size, 0.0) {}

  int n;
  std::vector<double> lower, upper, start;
  std::vector<int> basis;          // empty: no basis slot
  std::vector<std::string> names;  // empty: no name slots
  std::function<void(const double *x, double *f)> function;
  // Stored entries in storage order: column, row and the derivative at x.
  struct Entry {
    int col, row;
    std::function<double(const double *x)> value;
  };
  std::vector<Entry> entries;
  std::function<int(const double *x)> undefined = [](const double *) { return 0; };
  std::vector<int> entryTypes;  // empty: no jacobian_types hook

  int starts = 0, finishes = 0, typeCalls = 0;
  std::vector<double> finishX;

  static Host *Self(void *d) { return static_cast<Host *>(d); }
  static void Size(void *d, int *n, int *nnz) {
    *n = Self(d)->n;
    *nnz = (int)Self(d)->entries.size();
  }
  static void Bounds(void *d, int n, double *x, double *l, double *u) {
    for (int i = 0; i < n; ++i) {
      x[i] = Self(d)->start[i];
      l[i] = Self(d)->lower[i];
      u[i] = Self(d)->upper[i];
    }
  }
  static int Function(void *d, int n, const double *x, double *f) {
    Self(d)->function(x, f);
    return Self(d)->undefined(x);
  }
  static int Jacobian(void *d, int n, const double *x, int wantf, double *f, int *nnz,
                      int *col, int *len, int *row, double *val) {
    Host *h = Self(d);
    if (wantf) h->function(x, f);
    int k = 0;
    for (int c = 1; c <= n; ++c) {
      col[c - 1] = k + 1;
      for (const Entry &e : h->entries) {
        if (e.col != c) continue;
        row[k] = e.row;
        val[k] = e.value(x);
        ++k;
      }
      len[c - 1] = k + 1 - col[c - 1];
    }
    *nnz = k;
    return h->undefined(x);
  }
  static void Start(void *d) { ++Self(d)->starts; }
  static void Finish(void *d, const double *x) {
    ++Self(d)->finishes;
    Self(d)->finishX.assign(x, x + Self(d)->n);
  }
  static void VarName(void *d, int i, char *buf, int len) {
    snprintf(buf, len, "v_%s", Self(d)->names[i - 1].c_str());
  }
  static void ConName(void *d, int i, char *buf, int len) {
    snprintf(buf, len, "c_%s", Self(d)->names[i - 1].c_str());
  }
  static void Basis(void *d, int n, int *b) {
    for (int i = 0; i < n; ++i) b[i] = Self(d)->basis[i];
  }
  static void Types(void *d, int nnz, int *type) {
    ++Self(d)->typeCalls;
    for (int k = 0; k < nnz; ++k) type[k] = Self(d)->entryTypes[k];
  }

  void Install(CNS *cns) {
    CNS_Interface rec = {this,   Size,    Bounds,  Function, Jacobian, Start,
                         Finish, nullptr, nullptr, nullptr};
    if (!names.empty()) {
      rec.variable_name = VarName;
      rec.constraint_name = ConName;
    }
    if (!basis.empty()) rec.basis = Basis;
    CNS_SetInterface(cns, &rec);
    if (!entryTypes.empty()) {
      Presolve_Interface hooks = {this, nullptr, nullptr, nullptr, nullptr, Types, nullptr};
      CNS_SetPresolveInterface(cns, &hooks);
    }
  }
};

// The linear CNS of most tests, n = 3, F(x) = A x + c with
//   column 1: (row 1, 2), (row 2, 1)
//   column 2: (row 3, 4)            -- no entry in its own row
//   column 3: (row 1, 1), (row 3, 5)
// and c = (1, 2, 3); a finite bound on variable 2 only.
Host LinearHost() {
  Host h(3);
  h.function = [](const double *x, double *f) {
    f[0] = 2 * x[0] + x[2] + 1;
    f[1] = x[0] + 2;
    f[2] = 4 * x[1] + 5 * x[2] + 3;
  };
  auto constant = [](double v) { return [v](const double *) { return v; }; };
  h.entries = {{1, 1, constant(2)}, {1, 2, constant(1)}, {2, 3, constant(4)},
               {3, 1, constant(1)}, {3, 3, constant(5)}};
  h.lower = {-kInf, 0.0, -kInf};
  h.upper = {kInf, 5.0, kInf};
  h.start = {0.5, 1.5, -0.5};
  h.names = {"a", "b", "c"};
  return h;
}

using tolmir_test::Dense;
using tolmir_test::Values;

// The MCP after CNStoMCP, with its full point and F sized as the MCP
// evaluation leaves them before it calls a slot.
struct Converted {
  MCP *mcp = nullptr;
  MCP_Interface rec;
  Presolve_Interface hooks;
  CNS_MCP_Data *data() { return static_cast<CNS_MCP_Data *>(rec.data); }
  double *X() { return MCP_GetX(mcp); }
  double *F() { return MCP_GetF(mcp); }
  void Prepare(int size, const std::vector<double> &x) {
    DenseVector_SetSize(mcp->X, size);
    for (int i = 0; i < size; ++i) X()[i] = x[i];
    Evaluation_SetDimension(mcp->evaluation, size);
  }
};

class CnsAdapterTest : public tolmir_test::DefaultsTest {
 protected:
  // CNStoMCP, expecting success, and the installed records.
  Converted Convert(CNS *cns, int expectN, int expectNnz) {
    Converted c;
    int n = -1, nnz = -1;
    EXPECT_EQ(CNStoMCP(cns, &c.mcp, &n, &nnz), 13);
    EXPECT_NE(c.mcp, nullptr);
    EXPECT_EQ(n, expectN);
    EXPECT_EQ(nnz, expectNnz);
    MCP_GetInterface(c.mcp, &c.rec);
    MCP_GetPresolveInterface(c.mcp, &c.hooks);
    return c;
  }
};

}  // namespace

// ---- The MCP built --------------------------------------------------------

TEST_F(CnsAdapterTest, BoundOnVariableTwoOfThreeGivesOneExtraVariable) {
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  CNS_Jacobian_Structure_Constant(cns, 1);
  CNS_Jacobian_Data_Contiguous(cns, 1);
  CNS_Jacobian_Diagonal(cns, 1);
  CNS_Jacobian_Diagonal_First(cns, 1);
  // CNS working nnz = min(9, 3 + 5) = 8; the MCP gets 4 variables, 9 entries.
  Converted c = Convert(cns, 4, 9);
  ASSERT_NE(c.data(), nullptr);
  EXPECT_EQ(c.data()->n, 3);
  EXPECT_EQ(c.data()->nnz, 8);
  EXPECT_EQ(c.data()->e, 1);
  EXPECT_EQ(c.data()->cns, cns);
  EXPECT_EQ(c.data()->mcp, c.mcp);
  EXPECT_EQ(Values(c.data()->map), (std::vector<int>{1, 4, 3, 2}));
  EXPECT_EQ(h.starts, 1);

  // The flags: structure and layout pass on, the diagonal ones do not.
  EXPECT_EQ(c.mcp->jacobianStructureConstant, 1);
  EXPECT_EQ(c.mcp->jacobianDataContiguous, 1);
  EXPECT_EQ(c.mcp->jacobianDiagonal, 0);
  EXPECT_EQ(c.mcp->jacobianDiagonalFirst, 0);

  // The callback records: no start, finish or other hooks.
  EXPECT_EQ(c.rec.problem_size, &CNS_MCP_Problem_Size);
  EXPECT_EQ(c.rec.bounds, &CNS_MCP_Bounds);
  EXPECT_EQ(c.rec.function_evaluation, &CNS_MCP_Func_Eval);
  EXPECT_EQ(c.rec.jacobian_evaluation, &CNS_MCP_Jac_Eval);
  EXPECT_EQ(c.rec.start, nullptr);
  EXPECT_EQ(c.rec.finish, nullptr);
  EXPECT_EQ(c.rec.variable_name, &CNS_MCP_Var_Name);
  EXPECT_EQ(c.rec.constraint_name, &CNS_MCP_Con_Name);
  EXPECT_EQ(c.rec.basis, &CNS_MCP_Basis);
  EXPECT_EQ(c.hooks.data, c.rec.data);
  EXPECT_EQ(c.hooks.jacobian_types, &CNS_MCP_Jac_Typ);
  EXPECT_EQ(c.hooks.presolve_start, nullptr);
  EXPECT_EQ(c.hooks.row_types, nullptr);

  int n = 0, nnz = 0;
  c.rec.problem_size(c.rec.data, &n, &nnz);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(nnz, 9);

  CNSfromMCP(cns, &c.mcp);
  EXPECT_EQ(c.mcp, nullptr);
  CNS_Destroy(cns);
}

TEST_F(CnsAdapterTest, IndexMapListsBoundedVariablesInOrderAndIsItsOwnInverse) {
  struct Case {
    std::vector<double> l, u;
    std::vector<int> map;
  } cases[] = {
      {{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}, {1, 2, 3}},
      {{-kInf, 0.0, -kInf}, {kInf, 5.0, kInf}, {1, 4, 3, 2}},
      {{0.0, -kInf, -kInf, -kInf}, {kInf, kInf, kInf, 2.0}, {5, 2, 3, 6, 1, 4}},
      {{-1e30, -kInf}, {kInf, 1e25}, {1, 2}},  // beyond infinity is infinite
      {{-1e19, -kInf}, {kInf, kInf}, {3, 2, 1}},
  };
  for (const Case &c : cases) {
    const int n = (int)c.l.size();
    DenseVector *l = DenseVector_Create(n);
    DenseVector *u = DenseVector_Create(n);
    DenseVector_SetSize(l, n);
    DenseVector_SetSize(u, n);
    for (int i = 0; i < n; ++i) {
      l->data[i] = c.l[i];
      u->data[i] = c.u[i];
    }
    int e = -1;
    IDenseVector *map = CNS_MCP_CreateIndexMap(l, u, n, &e);
    EXPECT_EQ(e, (int)c.map.size() - n);
    EXPECT_EQ(Values(map), c.map);
    for (int j = 1; j <= n + e; ++j) {
      EXPECT_EQ(IDenseVector_Value(map, IDenseVector_Value(map, j)), j);
    }
    IDenseVector_Destroy(map);
    DenseVector_Destroy(l);
    DenseVector_Destroy(u);
  }
}

TEST_F(CnsAdapterTest, AllFreeVariablesKeepTheSizeAndTheDiagonalFlags) {
  Host h = LinearHost();
  h.lower = {-kInf, -kInf, -kInf};
  h.upper = {kInf, kInf, kInf};
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  CNS_Jacobian_Diagonal(cns, 1);
  CNS_Jacobian_Diagonal_First(cns, 1);
  Converted c = Convert(cns, 3, 8);
  EXPECT_EQ(c.data()->e, 0);
  EXPECT_EQ(Values(c.data()->map), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.mcp->jacobianDiagonal, 1);
  EXPECT_EQ(c.mcp->jacobianDiagonalFirst, 1);

  // The Jacobian slot then leaves the copy's diagonal flag in place.
  c.Prepare(3, {1.0, 2.0, 3.0});
  int nnz = 0;
  SparseMatrix *J = c.mcp->evaluation->J;
  EXPECT_EQ(c.rec.jacobian_evaluation(c.rec.data, 3, c.X(), 1, c.F(), &nnz, J->col->data,
                                      J->len->data, J->row->data, J->data->data),
            0);
  EXPECT_EQ(nnz, 6);
  EXPECT_TRUE(J->flags & SPARSEMATRIX_DIAGONAL);
  CNSfromMCP(cns, &c.mcp);
  CNS_Destroy(cns);
}

// ---- The slots ------------------------------------------------------------

TEST_F(CnsAdapterTest, BoundsAndBasisSlotsAppendFreeBasicExtras) {
  Host h = LinearHost();
  h.basis = {3, 3, 0};  // both start strictly inside their bounds: repaired to 1
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  Converted c = Convert(cns, 4, 9);
  double x[4], l[4], u[4];
  c.rec.bounds(c.rec.data, 4, x, l, u);
  EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{0.5, 1.5, -0.5, 0.0}));
  EXPECT_EQ(std::vector<double>(l, l + 4), (std::vector<double>{-kInf, 0.0, -kInf, -kInf}));
  EXPECT_EQ(std::vector<double>(u, u + 4), (std::vector<double>{kInf, 5.0, kInf, kInf}));
  int b[4] = {9, 9, 9, 9};
  c.rec.basis(c.rec.data, 4, b);
  EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{1, 1, 0, 1}));
  CNSfromMCP(cns, &c.mcp);
  CNS_Destroy(cns);
}

TEST_F(CnsAdapterTest, NamesOfExtraVariablesAndTheirRows) {
  struct Case {
    bool hostNames;
    bool variable;
    int i;
    const char *name;
  } cases[] = {
      {true, true, 4, "y(1)"},     {true, true, 2, "v_b"},     {true, false, 2, "s(1)"},
      {true, false, 4, "c_b"},     {true, false, 3, "c_c"},    {false, true, 1, "x[    1]"},
      {false, false, 4, "f[    2]"}, {false, false, 2, "s(1)"},
  };
  for (const Case &k : cases) {
    Host h = LinearHost();
    if (!k.hostNames) h.names.clear();
    CNS *cns = CNS_Create(3, 5);
    h.Install(cns);
    Converted c = Convert(cns, 4, 9);
    char buf[32];
    if (k.variable) {
      c.rec.variable_name(c.rec.data, k.i, buf, sizeof buf);
      EXPECT_STREQ(buf, k.name) << "variable " << k.i;
      MCP_GetOriginalVariableName(c.mcp, k.i, buf, sizeof buf);
    } else {
      c.rec.constraint_name(c.rec.data, k.i, buf, sizeof buf);
      EXPECT_STREQ(buf, k.name) << "constraint " << k.i;
      MCP_GetOriginalConstraintName(c.mcp, k.i, buf, sizeof buf);
    }
    EXPECT_STREQ(buf, k.name);
    CNSfromMCP(cns, &c.mcp);
    CNS_Destroy(cns);
  }
  // Names are cut to the buffer.
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  Converted c = Convert(cns, 4, 9);
  char small[3];
  c.rec.variable_name(c.rec.data, 4, small, sizeof small);
  EXPECT_STREQ(small, "y(");
  CNSfromMCP(cns, &c.mcp);
  CNS_Destroy(cns);
}

TEST_F(CnsAdapterTest, FunctionSlotMovesFToTheMappedRowsAndNegatesTheExtras) {
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  Converted c = Convert(cns, 4, 9);
  const std::vector<double> z = {1.0, 2.0, -1.0, 7.0};  // x1, x2, x3, y1
  c.Prepare(4, z);
  ASSERT_EQ(c.rec.function_evaluation(c.rec.data, 4, c.X(), c.F()), 0);
  const double F1 = 2 * 1.0 - 1.0 + 1, F2 = 1.0 + 2, F3 = 4 * 2.0 - 5.0 + 3;
  EXPECT_EQ(std::vector<double>(c.F(), c.F() + 4), (std::vector<double>{F1, -7.0, F3, F2}));
  // The sizes the MCP evaluation set stay; the CNS saw its own point.
  EXPECT_EQ(c.mcp->X->size, 4);
  EXPECT_EQ(c.mcp->evaluation->F->size, 4);
  EXPECT_EQ(c.mcp->evaluation->n, 4);
  EXPECT_EQ(std::vector<double>(CNS_GetX(cns), CNS_GetX(cns) + 3),
            (std::vector<double>{1.0, 2.0, -1.0}));

  h.undefined = [](const double *) { return 2; };
  EXPECT_EQ(c.rec.function_evaluation(c.rec.data, 4, c.X(), c.F()), 1);
  CNSfromMCP(cns, &c.mcp);
  CNS_Destroy(cns);
}

TEST_F(CnsAdapterTest, JacobianSlotMapsRowsAndAddsMinusOneColumns) {
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  Converted c = Convert(cns, 4, 9);
  const std::vector<double> z = {1.0, 2.0, -1.0, 7.0};
  c.Prepare(4, z);
  SparseMatrix *J = c.mcp->evaluation->J;
  SparseMatrix_SetFlags(J, SPARSEMATRIX_DIAGONAL | SPARSEMATRIX_COMPACT);
  int nnz = SparseMatrix_GetMaxNonzeros(J);
  ASSERT_EQ(c.rec.jacobian_evaluation(c.rec.data, 4, c.X(), 1, c.F(), &nnz, J->col->data,
                                      J->len->data, J->row->data, J->data->data),
            0);
  // Five CNS entries, the zero diagonal of column 2 and the extra column.
  EXPECT_EQ(nnz, 7);
  EXPECT_EQ(J->nonzeros, 7);
  EXPECT_EQ(c.mcp->evaluation->nonzeros, 7);
  EXPECT_EQ(J->rows, 4);
  EXPECT_EQ(J->cols, 4);
  EXPECT_EQ(J->flags, 0);
  // MCP rows: F1 in row 1, F2 in row 4, F3 in row 3, -y(1) in row 2.
  const std::vector<double> expected = {
      2, 0, 0, 1,   // column 1: dF1, d(-y), dF3, dF2
      0, 0, 4, 0,   // column 2 (with the zero diagonal of F2, in row 4)
      1, 0, 5, 0,   // column 3
      0, -1, 0, 0}; // column 4: d(-y)/dy
  EXPECT_EQ(Dense(4, J->col->data, J->len->data, J->row->data, J->data->data), expected);
  // The added zero sits in column 2 at MCP row 4; the extra column holds one entry.
  EXPECT_EQ(J->len->data[1], 2);
  EXPECT_EQ(J->row->data[J->col->data[1]], 4);
  EXPECT_EQ(J->data->data[J->col->data[1]], 0.0);
  EXPECT_EQ(J->len->data[3], 1);
  EXPECT_EQ(J->row->data[J->col->data[3] - 1], 2);
  // F as the function slot gives it.
  const double F1 = 2 * 1.0 - 1.0 + 1, F2 = 1.0 + 2, F3 = 4 * 2.0 - 5.0 + 3;
  EXPECT_EQ(std::vector<double>(c.F(), c.F() + 4), (std::vector<double>{F1, -7.0, F3, F2}));

  h.undefined = [](const double *) { return 1; };
  nnz = SparseMatrix_GetMaxNonzeros(J);
  EXPECT_EQ(c.rec.jacobian_evaluation(c.rec.data, 4, c.X(), 1, c.F(), &nnz, J->col->data,
                                      J->len->data, J->row->data, J->data->data),
            1);
  CNSfromMCP(cns, &c.mcp);
  CNS_Destroy(cns);
}

TEST_F(CnsAdapterTest, SlotsWorkThroughTheMcpEvaluation) {
  // The MCP's own evaluation calls the slots on its arrays and checks the
  // Jacobian they return.
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  Converted c = Convert(cns, 4, 9);
  c.mcp->fullN = 4;  // as the presolve driver leaves an unreduced problem
  c.mcp->n = 4;
  c.mcp->nnz = 9;
  DenseVector *z = DenseVector_Create(4);
  DenseVector_SetSize(z, 4);
  const double values[] = {1.0, 2.0, -1.0, 7.0};
  for (int i = 0; i < 4; ++i) z->data[i] = values[i];
  Evaluation *e = Evaluation_Create(4, 4 + 9);
  ASSERT_EQ(MCP_EvaluateJacobian(c.mcp, z, e), 1);
  // The MCP's copy adds zero diagonals to columns 2 (row 2 is -y(1)) and 4.
  EXPECT_EQ(e->nonzeros, 9);
  std::vector<double> D = Dense(4, e->J->col->data, e->J->len->data, e->J->row->data,
                                e->J->data->data);
  EXPECT_EQ(D[3 * 4 + 1], -1.0);
  EXPECT_EQ(D[0 * 4 + 3], 1.0);
  ASSERT_EQ(MCP_EvaluateFunction(c.mcp, z, e), 1);
  EXPECT_EQ(e->F->data[1], -7.0);
  EXPECT_EQ(e->F->data[3], 1.0 + 2);
  Evaluation_Destroy(e);
  DenseVector_Destroy(z);
  CNSfromMCP(cns, &c.mcp);
  CNS_Destroy(cns);
}

void EvaluateMcpOverABadCnsJacobian() {
  RouteErrorsToStderr();
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  MCP *mcp = nullptr;
  CNStoMCP(cns, &mcp, nullptr, nullptr);
  mcp->fullN = 4;
  mcp->n = 4;
  mcp->nnz = 9;
  h.entries[4].row = 4;  // column 3's second entry leaves the 3 CNS rows
  DenseVector *z = DenseVector_Create(4);
  DenseVector_Fill(z, 4, 0.0);
  Evaluation *e = Evaluation_Create(4, 4 + 9);
  MCP_EvaluateJacobian(mcp, z, e);
}

TEST_F(CnsAdapterTest, BadHostJacobianMetThroughTheMcpIsReportedForTheCns) {
  // The check runs on the CNS host's own data, with the CNS's sizes, before
  // the adapter maps anything.
  EXPECT_EXIT(EvaluateMcpOverABadCnsJacobian(), ::testing::ExitedWithCode(255),
              "^CNS: Jacobian evaluation: column 3, entry 5: row index 4 outside "
              "1 \\.\\. 3\\.\n$");
}

TEST_F(CnsAdapterTest, EntryTypesFollowTheMcpEntryOrder) {
  struct Case {
    std::vector<int> hostTypes;  // empty: no hook (every entry 1)
    std::vector<int> expected;
  } cases[] = {
      // column 1: 2 entries; column 2: 1 entry + zero diagonal; column 3: 2
      // entries; the extra column.
      {{}, {1, 1, 1, 0, 1, 1, 0}},
      {{0, 1, 0, 1, 0}, {0, 1, 0, 0, 1, 0, 0}},
  };
  for (const Case &k : cases) {
    Host h = LinearHost();
    h.entryTypes = k.hostTypes;
    CNS *cns = CNS_Create(3, 5);
    h.Install(cns);
    Converted c = Convert(cns, 4, 9);
    std::vector<int> types(7, -1);
    c.hooks.jacobian_types(c.hooks.data, 7, types.data());
    EXPECT_EQ(types, k.expected);
    // A second call reuses the work vector.
    c.hooks.jacobian_types(c.hooks.data, 7, types.data());
    EXPECT_EQ(types, k.expected);
    CNSfromMCP(cns, &c.mcp);
    CNS_Destroy(cns);
  }
}

void CallTypesWithWrongCount() {
  RouteErrorsToStderr();
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  MCP *mcp = nullptr;
  CNStoMCP(cns, &mcp, nullptr, nullptr);
  Presolve_Interface hooks;
  MCP_GetPresolveInterface(mcp, &hooks);
  int types[6];
  hooks.jacobian_types(hooks.data, 6, types);
}

TEST_F(CnsAdapterTest, EntryTypeCountThatDiffersIsAnError) {
  EXPECT_EXIT(CallTypesWithWrongCount(), ::testing::ExitedWithCode(255),
              "CNS_MCP\\(353\\): CNS_MCP_Jac_Typ: sizes do not match");
}

void CallFunctionSlotWithForeignArrays() {
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  MCP *mcp = nullptr;
  CNStoMCP(cns, &mcp, nullptr, nullptr);
  MCP_Interface rec;
  MCP_GetInterface(mcp, &rec);
  double x[4] = {0, 0, 0, 0}, f[4];
  rec.function_evaluation(rec.data, 4, x, f);
}

TEST_F(CnsAdapterTest, SlotsRefuseArraysOtherThanTheMcpsOwn) {
  EXPECT_EXIT(CallFunctionSlotWithForeignArrays(), ::testing::ExitedWithCode(255),
              "FATAL ERROR.*CNS_MCP_Func_Eval: arrays are not the MCP's own");
}

// ---- Failure paths and the way back ---------------------------------------

TEST_F(CnsAdapterTest, FailedStartReturnsItsCodeAfterFinish) {
  struct Case {
    const char *what;
    std::function<void(Host &)> spoil;
    int code;
  } cases[] = {
      {"empty", [](Host &h) { h.n = 0; }, 1},
      {"crossing bounds", [](Host &h) { h.lower[1] = 6.0; }, 7},
      {"undefined", [](Host &h) { h.undefined = [](const double *) { return 1; }; }, 8},
  };
  for (const Case &k : cases) {
    Host h = LinearHost();
    k.spoil(h);
    CNS *cns = CNS_Create(3, 5);
    h.Install(cns);
    CaptureOutput out;
    MCP *mcp = reinterpret_cast<MCP *>(&h);  // overwritten with null
    int n = -1;
    EXPECT_EQ(CNStoMCP(cns, &mcp, &n, nullptr), k.code) << k.what;
    EXPECT_EQ(mcp, nullptr);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(h.finishes, 1) << k.what;
    CNSfromMCP(cns, &mcp);  // nothing to do
    CNS_Destroy(cns);
  }
}

TEST_F(CnsAdapterTest, CnsFromMcpWithoutASolveFreesTheConversionAndKeepsTheStart) {
  ASSERT_EQ(Workspace_Pool, nullptr) << "a work pool reference leaked from an earlier test";
  CountingMemory memory;
  {
    Host h = LinearHost();
    h.basis = {0, 3, 0};  // x2 = 1.5 inside its bounds: repaired to basic
    CNS *cns = CNS_Create(3, 5);
    h.Install(cns);
    const long before = memory.blocksLive();
    MCP *mcp = nullptr;
    ASSERT_EQ(CNStoMCP(cns, &mcp, nullptr, nullptr), 13);
    // Entry types create the adapter's work vector.
    Presolve_Interface hooks;
    MCP_GetPresolveInterface(mcp, &hooks);
    int types[7];
    hooks.jacobian_types(hooks.data, 7, types);
    EXPECT_GT(memory.blocksLive(), before);
    CNSfromMCP(cns, &mcp);
    EXPECT_EQ(mcp, nullptr);
    EXPECT_EQ(memory.blocksLive(), before);
    EXPECT_EQ(h.finishes, 1);
    EXPECT_EQ(h.finishX, h.start);
    EXPECT_EQ(std::vector<int>(CNS_GetB(cns), CNS_GetB(cns) + 3),
              (std::vector<int>{0, 1, 0}));
    CNS_Destroy(cns);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.mismatches(), 0);
}

void HandBackAForeignMcp() {
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  h.Install(cns);
  MCP *mcp = MCP_Create(3, 3);
  CNSfromMCP(cns, &mcp);
}

void HandBackToAnotherCns() {
  Host h = LinearHost();
  CNS *cns = CNS_Create(3, 5);
  CNS *other = CNS_Create(3, 5);
  h.Install(cns);
  MCP *mcp = nullptr;
  CNStoMCP(cns, &mcp, nullptr, nullptr);
  CNSfromMCP(other, &mcp);
}

TEST_F(CnsAdapterTest, CnsFromMcpRefusesAnMcpItDidNotBuild) {
  EXPECT_EXIT(HandBackAForeignMcp(), ::testing::ExitedWithCode(255),
              "FATAL ERROR.*not built by CNStoMCP for this CNS");
  EXPECT_EXIT(HandBackToAnotherCns(), ::testing::ExitedWithCode(255),
              "FATAL ERROR.*not built by CNStoMCP for this CNS");
}

// ---- End to end ------------------------------------------------------------

// F1 = x1^2 - 1 with x1 in [0, 10] (the bound excludes the root -1),
// F2 = x2^3 - 8 + (x1 - 1) free, F3 = x3 - x1 - x2 with x3 >= 0.
// The only solution in the bounds is (1, 2, 3).
Host NonlinearHost() {
  Host h(3);
  h.function = [](const double *x, double *f) {
    f[0] = x[0] * x[0] - 1;
    f[1] = x[1] * x[1] * x[1] - 8 + (x[0] - 1);
    f[2] = x[2] - x[0] - x[1];
  };
  h.entries = {{1, 1, [](const double *x) { return 2 * x[0]; }},
               {1, 2, [](const double *) { return 1.0; }},
               {1, 3, [](const double *) { return -1.0; }},
               {2, 2, [](const double *x) { return 3 * x[1] * x[1]; }},
               {2, 3, [](const double *) { return -1.0; }},
               {3, 3, [](const double *) { return 1.0; }}};
  h.lower = {0.0, -kInf, 0.0};
  h.upper = {10.0, kInf, kInf};
  h.start = {5.0, 1.0, 0.0};
  return h;
}

TEST_F(CnsAdapterTest, CnsIsSolvedThroughTheMcpAndLeavesNoAllocationBehind) {
  ASSERT_EQ(Workspace_Pool, nullptr) << "a work pool reference leaked from an earlier test";
  CountingMemory memory;
  {
    Options *options = Options_Create();
    Tolmir_AddOptions(options);
    Options_Default(options);
    // The solver stops at a residual of 1e-6 by default; F is checked to 1e-8.
    ASSERT_EQ(Options_SetDouble(options, "convergence_tolerance", 1e-12), 0);
    // With presolve on and a constant structure the MCP's presolve asks the
    // adapter for the entry types (which asks the host).
    ASSERT_EQ(Options_SetBoolean(options, "presolve", 1), 0);
    Host h = NonlinearHost();
    h.entryTypes = {1, 0, 0, 1, 0, 0};
    CNS *cns = CNS_Create(3, 6);
    h.Install(cns);
    CNS_Jacobian_Structure_Constant(cns, 1);
    MCP *mcp = nullptr;
    int n = 0, nnz = 0;
    ASSERT_EQ(CNStoMCP(cns, &mcp, &n, &nnz), 13);
    EXPECT_EQ(n, 5);
    Information info;
    memset(&info, 0, sizeof info);
    info.outputMode = 7;
    EXPECT_EQ(Tolmir_Solve(mcp, &info), 1);
    CNSfromMCP(cns, &mcp);
    EXPECT_EQ(mcp, nullptr);

    // F at the returned point, computed here.
    const double *x = CNS_GetX(cns);
    double f[3];
    h.function(x, f);
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(f[i]), 1e-8) << "F_" << i + 1;
    EXPECT_NEAR(x[0], 1.0, 1e-8);
    EXPECT_NEAR(x[1], 2.0, 1e-8);
    EXPECT_NEAR(x[2], 3.0, 1e-8);
    // The CNS holds F and J at its solution.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CNS_GetF(cns)[i], f[i]);
    int jn, *col, *len, *row;
    double *val;
    CNS_GetJ(cns, &jn, &col, &len, &row, &val);
    EXPECT_EQ(jn, 6);
    EXPECT_EQ(h.finishes, 1);
    EXPECT_EQ(h.finishX, std::vector<double>(x, x + 3));
    EXPECT_GE(h.typeCalls, 1);

    CNS_Destroy(cns);
    Options_Destroy(options);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(memory.mismatches(), 0);
}
