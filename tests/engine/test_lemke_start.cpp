// Starting bases, covering column, start vector and the repair of singular
// bases; the release of a run left by an interrupt.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/interrupt.h"
#include "core/lcp.h"
#include "core/sparse_matrix.h"
#include "engine/lemke.h"
#include "engine/lemke_fixture.h"
#include "engine/lemke_options.h"
#include "engine/lemke_start.h"
#include "factor/basis.h"
#include "factor/basis_options.h"
#include "support/capture_output.h"
#include "support/counting_memory.h"
#include "tolmir_basis.h"
#include "tolmir_interrupt.h"

namespace lemke_test {
namespace {

// Column 4n+1 of the working matrix after a run, as a dense vector; the test
// holds a reference on the state so that it outlives the run.
std::vector<double> CoveringColumn(int n) {
  Lemke_State *s = Lemke_GetState();
  std::vector<double> d(n, 0.0);
  const SparseMatrix *A = s->A;
  int j = 4 * n + 1;
  EXPECT_EQ(SparseMatrix_GetCols(A), j);
  int start = IDenseVector_Value(SparseMatrix_GetColArray(A), j);
  int len = IDenseVector_Value(SparseMatrix_GetLenArray(A), j);
  for (int k = start; k < start + len; ++k)
    d[IDenseVector_Value(SparseMatrix_GetRowArray(A), k) - 1] = DenseVector_Value(SparseMatrix_GetDataArray(A), k);
  return d;
}

// The library's stream, computed here from its formula.
std::vector<int> Draws(unsigned seed, int count) {
  std::vector<int> r;
  unsigned state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 214013u + 2531011u;
    r.push_back(static_cast<int>((state >> 16) & 0x7fff));
  }
  return r;
}

TEST_F(LemkeTest, LemkeStartWithFiniteLowerBoundsCoversWithOnes) {
  Lemke_Create(3, 9);
  Problem p = Dense(3, {4, -1, 0, -1, 4, -1, 0, -1, 4}, {-1, 2, -3}, {0, -2, 1}, {kInf, kInf, 5});
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(CoveringColumn(3), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(Lemke_GetState()->rayStart, 1);
  EXPECT_NE(out.status().find("  ** WARNING **\nLemke Start.\n"), std::string::npos);
  Lemke_Destroy();
}

TEST_F(LemkeTest, RandomCoveringVectorSkipsFreeVariables) {
  // Variable 1 is free (z_1 basic, coefficient 0, no draw); variables 2 and 3
  // have w basic and take the first two draws after seeding with 1001.
  LemkeOptions[OPT_LEMKE_RAY_TYPE].intValue = LEMKE_RAY_RANDOM;
  Problem p = Dense(3, {3, 1, 0, 1, 3, 1, 0, 1, 3}, {1, -2, 3}, {-kInf, 0, 0}, {kInf, kInf, kInf});
  std::vector<int> r = Draws(1001u, 2);
  std::srand(77);
  int expectedHost = std::rand();
  std::srand(77);
  Lemke_Create(3, 9);
  Result first = RunLemke(p, 0, 0);
  EXPECT_EQ(std::rand(), expectedHost);  // the host's stream is untouched
  std::vector<double> d1 = CoveringColumn(3);
  // d = B c with c = (0, -(1 + r1), -(1 + r2)) and w columns -e_i; column 1
  // (z_1) contributes nothing.
  EXPECT_EQ(d1, (std::vector<double>{0.0, 1.0 + r[0], 1.0 + r[1]}));
  Result second = RunLemke(p, 0, 0);
  EXPECT_EQ(CoveringColumn(3), d1);
  EXPECT_EQ(first.status, LEMKE_SOLVED);
  EXPECT_EQ(second.status, LEMKE_SOLVED);
  EXPECT_LT(MinMapResidual(p, first.z), 1e-8);
  Lemke_Destroy();
}

TEST_F(LemkeTest, UniformAndDecreasingCoveringVectors) {
  Problem p = Dense(2, {2, 1, 1, 2}, {-1, -1}, {0, 0}, {kInf, kInf});
  Lemke_Create(2, 4);
  LemkeOptions[OPT_LEMKE_RAY_TYPE].intValue = LEMKE_RAY_UNIFORM;
  EXPECT_EQ(RunLemke(p, 0, 0).status, LEMKE_SOLVED);
  EXPECT_EQ(CoveringColumn(2), (std::vector<double>{1.5, 2.0}));
  LemkeOptions[OPT_LEMKE_RAY_TYPE].intValue = LEMKE_RAY_DECREASING;
  EXPECT_EQ(RunLemke(p, 0, 0).status, LEMKE_SOLVED);
  EXPECT_EQ(CoveringColumn(2), (std::vector<double>{2.0, 1.5}));
  // An upper-bounded variable has v basic: d = B c with B column +e_i.
  Problem upper = Dense(1, {1}, {1}, {-kInf}, {3});
  LemkeOptions[OPT_LEMKE_RAY_TYPE].intValue = LEMKE_RAY_STANDARD;
  EXPECT_EQ(RunLemke(upper, 0, 0).status, LEMKE_SOLVED);
  EXPECT_EQ(CoveringColumn(1), (std::vector<double>{-1.0}));
  Lemke_Destroy();
}

TEST_F(LemkeTest, StartVectorIsUsedOnceByACoveringStart) {
  Problem p = Dense(3, {4, -1, 0, -1, 4, -1, 0, -1, 4}, {-1, 2, -3}, {0, 0, 0}, {kInf, kInf, kInf});
  double coefficients[3] = {-2.0, -3.0, -4.0};
  Lemke_Create(3, 9);

  // A residual start (given basis) leaves it in place.
  Lemke_StartVector = coefficients;
  EXPECT_EQ(RunLemke(p, 1, 1).status, LEMKE_SOLVED);
  EXPECT_EQ(Lemke_StartVector, coefficients);

  // The covering-vector start takes it (w columns -e_i: d = -c) and clears it.
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(CoveringColumn(3), (std::vector<double>{2.0, 3.0, 4.0}));
  EXPECT_EQ(Lemke_StartVector, nullptr);
  EXPECT_LT(MinMapResidual(p, r.z), 1e-8);

  // A basic z keeps its built-in coefficient: variable 1 free.
  Problem q = Dense(2, {2, 1, 1, 2}, {-1, -1}, {-kInf, 0}, {kInf, kInf});
  Lemke_StartVector = coefficients;
  EXPECT_EQ(RunLemke(q, 0, 0).status, LEMKE_SOLVED);
  EXPECT_EQ(CoveringColumn(2), (std::vector<double>{0.0, 3.0}));
  Lemke_Destroy();
  Lemke_StartVector = nullptr;
}

TEST_F(LemkeTest, AdvancedLemkeStartSwitchesBoxedBasicVariables) {
  // z_1 interior of [0, 1] is basic in the converted basis; the advanced
  // Lemke start puts w_1 in its place and reports point start unused.
  Problem p = Dense(2, {2, 1, 1, 2}, {-1, -1}, {0, 0}, {1, kInf});
  p.x0 = {0.5, 0.0};
  p.basis = {1, 0};
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 0, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.basisStartUsed, 0);
  EXPECT_EQ(r.info.pointStartUsed, 0);
  EXPECT_NE(out.status().find("Advanced Lemke Start.\n"), std::string::npos);
  EXPECT_LT(MinMapResidual(p, r.z), 1e-8);

  Problem unboxed = Dense(2, {2, 1, 1, 2}, {-1, -1}, {0, 0}, {kInf, kInf});
  unboxed.x0 = {0.5, 0.0};
  unboxed.basis = {1, 0};
  Result u = RunLemke(unboxed, 0, 1);
  EXPECT_EQ(u.info.pointStartUsed, 1);
}

TEST_F(LemkeTest, AdvancedLemkeStartKeepsArtificialsOfTheGivenBasis) {
  // "Passed through" statuses put artificials into the converted basis; the
  // advanced Lemke start keeps them (with z_i to enter when they leave), so
  // the run follows the residual and drives them out.
  Problem p = Dense(2, {2, 1, 1, 2}, {-3, -3}, {0, 0}, {kInf, kInf});
  p.x0 = {0.5, 0.5};
  p.basis = {2, 2};
  Lemke_Create(2, 4);
  Result r = RunLemke(p, 0, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(Lemke_GetState()->rayStart, 0);
  EXPECT_EQ(r.info.basisStartUsed, 0);
  EXPECT_EQ(r.info.pointStartUsed, 1);
  EXPECT_NEAR(r.z[0], 1.0, 1e-12);
  EXPECT_NEAR(r.z[1], 1.0, 1e-12);
  EXPECT_EQ(r.statuses, (std::vector<int>{1, 1}));
  Lemke_Destroy();
}

TEST_F(LemkeTest, AdvancedBasisStartUsesThePointAndF) {
  Problem p = Dense(2, {2, 1, 1, 2}, {-1, 3}, {0, 0}, {kInf, kInf});
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 0);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.basisStartUsed, 1);
  EXPECT_EQ(r.info.pointStartUsed, 0);
  EXPECT_NE(out.status().find("Advanced Basis Start.\n"), std::string::npos);
  EXPECT_NEAR(r.z[0], 0.5, 1e-12);
  EXPECT_EQ(r.z[1], 0.0);
}

