/* The linearized model: the solver's own LCP_Interface callbacks that hand
   the linearization of F at the current point to Lemke's method.

   The model is w = M z + q with M = R J C + P and q = R F - M x-hat, where
   F and J are the Workspace evaluation at the solver state's current point
   x, R and C the diagonal row and column scales chosen by
   linear_scale_method (when linear_model_scale is yes), P the proximal
   perturbation on the diagonal (when linear_model_perturb is yes and
   proximal_perturbation > 0) and x-hat = x / C the scaled point.  The finish
   callback unscales the Lemke solution, snaps it onto exact bounds and
   computes its normal-map point with respect to the linearized function.

   The data record lives as long as the solver state (engine/solver.h) and is
   the data member of the static interface record; Tolmir_Solve installs the
   record with LCP_SetInterface at every solve start.  All indices 1-based. */
#ifndef TOLMIR_ENGINE_LINEAR_MODEL_H
#define TOLMIR_ENGINE_LINEAR_MODEL_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/lcp.h"

TOLMIR_BEGIN_C

typedef struct LMCP_Data {
  DenseVector *point;       /* scaled start point while columns are scaled; the unscaled Lemke point after a run */
  DenseVector *normalPoint; /* normal-map point of the Lemke point (linearized, perturbed function) */
  DenseVector *rowScale;    /* r_i (1.0 when rows are not scaled) */
  DenseVector *colScale;    /* c_j (1.0 when columns are not scaled) */
  DenseVector *perturbation;/* p_j added to the diagonal of column j */
  int rowsScaled;
  int columnsScaled;
  int perturbed;
  int started;              /* 1 once a model start has run */
} LMCP_Data;

/* Factor of a row or column whose sum of squares is below
   LMCP_SCALE_EPSILON = (2^-52)^(2/3). */
#define LMCP_SCALE_EPSILON 3.666852862501036e-11
#define LMCP_SCALE_TINY_FACTOR 27271342415.35762

/* The solver's interface record (static storage); its data member is the
   LMCP_Data record while a solver state exists, else null. */
LCP_Interface *LMCP_GetInterfaceRecord(void);

/* Creates the data record with five vectors of capacity n (flags clear) and
   stores it as the data member of the interface record. */
void LMCP_CreateData(int n);
/* Grows the five vectors to capacity n (contents lost). */
void LMCP_SizeData(int n);
/* Destroys the vectors and the record; the data member becomes null. */
void LMCP_DestroyData(void);
/* Forgets the data record without releasing it (non-local exit whose host
   reclaims the memory). */
void LMCP_AbandonData(void);

/* The callbacks (slot order of LCP_Interface). */
void LMCP_Problem_Size(void *data, int *n, int *nnz);
void LMCP_Bounds(void *data, int n, double *x, double *l, double *u);
/* On entry *nnz is the capacity of row and value; "Too small.\n" (Error)
   when the model has more entries.  On return *nnz is the count stored. */
void LMCP_Model(void *data, int n, int *nnz, int *colStart, int *colLen, int *row, double *value, double *q);
void LMCP_Start(void *data, int flag);
void LMCP_Finish(void *data, const double *solution);
void LMCP_Var_Name(void *data, int i, char *buffer, int length);
void LMCP_Con_Name(void *data, int i, char *buffer, int length);
void LMCP_Basis(void *data, int n, int *basis);
void LMCP_Func_Values(void *data, int n, double *f);

/* After a Lemke run: x := copy of the Lemke point (model not used). */
void LMCP_GetSolution(LCP *model, DenseVector *x);
/* After a Lemke run: z := the normal-map point of the Lemke point. */
void LMCP_NormalMapPoint(LCP *model, DenseVector *z);

TOLMIR_END_C

#endif
