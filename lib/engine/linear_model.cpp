// The linearized model: the solver's LCP_Interface callbacks.  They read the
// solver state's current point, basis and problem and the Workspace
// evaluation (F and J at the current point), scale and perturb the
// linearization for Lemke's method and map its solution back.
#include "engine/linear_model.h"

#include <string.h>

#include <math.h>
#include <stddef.h>

#include "core/evaluation.h"
#include "core/general_options.h"
#include "core/mcp.h"
#include "core/memory.h"
#include "core/sparse_matrix.h"
#include "core/sparse_matrix_numerics.h"
#include "core/workspace.h"
#include "engine/solver.h"
#include "engine/solver_options.h"
#include "tolmir_error.h"
#include "tolmir_memory.h"

// The entries are positional, so their order must follow the member order of LCP_Interface. The
// data member stays NULL until LMCP_CreateData installs a record, and the sizing and release
// functions below test it for that reason.
static LCP_Interface lmcpInterface = {NULL,          LMCP_Problem_Size, LMCP_Bounds,   LMCP_Model,
                                      LMCP_Start,    LMCP_Finish,       LMCP_Var_Name, LMCP_Con_Name,
                                      LMCP_Basis,    LMCP_Func_Values};

// Hands out the address of the one static record, so each caller shares the same data pointer and
// sees when it is installed or cleared.
LCP_Interface *LMCP_GetInterfaceRecord(void) { return &lmcpInterface; }

void LMCP_CreateData(int n) {
  LMCP_Data *d = (LMCP_Data *)Memory_AllocateArray(1, sizeof(LMCP_Data));
  // Zeroing first means a record left half built by a jump holds NULL for the vectors not yet
  // created, not stray pointers.
  memset(d, 0, sizeof *d);
  // Installed before its vectors exist, so that the release of a solve
  // left by a jump finds a record whose creation failed part way.
  lmcpInterface.data = d;
  d->point = DenseVector_Create(n);
  d->normalPoint = DenseVector_Create(n);
  d->rowScale = DenseVector_Create(n);
  d->colScale = DenseVector_Create(n);
  d->perturbation = DenseVector_Create(n);
  d->rowsScaled = 0;
  d->columnsScaled = 0;
  d->perturbed = 0;
  d->started = 0;
}

// Adjusts the sizes only. The factors and the perturbation get their values when LMCP_Start runs
// for the new n.
void LMCP_SizeData(int n) {
  LMCP_Data *d = (LMCP_Data *)lmcpInterface.data;
  if (d == NULL) return;
  DenseVector_Size(d->point, n);
  DenseVector_Size(d->normalPoint, n);
  DenseVector_Size(d->rowScale, n);
  DenseVector_Size(d->colScale, n);
  DenseVector_Size(d->perturbation, n);
}

// Forgets the record without freeing it, so a later LMCP_DestroyData finds NULL and returns at
// once.
void LMCP_AbandonData(void) { lmcpInterface.data = NULL; }

void LMCP_DestroyData(void) {
  LMCP_Data *d = (LMCP_Data *)lmcpInterface.data;
  if (d == NULL) return;
  DenseVector_Destroy(d->point);
  DenseVector_Destroy(d->normalPoint);
  DenseVector_Destroy(d->rowScale);
  DenseVector_Destroy(d->colScale);
  DenseVector_Destroy(d->perturbation);
  Memory_Free(d);
  // Clearing the pointer makes a second call harmless and lets LMCP_SizeData skip the released
  // record.
  lmcpInterface.data = NULL;
}

// The data record reached through the installed interface (the solver's
// record, whose data member is this module's record).
static LMCP_Data *CurrentData(void) { return (LMCP_Data *)LCP_GetInterface()->data; }

static double Infinity(void) { return GeneralOptions[OPT_INFINITY].doubleValue; }

// s(v): 1/sqrt(v), or the large factor for a (near) zero sum of squares.
static double InverseRoot(double v) { return v >= LMCP_SCALE_EPSILON ? 1.0 / sqrt(v) : LMCP_SCALE_TINY_FACTOR; }