TEST_F(LemkeTest, ZeroResidualIsNotScaled) {
  Problem p = Dense(1, {2}, {-2}, {0}, {kInf});
  p.x0 = {1.0};
  p.basis = {1};
  tolmir_test::CaptureOutput out;
  Lemke_Create(1, 1);
  Result r = RunLemke(p, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.majorIterations, 1);
  EXPECT_EQ(Lemke_GetState()->residualScaled, 0);
  EXPECT_EQ(out.status().find("Residual scaled"), std::string::npos);
  EXPECT_EQ(r.z, std::vector<double>{1.0});
  Lemke_Destroy();
}

TEST_F(LemkeTest, ResidualIsScaledByItsLargestMagnitude) {
  Problem p = Dense(2, {2, 0, 0, 2}, {-8, -2}, {0, 0}, {kInf, kInf});
  p.basis = {1, 1};
  tolmir_test::CaptureOutput out;
  Lemke_Create(2, 2);
  Result r = RunLemke(p, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_NE(out.status().find("Residual scaled (8.000000e+00).\n"), std::string::npos) << out.status();
  EXPECT_EQ(Lemke_GetState()->residualScale, 8.0);
  EXPECT_NEAR(r.z[0], 4.0, 1e-12);
  EXPECT_NEAR(r.z[1], 1.0, 1e-12);
  Lemke_Destroy();
}

TEST_F(LemkeTest, StatusConversionOfTheGivenBasis) {
  // No status given, z at its lower bound: z basic when F = 0, w basic when
  // F > 0.  The given basis is used as converted (residual start, t = 1
  // falls to 0 at once because the residual is zero).
  struct Case {
    double q;
    int status;
  } cases[] = {{0.0, 1}, {2.0, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.q);
    Problem p = Dense(1, {1}, {c.q}, {0}, {kInf});
    p.basis = {0};
    Result r = RunLemke(p, 1, 1);
    EXPECT_EQ(r.status, LEMKE_SOLVED);
    EXPECT_EQ(r.info.majorIterations, 1);
    EXPECT_EQ(r.info.basisStartUsed, 1);
    EXPECT_EQ(r.info.pointStartUsed, 1);
    EXPECT_EQ(r.statuses, std::vector<int>{c.status});
    EXPECT_EQ(r.z, std::vector<double>{0.0});
  }
}

TEST_F(LemkeTest, InconsistentStatusIsConvertedWithAWarning) {
  // "At upper bound" for a start below the lower bound (which the model
  // record passes on): projected to the lower bound, w is made basic.
  Problem p = Dense(1, {1}, {2}, {0}, {1});
  p.x0 = {-1.0};
  p.basis = {4};
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_NE(out.status().find("  ** WARNING **\nInconsistent Basis.\n"), std::string::npos);
  EXPECT_EQ(r.statuses, std::vector<int>{3});

  // "Passed through" for an interior point becomes its artificial; the
  // residual start then drives the artificial out.
  Problem q = Dense(2, {2, 1, 1, 2}, {-3, -3}, {0, 0}, {kInf, kInf});
  q.x0 = {0.5, 0.5};
  q.basis = {2, 2};
  out.clear();
  Result a = RunLemke(q, 1, 1);
  EXPECT_EQ(a.status, LEMKE_SOLVED);
  EXPECT_NE(out.status().find("Artificials: 2\n"), std::string::npos) << out.status();
  EXPECT_LT(MinMapResidual(q, a.z), 1e-8);
  EXPECT_NEAR(a.z[0], 1.0, 1e-12);
  EXPECT_NEAR(a.z[1], 1.0, 1e-12);
}

TEST_F(LemkeTest, SingularGivenBasisIsRepairedWithLusol) {
  // Both z basic with M singular: LUSOL finds one dependent column; the
  // repair puts a slack or artificial in its place and the run solves.
  Problem p = Dense(2, {1, 1, 1, 1}, {-2, -2}, {0, 0}, {kInf, kInf});
  p.x0 = {1.0, 1.0};
  p.basis = {1, 1};
  p.names = {"alpha", "beta"};
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1, 3);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.basisStartUsed, 1);
  EXPECT_EQ(r.info.pointStartUsed, 0);
  EXPECT_LT(MinMapResidual(p, r.z), 1e-8);
  const std::string &status = out.status();
  EXPECT_NE(status.find("Lemke: GivenBasis not factored.\n"), std::string::npos) << status;
  EXPECT_NE(status.find("Lemke: Factor: 1 singularities.\n"), std::string::npos);
  EXPECT_NE(status.find("Crash: Factor: singular constraint: "), std::string::npos);
  EXPECT_NE(status.find("Slack change            : 0\n"), std::string::npos);
  EXPECT_NE(status.find("Artificial identity cols: 1\n"), std::string::npos);
  EXPECT_NE(status.find("Artificial          cols: 0\n"), std::string::npos);
  EXPECT_NE(status.find("Total Artificials       : 1\n"), std::string::npos);
  // The singularity messages reach the log only with their option.
  EXPECT_EQ(out.log().find("singularities"), std::string::npos);
  EXPECT_EQ(r.info.outputUsed & 2, 2);
}

