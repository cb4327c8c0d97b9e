// Starting bases of Lemke's method and the covering column.
//
// The cascade tries up to five starting bases; each failure falls through
// to a simpler one and only the last one can end the process:
//   A given basis -> (C on failure)
//   B advanced Lemke start -> (D)
//   C advanced basis start -> (D)
//   D Lemke start -> (E)
//   E artificial Lemke start -> Error
// Then either the covering-vector start (t enters from 0 along d = B c) or
// the residual start (t = 1 on the residual of the starting point) follows.
#include "engine/lemke_start.h"

#include <stddef.h>

#include "core/dense_vector.h"
#include "core/general_options.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/sparse_matrix_numerics.h"
#include "engine/lemke_options.h"
#include "factor/basis.h"
#include "tolmir_error.h"

double *Lemke_StartVector = NULL;

// The library's own linear congruential stream (see the header).
static unsigned int lemkeRandomState = 1u;

void Lemke_RandomSeed(unsigned int seed) { lemkeRandomState = seed; }

int Lemke_RandomNext(void) {
  lemkeRandomState = lemkeRandomState * 214013u + 2531011u;  // modulo 2^32 by unsigned overflow
  return (int)((lemkeRandomState >> 16) & 0x7fffu);
}

void Lemke_RestoreArtificials(void) {
  Lemke_State *s = Lemke_GetState();
  const int n = s->n;
  SparseMatrix_RemoveCols(s->A, 3 * n + 1, 4 * n);
  SparseMatrix_AppendIdentity(s->A, n);
  IDenseVector_Zero(s->artificialMap, n);
}

static int Lemke_FactorCurrent(Lemke_State *s) { return Basis_Factor(s->basisHandle, s->A, s->basis) == 0; }

// B. Advanced Lemke start: the converted basis with a point built from it.
// 1 when its basis is factored.
static int Lemke_AdvancedLemkeStart(Lemke_State *s) {
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  Warning("Advanced Lemke Start.\n");
  Lemke_RestoreArtificials();
  int switched = 0;
  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    int i = ((col - 1) % n) + 1;
    double l = DenseVector_Value(s->lower, i);
    double u = DenseVector_Value(s->upper, i);
    double v;
    if (col <= n) {
      int lowerFinite = (l != -infinity), upperFinite = (u != infinity);
      if (!lowerFinite && !upperFinite) {
        v = 0.0;
      } else if (!lowerFinite) {
        v = u - 1.0;
      } else if (!upperFinite) {
        v = l + 1.0;
      } else {
        IDenseVector_SetValue(s->basis, k, col + n);
        switched = 1;
        v = l;
      }
    } else if (col <= 2 * n) {
      v = l;
    } else if (col <= 3 * n) {
      v = u;
    } else {
      // An artificial of the converted basis stays; the block was restored,
      // so its map entry is set again to bring z_i back when it leaves.
      IDenseVector_SetValue(s->artificialMap, i, i);
      v = 0.0;
    }
    DenseVector_SetValue(s->x, i, v);
    DenseVector_SetValue(s->x, n + i, 0.0);
    DenseVector_SetValue(s->x, 2 * n + i, 0.0);
  }
  if (Lemke_FactorCurrent(s)) {
    s->basisStartUsed = 0;
    s->pointStartUsed = switched ? 0 : 1;
    return 1;
  }
  Warning("Lemke: Basis: given basis not invertible; generating one.\n");
  return 0;
}

// C. Advanced basis start: the basis built from the projected point and F.
static int Lemke_AdvancedBasisStart(Lemke_State *s, LCP *model, DenseVector *F) {
  const int n = s->n;
  Warning("Advanced Basis Start.\n");
  s->basisStartUsed = 1;
  s->pointStartUsed = 0;
  Lemke_RestoreArtificials();
  for (int i = 1; i <= n; ++i) {
    double wv = 0.0, vv = 0.0;
    double xi = DenseVector_Value(s->x, i);
    double l = DenseVector_Value(s->lower, i);
    double u = DenseVector_Value(s->upper, i);
    double Fi = DenseVector_Value(F, i);
    if (l < xi && xi < u) {
      IDenseVector_SetValue(s->basis, i, i);
    } else if (xi == l) {
      if (Fi > 0.0) {
        IDenseVector_SetValue(s->basis, i, n + i);
        wv = Fi;
      } else {
        IDenseVector_SetValue(s->basis, i, i);
      }
    } else if (xi == u) {
      if (Fi < 0.0) {
        IDenseVector_SetValue(s->basis, i, 2 * n + i);
        vv = -Fi;
      } else {
        IDenseVector_SetValue(s->basis, i, i);
      }
    } else {
      Error("Lemke: Basis: inconsistent element.\n");
    }
    DenseVector_SetValue(s->x, n + i, wv);
    DenseVector_SetValue(s->x, 2 * n + i, vv);
  }
  if (Lemke_FactorCurrent(s)) return 1;
  Warning("Constructed basis not invertible.\n");
  if (Lemke_Factor(model)) return 1;
  Warning("Lemke: Basis: basis not invertible; generating slack one.\n");
  return 0;
}