// Row factors from the diagonal entries (methods brel, chen and diagonal);
// rowScale holds D on entry.  Returns 1 when some factor is not 1.
static int DiagonalRowFactors(double *r, int n, int method, const double *l, const double *u) {
  const double inf = Infinity();
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    // The absolute value keeps every factor positive, so row scaling cannot flip the sign of a
    // function value or swap the roles of the bounds.
    double a = fabs(r[i]);
    double f = 1.0;
    if (method == SCALE_METHOD_BREL) {
      // Only rows of free variables are scaled here. With |D| = 500 the factor is 10 / 500 = 0.02,
      // which brings the diagonal down to 10; with |D| = 99 it stays 1.
      if (a >= 100.0 && l[i] <= -inf && u[i] >= inf) f = 10.0 / a;
    } else if (method == SCALE_METHOD_CHEN) {
      // The opposite choice to brel: a large diagonal is scaled only when the variable has at
      // least one finite bound.
      if (!(a < 100.0 || (l[i] == -inf && u[i] == inf))) f = 10.0 / a;
    } else {
      if (a >= 100.0) f = 10.0 / a;
    }
    r[i] = f;
    if (f != 1.0) changed = 1;
  }
  return changed;
}

// Fixes the scaling and perturbation for one linearization. It must run before LMCP_Bounds,
// LMCP_Model and LMCP_Func_Values, which all read its factors and flags, and it needs the
// evaluation to belong to the current s->x.
void LMCP_Start(void *data, int flag) {
  LMCP_Data *d = (LMCP_Data *)data;
  SolverState *s = SolverState_Global;
  const int n = s->n;
  Evaluation *e = Workspace_GetEvaluation();
  const double *F = DenseVector_Array(Evaluation_GetF(e));
  SparseMatrix *J = Evaluation_GetJ(e);
  const double *l = DenseVector_Array(MCP_GetLowerBounds(s->problem));
  const double *u = DenseVector_Array(MCP_GetUpperBounds(s->problem));

  d->rowsScaled = 0;
  d->columnsScaled = 0;
  d->perturbed = 0;
  // Both factor vectors start at one because the column method passes rowScale to the column sums
  // without having filled it.
  DenseVector_Ones(d->rowScale, n);
  DenseVector_Ones(d->colScale, n);
  DenseVector_Zero(d->perturbation, n);
  double *r = DenseVector_Array(d->rowScale);
  double *c = DenseVector_Array(d->colScale);

  if (SolverOptions[OPT_LINEAR_MODEL_SCALE].boolValue) {
    const int method = SolverOptions[OPT_LINEAR_SCALE_METHOD].intValue;
    switch (method) {
      case SCALE_METHOD_BREL:
      case SCALE_METHOD_CHEN:
      case SCALE_METHOD_DIAGONAL:
        SparseMatrix_Diagonal(d->rowScale, J);
        // The flag comes from the factors themselves: when no diagonal is large enough, rowsScaled
        // stays 0 and the model skips the row products.
        d->rowsScaled = DiagonalRowFactors(r, n, method, l, u);
        break;
      case SCALE_METHOD_ROW:
        SparseMatrix_RowSumSquares(d->rowScale, J);
        // F_i counts as one more entry of the row. With F_i = 3 and a single Jacobian entry 4 the
        // sum is 25 and the factor 0.2, so the scaled row together with its function value has
        // length 1.
        for (int i = 0; i < n; ++i) r[i] = InverseRoot(F[i] * F[i] + r[i]);
        d->rowsScaled = 1;
        break;
      case SCALE_METHOD_COL:
        SparseMatrix_ScaledColSumSquares(d->colScale, J, d->rowScale);
        for (int j = 0; j < n; ++j) c[j] = InverseRoot(c[j]);
        d->columnsScaled = 1;
        break;
      case SCALE_METHOD_BOTH:
        SparseMatrix_RowSumSquares(d->rowScale, J);
        for (int i = 0; i < n; ++i) r[i] = InverseRoot(F[i] * F[i] + r[i]);
        // The rows must be finished first, since the column sums are taken over the row-scaled
        // matrix.
        SparseMatrix_ScaledColSumSquares(d->colScale, J, d->rowScale);
        for (int j = 0; j < n; ++j) c[j] = InverseRoot(c[j]);
        d->rowsScaled = 1;
        d->columnsScaled = 1;
        break;
      case SCALE_METHOD_SYMMETRIC:
        SparseMatrix_RowSumSquares(d->rowScale, J);
        SparseMatrix_ColSumSquares(d->colScale, J);
        for (int i = 0; i < n; ++i) {
          // Row i and column i share the mean of their two factors, so a symmetric J stays
          // symmetric after scaling. With F_i = 0, row sum 4 and column sum 16 this is (0.5 +
          // 0.25) / 2 = 0.375.
          double v = (InverseRoot(F[i] * F[i] + r[i]) + InverseRoot(c[i])) / 2.0;
          r[i] = v;
          c[i] = v;
        }
        d->rowsScaled = 1;
        d->columnsScaled = 1;
        break;
      case SCALE_METHOD_RO1:
        SparseMatrix_RowSumSquares(d->rowScale, J);
        for (int i = 0; i < n; ++i) r[i] = InverseRoot(r[i]);
        d->rowsScaled = 1;
        break;
      case SCALE_METHOD_RO2:
        SparseMatrix_RowSumSquares(d->rowScale, J);
        for (int i = 0; i < n; ++i) {
          double v = r[i];
          // v is a sum of squares, so the limits apply to the squared row length: v = 25 gives
          // 0.2, v = 40000 gives 100 / 200 = 0.5, and a row below 1e-4 is left alone.
          r[i] = v >= 100.0 ? 100.0 / sqrt(v) : (v >= 1e-4 ? 1.0 / sqrt(v) : 1.0);
        }
        d->rowsScaled = 1;
        break;
      case SCALE_METHOD_RO3:
        SparseMatrix_RowSumSquares(d->rowScale, J);
        for (int i = 0; i < n; ++i) r[i] = r[i] >= 100.0 ? 100.0 / sqrt(r[i]) : 1.0;
        d->rowsScaled = 1;
        break;
      case SCALE_METHOD_RO4:
        SparseMatrix_RowMaxAbs(d->rowScale, J);
        for (int i = 0; i < n; ++i) {
          double m = fabs(F[i]) > r[i] ? fabs(F[i]) : r[i];
          // The cap meets the formula at the limit, as 1 / 1e-6 is 1e6, so the factor does not
          // jump there and a zero row causes no division by zero.
          r[i] = m >= 1e-6 ? 1.0 / m : 1e6;
        }
        d->rowsScaled = 1;
        break;
      default:  // none, or a value outside the list: no scaling
        break;
    }
    // The numerics set the sizes of the vectors they fill; keep them at n.
    DenseVector_SetDimension(d->rowScale, n);
    DenseVector_SetDimension(d->colScale, n);
    // An unscaled direction must still hold ones, because LMCP_Finish divides by rowScale without
    // testing rowsScaled.
    if (!d->rowsScaled) DenseVector_Ones(d->rowScale, n);
    if (!d->columnsScaled) DenseVector_Ones(d->colScale, n);
  }

  const double proximal = SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue;
  if (SolverOptions[OPT_LINEAR_MODEL_PERTURB].boolValue && proximal > 0.0) {
    DenseVector_Fill(d->perturbation, n, proximal);
    if (d->columnsScaled) {
      double *p = DenseVector_Array(d->perturbation);
      // The model's variable is x_j / c_j, so a diagonal term acting on x_j has to carry c_j. No
      // row factor is applied, so measured in the unscaled row the term weighs proximal / r_j.
      for (int j = 0; j < n; ++j) p[j] *= c[j];
    }
    d->perturbed = 1;
  }

  if (d->columnsScaled) {
    const double *x = DenseVector_Array(s->x);
    DenseVector_SetDimension(d->point, n);
    double *pt = DenseVector_Array(d->point);
    // The starting point in the model's variables. Without column scaling point is not filled
    // here, and the readers below take s->x instead.
    for (int j = 0; j < n; ++j) pt[j] = x[j] / c[j];
  }
  d->started = 1;
}