TEST_F(LemkeTest, SingularityMessagesFollowTheirOption) {
  Problem p = Dense(2, {1, 1, 1, 1}, {-2, -2}, {0, 0}, {kInf, kInf});
  p.x0 = {1.0, 1.0};
  p.basis = {1, 1};
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 1;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_NE(out.log().find("Lemke: Factor: 1 singularities.\n"), std::string::npos) << out.log();
  EXPECT_NE(out.log().find("Crash: Factor: singular constraint: "), std::string::npos);
  EXPECT_EQ(r.info.outputUsed & 1, 1);
  BasisOptions[OPT_OUTPUT_FACTORIZATION_SINGULARITIES].boolValue = 0;
}

TEST_F(LemkeTest, ZeroColumnAtItsLowerBoundBecomesItsSlack) {
  // Column 1 of M is empty: z_1 is the dependent column, at its lower bound,
  // and w_1 takes its place.
  Problem p = Dense(2, {0, 0, 0, 1}, {1, -1}, {0, 0}, {kInf, kInf});
  p.basis = {1, 1};
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_NE(out.status().find("Slack change            : 1\n"), std::string::npos) << out.status();
  EXPECT_NE(out.status().find("Total Artificials       : 0\n"), std::string::npos);
  EXPECT_LT(MinMapResidual(p, r.z), 1e-8);
}