// D. Lemke start (artificials 0) and E. artificial Lemke start (1): a slack
// at the finite bound of each variable; a free variable is basic itself (D)
// or through its artificial (E).
static void Lemke_SlackBasis(Lemke_State *s, int artificials) {
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  for (int i = 1; i <= n; ++i) {
    double l = DenseVector_Value(s->lower, i);
    double u = DenseVector_Value(s->upper, i);
    if (l > -infinity) {
      IDenseVector_SetValue(s->basis, i, n + i);
      DenseVector_SetValue(s->x, i, l);
    } else if (u < infinity) {
      IDenseVector_SetValue(s->basis, i, 2 * n + i);
      DenseVector_SetValue(s->x, i, u);
    } else if (artificials) {
      IDenseVector_SetValue(s->basis, i, 3 * n + i);
      IDenseVector_SetValue(s->artificialMap, i, i);
      DenseVector_SetValue(s->x, i, 0.0);
    } else {
      IDenseVector_SetValue(s->basis, i, i);
      DenseVector_SetValue(s->x, i, 0.0);
    }
    DenseVector_SetValue(s->x, n + i, 0.0);
    DenseVector_SetValue(s->x, 2 * n + i, 0.0);
  }
}

static int Lemke_LemkeStart(Lemke_State *s, LCP *model) {
  Warning("Lemke Start.\n");
  s->basisStartUsed = 0;
  s->pointStartUsed = 0;
  Lemke_RestoreArtificials();
  Lemke_SlackBasis(s, 0);
  if (Lemke_FactorCurrent(s)) return 1;
  if (Lemke_Factor(model)) return 1;
  Warning("Lemke: Basis: fixed basis not invertible.  Generating all slack basis.\n");
  return 0;
}

static void Lemke_ArtificialLemkeStart(Lemke_State *s) {
  Warning("Artificial Lemke Start.\n");
  s->basisStartUsed = 0;
  s->pointStartUsed = 0;
  Lemke_SlackBasis(s, 1);
  if (!Lemke_FactorCurrent(s)) {
    Error(
        "Lemke: invertible basis could not be computed.\n"
        "       You may avoid this error by increasing the\n"
        "       lemke_rank_deficiency_iterations option.\n");
  }
}

// Covering-vector start: t = 0, basic values from the non-basic ones, and
// d = B c so that the basic values move as xB - t c.
static void Lemke_CoveringStart(Lemke_State *s) {
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  const int rayType = LemkeOptions[OPT_LEMKE_RAY_TYPE].intValue;
  s->residualScaled = 0;
  s->residualScale = 0.0;

  for (int k = 1; k <= n; ++k) DenseVector_SetValue(s->x, IDenseVector_Value(s->basis, k), 0.0);
  DenseVector_SetDimension(s->x, 4 * n);
  SparseMatrix_MultVector(s->work, s->A, s->x, s->q);
  DenseVector_Negate(s->work);
  DenseVector_SetDimension(s->x, 4 * n + 1);
  Basis_Solve(s->basisHandle, s->xB, s->work);

  DenseVector_Zero(s->direction, n);
  if (rayType == LEMKE_RAY_RANDOM) Lemke_RandomSeed(1001u);
  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    double c = 0.0;
    int drawMagnitude = 0;
    if (col > 3 * n) {
      Error("Artificials not allowed in lemke start.\n");
    } else if (col > n) {
      if (Lemke_StartVector != NULL) {
        c = Lemke_StartVector[k - 1];
      } else {
        drawMagnitude = -1;
      }
    } else {
      double l = DenseVector_Value(s->lower, k);
      double u = DenseVector_Value(s->upper, k);
      int lowerInfinite = (l == -infinity), upperInfinite = (u == infinity);
      if (!lowerInfinite && upperInfinite) {
        drawMagnitude = -1;
      } else if (lowerInfinite && !upperInfinite) {
        drawMagnitude = 1;
      } else if (lowerInfinite && upperInfinite) {
        c = 0.0;
      } else {
        Error("Problem with Lemke Start.\n");
      }
    }
    if (drawMagnitude != 0) {
      double m;
      switch (rayType) {
        case LEMKE_RAY_UNIFORM: m = 1.0 + (double)k / (double)n; break;
        case LEMKE_RAY_DECREASING: m = 1.0 + 1.0 / (double)k; break;
        case LEMKE_RAY_RANDOM: m = 1.0 + (double)Lemke_RandomNext(); break;
        default: m = 1.0; break;
      }
      c = drawMagnitude * m;
    }
    DenseVector_SetValue(s->direction, k, c);
  }
  Lemke_StartVector = NULL;

  SparseMatrix_MultColumns(s->work, s->A, s->basis, s->direction, NULL);
  SparseMatrix_AppendColumn(s->A, s->work);
  s->matrixNonzeros = SparseMatrix_GetNonzeros(s->A);
  DenseVector_SetValue(s->x, 4 * n + 1, 0.0);
}