void LMCP_Problem_Size(void *data, int *n, int *nnz) {
  SolverState *s = SolverState_Global;
  *n = s->n;
  *nnz = s->maxNnz;
}

void LMCP_Bounds(void *data, int n, double *x, double *l, double *u) {
  LMCP_Data *d = (LMCP_Data *)data;
  SolverState *s = SolverState_Global;
  const double *L = DenseVector_Array(MCP_GetLowerBounds(s->problem));
  const double *U = DenseVector_Array(MCP_GetUpperBounds(s->problem));
  if (!d->columnsScaled) {
    const double *X = DenseVector_Array(s->x);
    for (int j = 0; j < n; ++j) {
      x[j] = X[j];
      l[j] = L[j];
      u[j] = U[j];
    }
    return;
  }
  const double inf = Infinity();
  const double *pt = DenseVector_Array(d->point);
  const double *c = DenseVector_Array(d->colScale);
  for (int j = 0; j < n; ++j) {
    x[j] = pt[j];
    // Infinite bounds are passed on undivided, since dividing would move them off the value that
    // marks them as infinite. A finite bound 2 with factor 0.5 becomes 4, in step with the point.
    l[j] = L[j] > -inf ? L[j] / c[j] : L[j];
    u[j] = U[j] < inf ? U[j] / c[j] : U[j];
  }
}