TEST_F(LemkeTest, UnrepairableGivenBasisFallsThroughTheCascade) {
  LemkeOptions[OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS].intValue = 0;
  Problem p = Dense(2, {1, 1, 1, 1}, {-2, -2}, {0, 0}, {kInf, kInf});
  p.x0 = {1.0, 1.0};
  p.basis = {1, 1};
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 1, 1);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  const std::string &status = out.status();
  size_t a = status.find("Lemke: GivenBasis not factored.\n");
  size_t b = status.find("Lemke: Basis: given basis not invertible.  Generating basis.\n");
  size_t c = status.find("Advanced Basis Start.\n");
  ASSERT_NE(a, std::string::npos) << status;
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(status.find("Slack change"), std::string::npos);  // no repair pass
  EXPECT_LT(MinMapResidual(p, r.z), 1e-8);
}

// ---------------------------------------------------------------------------
// Repair on a scripted basis method: factor fails as told, the singular
// pairs are given by the test.

struct Script {
  std::vector<int> factorResults;  // popped from the front; 0 when empty
  std::vector<std::pair<int, int>> pairs;  // (row, position)
  std::vector<std::pair<int, int>> laterPairs;  // used after the first factor call, when given
  int factorCalls = 0;
  const std::vector<std::pair<int, int>> &Current() const {
    return (factorCalls >= 1 && !laterPairs.empty()) ? laterPairs : pairs;
  }
};
Script script;

