// Workspace families of the iterative solvers, the preconditioners and the
// scaling: creation on first use; growth and release are the pool's.
#include "extra/workspace_families.h"

#include <stddef.h>

#include "core/error.h"

namespace {

// Hands out shared work vectors from one pool, building each family the first time it is asked
// for. Each Alloc routine fetches the pool through a common check, tests its family's flag,
// creates the vectors and sets the flag. The getters go through Alloc, so no separate setup call
// is needed once the pool exists, and repeated calls reuse the same family.
Workspace *Pool(const char *operation) {
  Workspace *w = Workspace_Pool;
  // Error does not return, so callers use the result without testing it for null.
  if (w == NULL) Error(TOLMIR_INTERNAL_FORMAT, "Workspace", __LINE__, operation, "no workspace");
  return w;
}

// Overwrites the slots without freeing what they held, so it may run only while the family's flag
// is clear.
void CreateVectors(DenseVector **v, int count, int n) {
  for (int i = 0; i < count; ++i) v[i] = DenseVector_Create(n);
}

}  // namespace

extern "C" {

Workspace *Workspace_AllocIterative(void) {
  Workspace *w = Pool("AllocIterative");
  if (!w->iterativeFamily) {
    CreateVectors(w->iterative, WORKSPACE_ITERATIVE_COUNT, w->n);
    // Set after the slots are filled, so a set flag means the whole family exists.
    w->iterativeFamily = 1;
  }
  return w;
}

Workspace *Workspace_AllocOrtho(void) {
  Workspace *w = Pool("AllocOrtho");
  if (!w->orthoFamily) {
    CreateVectors(w->orthoVectors1, WORKSPACE_ORTHO_COUNT, w->n);
    CreateVectors(w->orthoVectors2, WORKSPACE_ORTHO_COUNT, w->n);
    // Holds one coefficient per vector of an ortho array, so its length does not depend on n.
    w->orthoCoefficients = DenseVector_Create(WORKSPACE_ORTHO_COUNT);
    w->orthoFamily = 1;
  }
  return w;
}

Workspace *Workspace_AllocGMRES(void) {
  Workspace *w = Pool("AllocGMRES");
  if (!w->gmresFamily) {
    CreateVectors(w->gmresBasis, WORKSPACE_GMRES_COUNT, w->n);
    w->gmresVector1 = DenseVector_Create(w->n);
    w->gmresVector2 = DenseVector_Create(w->n);
    // These are sized by the number of basis vectors, not by the problem: with n = 5000 they still
    // start at 200 entries.
    CreateVectors(w->gmresSmall, 4, WORKSPACE_GMRES_COUNT);
    w->gmresFamily = 1;
  }
  return w;
}

Workspace *Workspace_AllocBand(void) {
  Workspace *w = Pool("AllocBand");
  if (!w->bandFamily) {
    CreateVectors(w->bandVectors1, WORKSPACE_BAND_COUNT, w->n);
    CreateVectors(w->bandVectors2, WORKSPACE_BAND_COUNT, w->n);
    w->bandFamily = 1;
  }
  return w;
}

Workspace *Workspace_AllocScale(void) {
  Workspace *w = Pool("AllocScale");
  if (!w->scaleFamily) {
    CreateVectors(w->scale, 4, w->n);
    w->scaleFamily = 1;
  }
  return w;
}

// Names count from 1 and the array from 0, so Workspace_GetIterVector12 returns iterative[11].
// Each getter may create the whole family, not just its own vector.
#define TOLMIR_ITER_GETTER(k) \
  DenseVector *Workspace_GetIterVector##k(void) { return Workspace_AllocIterative()->iterative[k - 1]; }
TOLMIR_ITER_GETTER(1)
TOLMIR_ITER_GETTER(2)
TOLMIR_ITER_GETTER(3)
TOLMIR_ITER_GETTER(4)
TOLMIR_ITER_GETTER(5)
TOLMIR_ITER_GETTER(6)
TOLMIR_ITER_GETTER(7)
TOLMIR_ITER_GETTER(8)
TOLMIR_ITER_GETTER(9)
TOLMIR_ITER_GETTER(10)
TOLMIR_ITER_GETTER(11)
TOLMIR_ITER_GETTER(12)
#undef TOLMIR_ITER_GETTER

DenseVector **Workspace_GetOrthoVectors1(void) { return Workspace_AllocOrtho()->orthoVectors1; }
DenseVector **Workspace_GetOrthoVectors2(void) { return Workspace_AllocOrtho()->orthoVectors2; }
DenseVector *Workspace_GetOrthoCoefficients(void) { return Workspace_AllocOrtho()->orthoCoefficients; }

// Returns the pool's own pointer array, indexed from 0 to Workspace_GMRESCount() - 1.
DenseVector **Workspace_GetGMRESBasis(void) { return Workspace_AllocGMRES()->gmresBasis; }
DenseVector *Workspace_GetGMRESVector1(void) { return Workspace_AllocGMRES()->gmresVector1; }
DenseVector *Workspace_GetGMRESVector2(void) { return Workspace_AllocGMRES()->gmresVector2; }
DenseVector *Workspace_GetGMRESSmall1(void) { return Workspace_AllocGMRES()->gmresSmall[0]; }
DenseVector *Workspace_GetGMRESSmall2(void) { return Workspace_AllocGMRES()->gmresSmall[1]; }
DenseVector *Workspace_GetGMRESSmall3(void) { return Workspace_AllocGMRES()->gmresSmall[2]; }
DenseVector *Workspace_GetGMRESSmall4(void) { return Workspace_AllocGMRES()->gmresSmall[3]; }

// Both band arrays come from one flag, so asking for either creates the two together.
DenseVector **Workspace_GetBandVectors1(void) { return Workspace_AllocBand()->bandVectors1; }
DenseVector **Workspace_GetBandVectors2(void) { return Workspace_AllocBand()->bandVectors2; }

// The four scale getters map numbers 1 to 4 onto slots 0 to 3, matching the four vectors created
// in Workspace_AllocScale.
DenseVector *Workspace_GetScaleVector1(void) { return Workspace_AllocScale()->scale[0]; }
DenseVector *Workspace_GetScaleVector2(void) { return Workspace_AllocScale()->scale[1]; }
DenseVector *Workspace_GetScaleVector3(void) { return Workspace_AllocScale()->scale[2]; }
DenseVector *Workspace_GetScaleVector4(void) { return Workspace_AllocScale()->scale[3]; }

// The three counts are constants that never touch the pool, so they can be read before it exists,
// for example to bound a loop over a family's array.
int Workspace_OrthoCount(void) { return WORKSPACE_ORTHO_COUNT; }
int Workspace_GMRESCount(void) { return WORKSPACE_GMRES_COUNT; }
int Workspace_BandCount(void) { return WORKSPACE_BAND_COUNT; }

}  // extern "C"