// Builds M with entries r_i J_ij c_j plus the diagonal perturbation, and q so that M xhat + q
// equals the row-scaled F at the current point. For one variable with F = 3, J = 4, x = 2 and no
// scaling, q = 3 - 8 = -5, and 4 * 2 - 5 gives 3 again.
void LMCP_Model(void *data, int n, int *nnz, int *colStart, int *colLen, int *row, double *value, double *q) {
  LMCP_Data *d = (LMCP_Data *)data;
  SolverState *s = SolverState_Global;
  Evaluation *e = Workspace_GetEvaluation();
  const double *F = DenseVector_Array(Evaluation_GetF(e));
  const SparseMatrix *J = Evaluation_GetJ(e);
  const int *jStart = IDenseVector_Array(SparseMatrix_GetColArray(J));
  const int *jLen = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  const int *jRow = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  const double *jVal = DenseVector_Array(SparseMatrix_GetDataArray(J));
  const double *xhat = DenseVector_Array(d->columnsScaled ? d->point : s->x);
  const double *r = DenseVector_Array(d->rowScale);
  const double *c = DenseVector_Array(d->colScale);
  const double *p = DenseVector_Array(d->perturbation);
  // On entry nnz is the room in row and value; it is saved here because the same variable returns
  // the number stored.
  const int capacity = *nnz;

  for (int i = 0; i < n; ++i) q[i] = d->rowsScaled ? r[i] * F[i] : F[i];
  int stored = 0;
  for (int j = 1; j <= n; ++j) {
    // Column starts and row indices are 1-based while the C arrays are 0-based, hence the - 1 in
    // each access.
    colStart[j - 1] = stored + 1;
    colLen[j - 1] = 0;
    const int first = jStart[j - 1];
    const int last = first + jLen[j - 1] - 1;
    for (int k = first; k <= last; ++k) {
      const int i = jRow[k - 1];
      double m = jVal[k - 1];
      if (d->columnsScaled) m *= c[j - 1];
      if (d->rowsScaled) m *= r[i - 1];
      // Added after both scalings, so the perturbation is not multiplied by r, and before the q
      // update, so that q cancels it at the current point.
      if (i == j) m += p[j - 1];
      q[i - 1] -= xhat[j - 1] * m;
      // Zeros off the diagonal are dropped, but a stored diagonal entry is kept even when its
      // value is 0.
      if (m != 0.0 || i == j) {
        if (stored >= capacity) Error("Too small.\n");
        row[stored] = i;
        value[stored] = m;
        ++stored;
        colLen[j - 1] += 1;
      }
    }
  }
  *nnz = stored;
}

// Normal-map projection of the linearized function f at the point y:
// f_j becomes l_j - f_j when y_j is at or below l_j and f_j > 0, u_j - f_j
// when y_j is at or above u_j and f_j < 0, else y_j (in place, n entries).
static void ProjectNormalMap(double *f, const double *y, const double *l, const double *u, int n) {
  // Example with l = 0: y = 0 and f = 3 give -3. Projecting -3 onto the bounds returns y = 0, and
  // the distance 0 - (-3) returns f = 3, so one number carries both.
  for (int j = 0; j < n; ++j) {
    if (l[j] >= y[j] && f[j] > 0.0) {
      f[j] = l[j] - f[j];
    } else if (y[j] >= u[j] && f[j] < 0.0) {
      f[j] = u[j] - f[j];
    } else {
      f[j] = y[j];
    }
  }
}