void *ScriptCreate(int, int, int) { return &script; }
void ScriptDestroy(void *) {}
void ScriptSize(void *, int, int, int) {}
int ScriptFactor(void *, SparseMatrix *, IDenseVector *) {
  script.factorCalls += 1;
  if (script.factorResults.empty()) return 0;
  int r = script.factorResults.front();
  script.factorResults.erase(script.factorResults.begin());
  return r;
}
int ScriptNumSingular(void *) { return static_cast<int>(script.Current().size()); }
void ScriptGetSingular(void *, int k, int *row, int *position) {
  *row = script.Current()[k - 1].first;
  *position = script.Current()[k - 1].second;
}
Basis_Interface scripted = {ScriptCreate, ScriptDestroy, ScriptSize, ScriptFactor, nullptr, nullptr,
                            nullptr,      ScriptNumSingular, ScriptGetSingular, nullptr};

class RepairTest : public LemkeTest {
 protected:
  void SetUp() override {
    LemkeTest::SetUp();
    script = Script{};
    Basis_SetInterface(&scripted);
  }
  void TearDown() override {
    if (Lemke_GetState() != nullptr) Lemke_Destroy();
    Basis_LUSOL();
    LemkeTest::TearDown();
  }
  // A state of n = 8 with A = [I -I I I], every w basic, x = 0 except the
  // given z values, bounds z in [0, 10].
  Lemke_State *Make(const std::vector<double> &z) {
    const int n = 8;
    Lemke_State *s = Lemke_Create(n, n);
    s->n = n;
    s->outputMode = 0;
    SparseMatrix *A = s->A;
    SparseMatrix_SetRows(A, n);
    SparseMatrix_SetCols(A, 0);
    SparseMatrix_SetNonzeros(A, 0);
    SparseMatrix_AppendIdentity(A, n);
    SparseMatrix_AppendNegIdentity(A, n);
    SparseMatrix_AppendIdentity(A, n);
    SparseMatrix_AppendIdentity(A, n);
    DenseVector_Zero(s->x, 4 * n + 1);
    DenseVector_Zero(s->lower, 4 * n + 1);
    DenseVector_Fill(s->upper, 4 * n + 1, 1e20);
    for (int i = 1; i <= n; ++i) {
      DenseVector_SetValue(s->upper, i, 10.0);
      DenseVector_SetValue(s->x, i, z[i - 1]);
    }
    IDenseVector_Zero(s->basis, n);
    IDenseVector_Zero(s->artificialMap, n);
    for (int k = 1; k <= n; ++k) IDenseVector_SetValue(s->basis, k, n + k);
    return s;
  }
  static int EntryRow(const SparseMatrix *A, int j) {
    return IDenseVector_Value(SparseMatrix_GetRowArray(A), IDenseVector_Value(SparseMatrix_GetColArray(A), j));
  }
};