// Residual start: t = 1 (or the residual's scale) on the residual of the
// starting point, which the pivot loop drives down to 0.
static void Lemke_ResidualStart(Lemke_State *s) {
  const int n = s->n;
  const double infinity = GeneralOptions[OPT_INFINITY].doubleValue;
  s->residualScaled = 0;
  s->residualScale = 0.0;

  DenseVector_SetDimension(s->x, 4 * n);
  SparseMatrix_MultVector(s->work, s->A, s->x, s->q);
  DenseVector_Negate(s->work);
  DenseVector_SetDimension(s->x, 4 * n + 1);

  if (LemkeOptions[OPT_LEMKE_SCALE_RESIDUAL].boolValue) {
    double scale = 0.0;
    int index = 0;
    DenseVector_InfNorm(&scale, &index, s->work);
    s->residualScale = scale;
    if (scale > 0.0 && scale < infinity) {
      Warning("Residual scaled (%e).\n", scale);
      s->residualScaled = 1;
      DenseVector_SetValue(s->x, 4 * n + 1, scale);
      DenseVector_SMul(s->work, s->work, 1.0 / scale);
    }
  }
  SparseMatrix_AppendColumn(s->A, s->work);
  s->matrixNonzeros = SparseMatrix_GetNonzeros(s->A);

  DenseVector_SetDimension(s->xB, n);
  for (int k = 1; k <= n; ++k) {
    int col = IDenseVector_Value(s->basis, k);
    DenseVector_SetValue(s->xB, k, DenseVector_Value(s->x, col));
    DenseVector_SetValue(s->x, col, 0.0);
  }
}

void Lemke_Start(LCP *model, DenseVector *F) {
  Lemke_State *s = Lemke_GetState();
  const int n = s->n;

  int done = 0;
  int tryBasisStart = 0;
  if (s->basisStart && s->pointStart) {
    if (Lemke_FactorCurrent(s)) {
      s->basisStartUsed = 1;
      s->pointStartUsed = 1;
      done = 1;
    } else {
      Warning("Lemke: GivenBasis not factored.\n");
      if (Lemke_Factor(model)) {
        s->basisStartUsed = 1;
        s->pointStartUsed = 0;
        done = 1;
      } else {
        Warning("Lemke: Basis: given basis not invertible.  Generating basis.\n");
        tryBasisStart = 1;
      }
    }
  } else if (s->pointStart) {
    done = Lemke_AdvancedLemkeStart(s);
  } else if (s->basisStart) {
    tryBasisStart = 1;
  }
  if (!done && tryBasisStart) done = Lemke_AdvancedBasisStart(s, model, F);
  if (!done) done = Lemke_LemkeStart(s, model);
  if (!done) Lemke_ArtificialLemkeStart(s);

  int artificialBasic = 0;
  for (int k = 1; k <= n; ++k) {
    if (IDenseVector_Value(s->basis, k) > 3 * n) {
      artificialBasic = 1;
      break;
    }
  }
  s->rayStart = (s->basisStartUsed == 0 && !artificialBasic) ? 1 : 0;

  if (s->rayStart) {
    Lemke_CoveringStart(s);
  } else {
    Lemke_ResidualStart(s);
  }
}