// Maps the model's solution back to the unscaled variables in point, then evaluates the
// linearization there and stores its normal-map point. The evaluation and s->x must still be those
// the model was built from.
void LMCP_Finish(void *data, const double *solution) {
  LMCP_Data *d = (LMCP_Data *)data;
  SolverState *s = SolverState_Global;
  const int n = s->n;
  const double *l = DenseVector_Array(MCP_GetLowerBounds(s->problem));
  const double *u = DenseVector_Array(MCP_GetUpperBounds(s->problem));

  DenseVector_SetDimension(d->point, n);
  double *pt = DenseVector_Array(d->point);
  if (d->columnsScaled) {
    // The model's own bounds of the full problem, as LMCP_Bounds gave them.
    const double *ls = DenseVector_Array(s->model->L);
    const double *us = DenseVector_Array(s->model->U);
    const double *c = DenseVector_Array(d->colScale);
    for (int j = 0; j < n; ++j) {
      // The exact comparison is deliberate: (l / c) * c can differ from l by rounding, and
      // ProjectNormalMap would then take a variable at its bound for an interior one.
      if (solution[j] == ls[j]) {
        pt[j] = l[j];
      } else if (solution[j] == us[j]) {
        pt[j] = u[j];
      } else {
        pt[j] = solution[j] * c[j];
      }
    }
  } else {
    for (int j = 0; j < n; ++j) pt[j] = solution[j];
  }
  // Without LMCP_Start only the point is kept; LMCP_NormalMapPoint then computes its result from
  // the LCP's own data.
  if (d->started != 1) return;

  Evaluation *e = Workspace_GetEvaluation();
  // s->previous serves as work space here, so its former contents are lost.
  DenseVector *step = s->previous;
  DenseVector_Sub(step, d->point, s->x);
  // F + J (point - x) uses the unscaled J and F, so no row factors need to be removed from the
  // result.
  SparseMatrix_MultVector(d->normalPoint, Evaluation_GetJ(e), step, Evaluation_GetF(e));
  DenseVector_SetDimension(d->normalPoint, n);
  double *f = DenseVector_Array(d->normalPoint);
  const double proximal = SolverOptions[OPT_PROXIMAL_PERTURBATION].doubleValue;
  if (proximal > 0.0) {
    const double *r = DenseVector_Array(d->rowScale);
    const double *dv = DenseVector_Array(step);
    for (int j = 0; j < n; ++j) f[j] += (proximal / r[j]) * dv[j];
  }
  ProjectNormalMap(f, pt, l, u, n);
}

void LMCP_Var_Name(void *data, int i, char *buffer, int length) {
  MCP_GetVariableName(SolverState_Global->problem, i, buffer, length);
}

void LMCP_Con_Name(void *data, int i, char *buffer, int length) {
  MCP_GetConstraintName(SolverState_Global->problem, i, buffer, length);
}

void LMCP_Basis(void *data, int n, int *basis) {
  const int *b = IDenseVector_Array(SolverState_Global->b);
  for (int i = 0; i < n; ++i) basis[i] = b[i];
}

// Uses the same row factors as q in LMCP_Model, so these values agree with M x + q at the starting
// point.
void LMCP_Func_Values(void *data, int n, double *f) {
  LMCP_Data *d = (LMCP_Data *)data;
  const double *F = DenseVector_Array(Evaluation_GetF(Workspace_GetEvaluation()));
  const double *r = DenseVector_Array(d->rowScale);
  for (int i = 0; i < n; ++i) f[i] = d->rowsScaled ? r[i] * F[i] : F[i];
}

// Valid after LMCP_Finish. Before that, point may still hold the column-scaled start written by
// LMCP_Start.
void LMCP_GetSolution(LCP *model, DenseVector *x) { DenseVector_Clone(x, CurrentData()->point, NULL); }

void LMCP_NormalMapPoint(LCP *model, DenseVector *z) {
  LMCP_Data *d = CurrentData();
  if (d->started) {
    DenseVector_Clone(z, d->normalPoint, NULL);
    return;
  }
  SolverState *s = SolverState_Global;
  const int n = s->n;
  // Without a linearization the function value is M x + q from the LCP's original data, projected
  // below with the point that LMCP_Finish left.
  SparseMatrix_MultVector(z, LCP_GetOriginalM(model), LCP_GetOriginalPoint(model), LCP_GetOriginalQ(model));
  DenseVector_SetDimension(z, n);
  double *zv = DenseVector_Array(z);
  if (d->rowsScaled) {
    const double *r = DenseVector_Array(d->rowScale);
    for (int i = 0; i < n; ++i) zv[i] /= r[i];
  }
  ProjectNormalMap(zv, DenseVector_Array(d->point), DenseVector_Array(MCP_GetLowerBounds(s->problem)),
                   DenseVector_Array(MCP_GetUpperBounds(s->problem)), n);
}