TEST_F(RepairTest, DependentSlackGetsAMovedArtificial) {
  // w_4 (column n+4 = 12) at position 4 reported with row 7.
  Lemke_State *s = Make(std::vector<double>(8, 0.0));
  script.pairs = {{7, 4}};
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Lemke_Factor(nullptr), 1);
  EXPECT_EQ(IDenseVector_Value(s->basis, 4), 3 * 8 + 4);
  EXPECT_EQ(IDenseVector_Value(s->artificialMap, 4), 8 + 4);
  EXPECT_EQ(EntryRow(s->A, 3 * 8 + 4), 7);
  EXPECT_EQ(out.status(),
            "  ** WARNING **\nSlack change            : 0\n"
            "  ** WARNING **\nArtificial identity cols: 0\n"
            "  ** WARNING **\nArtificial          cols: 1\n"
            "  ** WARNING **\nTotal Artificials       : 1\n");
}

TEST_F(RepairTest, DependentStructuralColumns) {
  // Positions 1, 2, 3 hold z_1 (at its lower bound), z_2 (at its upper
  // bound) and z_3 (inside), each reported with its own row.
  Lemke_State *s = Make({0.0, 10.0, 5.0, 0, 0, 0, 0, 0});
  for (int k = 1; k <= 3; ++k) IDenseVector_SetValue(s->basis, k, k);
  script.pairs = {{1, 1}, {2, 2}, {3, 3}};
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Lemke_Factor(nullptr), 1);
  EXPECT_EQ(IDenseVector_Value(s->basis, 1), 8 + 1);      // w_1
  EXPECT_EQ(IDenseVector_Value(s->basis, 2), 16 + 2);     // v_2
  EXPECT_EQ(IDenseVector_Value(s->basis, 3), 24 + 3);     // a_3
  EXPECT_EQ(IDenseVector_Value(s->artificialMap, 3), 3);
  EXPECT_EQ(EntryRow(s->A, 24 + 3), 3);
  EXPECT_NE(out.status().find("Slack change            : 2\n"), std::string::npos);
  EXPECT_NE(out.status().find("Artificial identity cols: 1\n"), std::string::npos);
  EXPECT_NE(out.status().find("Total Artificials       : 1\n"), std::string::npos);
}

TEST_F(RepairTest, DependentArtificialEndsTheRepair) {
  Lemke_State *s = Make(std::vector<double>(8, 0.0));
  IDenseVector_SetValue(s->basis, 2, 3 * 8 + 2);
  script.pairs = {{5, 2}};
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Lemke_Factor(nullptr), 0);
  EXPECT_EQ(out.status(), "  ** WARNING **\nArtificial causes problem.\n");
  EXPECT_EQ(script.factorCalls, 0);
}

