/* The workspace families of the numerical modules of the plug-ins' build:
   the iterative family (12 vectors, every iterative solver), the ortho family
   (two arrays of 10 vectors, directions and products, and a coefficient
   vector of capacity 10), the GMRES family (200 basis vectors, two further
   vectors, four small vectors of capacity 200), the band family (two arrays
   of 10 vectors, factors and scatter buffers) and the scale family (4
   vectors: row factors, column factors and two spares).

   - Each family lives in the process-wide pool (core/workspace.h) and is
     created as a whole, with the pool's dimension capacity n at that moment,
     by its Alloc operation or by the first call of any of its getters.
   - Workspace_Size with a larger n grows every vector of every created
     family to n (contents lost), the GMRES small vectors included and the
     ortho coefficient vector excepted; the last Workspace_Destroy destroys
     every created family.  Both live in the pool's own code.
   - A member's contents stay valid only until the next user of the same
     member writes it.  Members belong to the pool: never destroy them.
   - Every operation here needs an existing pool (Workspace_Create); without
     one it is the internal Error "%s(%d): %s: %s\n" with module Workspace. */
#ifndef TOLMIR_EXTRA_WORKSPACE_FAMILIES_H
#define TOLMIR_EXTRA_WORKSPACE_FAMILIES_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/workspace.h"

TOLMIR_BEGIN_C

/* Create the family when it does not exist yet (its flag is clear), then set
   the flag.  Return the pool. */
Workspace *Workspace_AllocIterative(void);
Workspace *Workspace_AllocOrtho(void);
Workspace *Workspace_AllocGMRES(void);
Workspace *Workspace_AllocBand(void);
Workspace *Workspace_AllocScale(void);

/* Iterative family: vector i (1 .. 12). */
DenseVector *Workspace_GetIterVector1(void);
DenseVector *Workspace_GetIterVector2(void);
DenseVector *Workspace_GetIterVector3(void);
DenseVector *Workspace_GetIterVector4(void);
DenseVector *Workspace_GetIterVector5(void);
DenseVector *Workspace_GetIterVector6(void);
DenseVector *Workspace_GetIterVector7(void);
DenseVector *Workspace_GetIterVector8(void);
DenseVector *Workspace_GetIterVector9(void);
DenseVector *Workspace_GetIterVector10(void);
DenseVector *Workspace_GetIterVector11(void);
DenseVector *Workspace_GetIterVector12(void);

/* Ortho family: the arrays of Workspace_OrthoCount() vectors (directions,
   products) and the coefficient vector (capacity 10, never grown). */
DenseVector **Workspace_GetOrthoVectors1(void);
DenseVector **Workspace_GetOrthoVectors2(void);
DenseVector *Workspace_GetOrthoCoefficients(void);

/* GMRES family: the array of Workspace_GMRESCount() basis vectors, the two
   further n-vectors and the four small vectors. */
DenseVector **Workspace_GetGMRESBasis(void);
DenseVector *Workspace_GetGMRESVector1(void);
DenseVector *Workspace_GetGMRESVector2(void);
DenseVector *Workspace_GetGMRESSmall1(void);
DenseVector *Workspace_GetGMRESSmall2(void);
DenseVector *Workspace_GetGMRESSmall3(void);
DenseVector *Workspace_GetGMRESSmall4(void);

/* Band family: the arrays of Workspace_BandCount() vectors (factors,
   scatter buffers). */
DenseVector **Workspace_GetBandVectors1(void);
DenseVector **Workspace_GetBandVectors2(void);

/* Scale family: 1 row factors, 2 column factors, 3 and 4 spare. */
DenseVector *Workspace_GetScaleVector1(void);
DenseVector *Workspace_GetScaleVector2(void);
DenseVector *Workspace_GetScaleVector3(void);
DenseVector *Workspace_GetScaleVector4(void);

/* 10, 200 and 10. */
int Workspace_OrthoCount(void);
int Workspace_GMRESCount(void);
int Workspace_BandCount(void);

TOLMIR_END_C

#endif