TEST_F(RepairTest, PassesAreLimited) {
  Make(std::vector<double>(8, 0.0));
  script.pairs = {{7, 4}};
  script.laterPairs = {{6, 3}};
  script.factorResults = {3, 3, 3};
  LemkeOptions[OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS].intValue = 2;
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Lemke_Factor(nullptr), 0);
  EXPECT_EQ(script.factorCalls, 2);

  LemkeOptions[OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS].intValue = 0;
  out.clear();
  script.factorCalls = 0;
  EXPECT_EQ(Lemke_Factor(nullptr), 0);
  EXPECT_TRUE(out.calls().empty());
  EXPECT_EQ(script.factorCalls, 0);
}

TEST_F(RepairTest, SecondArtificialOfOneVariableIsNotPlacedTwice) {
  // Positions 4 and 5 hold columns of variable 4 (w_4 and v_4): the second
  // would need artificial 3n+4 again; it is left alone for the next pass.
  Lemke_State *s = Make(std::vector<double>(8, 0.0));
  IDenseVector_SetValue(s->basis, 5, 2 * 8 + 4);
  script.pairs = {{7, 4}, {8, 5}};
  tolmir_test::CaptureOutput out;
  EXPECT_EQ(Lemke_Factor(nullptr), 1);
  EXPECT_EQ(IDenseVector_Value(s->basis, 4), 3 * 8 + 4);
  EXPECT_EQ(IDenseVector_Value(s->basis, 5), 2 * 8 + 4);
  EXPECT_EQ(EntryRow(s->A, 3 * 8 + 4), 7);
}

// ---------------------------------------------------------------------------
// The end of the cascade, on the dense method whose factorizations report
// "singular" as often as the test says.

int singularFactors = 0;  // factorizations still to report as singular
Basis_Interface *denseMethod = nullptr;

void *WrapCreate(int m, int n, int nnz) { return denseMethod->create(m, n, nnz); }
void WrapDestroy(void *o) { denseMethod->destroy(o); }
void WrapSize(void *o, int m, int n, int nnz) { denseMethod->size(o, m, n, nnz); }
int WrapFactor(void *o, SparseMatrix *J, IDenseVector *b) {
  if (singularFactors > 0) {
    singularFactors -= 1;
    return 3;
  }
  return denseMethod->factor(o, J, b);
}
int WrapReplace(void *o, SparseMatrix *J, IDenseVector *b, int position) {
  return denseMethod->replace(o, J, b, position);
}
int WrapSolve(void *o, DenseVector *x, DenseVector *rhs) { return denseMethod->solve(o, x, rhs); }
int WrapNumSingular(void *) { return 0; }
void WrapGetSingular(void *, int, int *, int *) {}
Basis_Interface wrapped = {WrapCreate, WrapDestroy, WrapSize, WrapFactor, WrapReplace, WrapSolve,
                           nullptr,    WrapNumSingular, WrapGetSingular, nullptr};

class CascadeTest : public LemkeTest {
 protected:
  void SetUp() override {
    LemkeTest::SetUp();
    Basis_Dense();
    denseMethod = Basis_GetInterface();
    Basis_SetInterface(&wrapped);
    LemkeOptions[OPT_LEMKE_RANK_DEFICIENCY_ITERATIONS].intValue = 1;
  }
  void TearDown() override {
    Basis_LUSOL();
    LemkeTest::TearDown();
  }
};

TEST_F(CascadeTest, ArtificialLemkeStartIsTheLastResort) {
  // The Lemke start and its one repair pass fail; the artificial Lemke start
  // puts the artificial of the free variable 1 in the basis, so the run
  // follows the residual and drives the artificial out.
  Problem p = Dense(2, {2, 1, 1, 2}, {-3, 1}, {-kInf, 0}, {kInf, kInf});
  singularFactors = 2;
  tolmir_test::CaptureOutput out;
  Result r = RunLemke(p, 0, 0);
  EXPECT_EQ(r.status, LEMKE_SOLVED);
  EXPECT_EQ(r.info.basisStartUsed, 0);
  EXPECT_EQ(r.info.pointStartUsed, 0);
  const std::string &status = out.status();
  size_t a = status.find("  ** WARNING **\nLemke Start.\n");
  size_t b = status.find("Lemke: Basis: fixed basis not invertible.  Generating all slack basis.\n");
  size_t c = status.find("Artificial Lemke Start.\n");
  ASSERT_NE(a, std::string::npos) << status;
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // z = (1.5, 0): F = (0, 2.5).
  EXPECT_NEAR(r.z[0], 1.5, 1e-12);
  EXPECT_EQ(r.z[1], 0.0);
  EXPECT_EQ(r.statuses, (std::vector<int>{1, 3}));
}

TEST_F(CascadeTest, AdvancedStartsFallBackToTheLemkeStart) {
  Problem p = Dense(2, {2, 1, 1, 2}, {-3, 1}, {0, 0}, {kInf, kInf});
  for (int pointStart : {0, 1}) {
    SCOPED_TRACE(pointStart);
    singularFactors = pointStart ? 1 : 2;  // advanced basis start: factor and one repair pass
    tolmir_test::CaptureOutput out;
    Result r = RunLemke(p, 1 - pointStart, pointStart);
    EXPECT_EQ(r.status, LEMKE_SOLVED);
    EXPECT_EQ(r.info.basisStartUsed, 0);
    EXPECT_EQ(r.info.pointStartUsed, 0);
    const char *fallback = pointStart ? "Lemke: Basis: given basis not invertible; generating one.\n"
                                      : "Lemke: Basis: basis not invertible; generating slack one.\n";
    size_t a = out.status().find(fallback);
    size_t b = out.status().find("  ** WARNING **\nLemke Start.\n");
    ASSERT_NE(a, std::string::npos) << out.status();
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_NEAR(r.z[0], 1.5, 1e-12);
  }
}

TEST_F(CascadeTest, NoInvertibleBasisIsAnError) {
  Problem p = Dense(2, {2, 1, 1, 2}, {-3, 1}, {-kInf, 0}, {kInf, kInf});
  EXPECT_EXIT(
      {
        RouteErrorsToStderr();
        singularFactors = 1000;
        RunLemke(p, 0, 0);
      },
      ::testing::ExitedWithCode(255),
      "Lemke: invertible basis could not be computed.\n       You may avoid this error by increasing the\n"
      "       lemke_rank_deficiency_iterations option.\n");
}

// ---------------------------------------------------------------------------
// Interrupts: the check inside the factorization jumps out of the run; the
// jump target releases what the run held.

void NoSet(void *) {}
void NoRestore(void *) {}
int AlwaysInterrupted(void *) { return 1; }
Interrupt_Interface interrupted = {nullptr, NoSet, NoRestore, AlwaysInterrupted};

jmp_buf interruptTarget;

TEST_F(LemkeTest, InterruptedRunReleasesWhatItHeld) {
  tolmir_test::CountingMemory memory;
  Problem p = Murty(6);
  Result result;
  int nnz = 0;
  LCP_Interface *record = Attach(p, &result, &nnz);
  LCP *volatile lcp = LCP_Create(p.n, nnz);
  LCP_SetInterface(record);
  Information info{};
  volatile int status = 0;
  Interrupt_SetInterface(&interrupted);
  if (setjmp(interruptTarget) == 0) {
    Interrupt_SetJump(&interruptTarget);
    status = Lemke_Run(lcp, &info, nullptr);
  }
  Interrupt_SetJump(nullptr);
  Interrupt_Default();
  ASSERT_EQ(status, 0) << "the run was not interrupted";
  ASSERT_NE(Lemke_GetState(), nullptr);
  Lemke_AbortRun();
  EXPECT_EQ(Lemke_GetState(), nullptr);
  Lemke_AbortRun();  // a second release does nothing
  LCP_Destroy(lcp);
  EXPECT_EQ(memory.blocksLive(), 0);
  EXPECT_EQ(result.finishCalls, 0);
}

}  // namespace
}  // namespace lemke_test
