/* The adapter that poses a CNS as an MCP (CNStoMCP, CNSfromMCP in
   tolmir_cns.h) and its callback slots.

   Reformulation: every CNS variable with a finite bound gets one extra free
   variable.  With n CNS variables and e extras the MCP has n + e variables:
   the CNS variables, then y(1) .. y(e) in the order of their CNS variables.
   For a free CNS variable i MCP row i is F_i(x); for the k-th bounded CNS
   variable i MCP row i is -y(k) and MCP row n + k is F_i(x).

   The index map (n + e entries, 1-based) is its own inverse: map[i] = i for
   a free variable i; map[i] = n + k and map[n + k] = i for the k-th bounded
   one.  Applied to a CNS row index it gives the MCP row holding F_i;
   applied to n + k the row holding -y(k).

   Each conversion owns one CNS_MCP_Data record, installed as the data of
   the MCP's copies of the adapter's MCP_Interface and Presolve_Interface
   records, so conversions may overlap.  The MCP slots below receive that
   record as data and work on the MCP's own X, F and J (the arrays the MCP
   evaluation hands them); other arrays are a fatal misuse. */
#ifndef TOLMIR_CORE_CNS_ADAPTER_H
#define TOLMIR_CORE_CNS_ADAPTER_H

#include "tolmir_config.h"
#include "core/cns.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

typedef struct CNS_MCP_Data {
  IDenseVector *map;      /* index map, n + e entries */
  IDenseVector *typeWork; /* Jacobian entry types of the CNS; null until first needed */
  CNS *cns;               /* the CNS being solved (the host's) */
  MCP *mcp;               /* the MCP built for it (handed to the host) */
  int n;                  /* CNS working n at conversion */
  int nnz;                /* CNS working nnz at conversion */
  int e;                  /* number of extra variables */
} CNS_MCP_Data;

/* New index map for n variables with bounds l, u (working bounds, n entries
   each): a variable is bounded when l_i > -infinity or u_i < +infinity
   (strict, infinity the option's value).  Returns the map with size n + e
   (owned by the caller) and stores e.  Also used by the QP adapter. */
IDenseVector *CNS_MCP_CreateIndexMap(const DenseVector *l, const DenseVector *u, int n, int *e);

/* ---- Pieces shared with the QP adapter (core/qp.h) ---------------------- */

/* The adapter slots work in place on the MCP's own point X, F and Jacobian:
   x and f must be the data arrays of mcp's X and of its evaluation record's
   F and, unless col_start is null, the four Jacobian arrays those of its
   evaluation record's J.  Other arrays are the fatal misuse "arrays are not
   the MCP's own", reported for module and slot. */
void CNS_MCP_RequireOwnArrays(const MCP *mcp, const double *x, const double *f,
                              const int *col_start, const int *col_len, const int *row,
                              const double *value, const char *module, const char *slot);
/* The bounds slot: positions 1..n get start point x0 and bounds l0, u0;
   n+1..n+e get x = 0, l = -infinity, u = +infinity. */
void CNS_MCP_WriteBounds(const DenseVector *x0, const DenseVector *l0, const DenseVector *u0,
                         int n, int e, double *x, double *l, double *u);
/* Evaluation of the adapted problem at a point (the CNS's or the QP's
   function or Jacobian evaluation with its record as problem). */
typedef int (*CNS_MCP_Evaluator)(void *problem, const DenseVector *x, Evaluation *e);
/* Runs evaluate(problem, X, the MCP's evaluation record) with the MCP's
   full point X cut to its first n entries; afterwards X and the evaluation
   record's dimension have their sizes of before and, with f non-null, the
   problem's F is moved to its MCP rows in f (f[map[i]] := F_i for i = 1..n,
   in place) and f[map[n+k]] := -X_{n+k} for k = 1..e.  Returns evaluate's
   result (1: defined). */
int CNS_MCP_EvaluateAtPoint(MCP *mcp, const IDenseVector *map, int n, int e,
                            CNS_MCP_Evaluator evaluate, void *problem, double *f);
/* The Jacobian slot's part after the evaluation: J (the MCP's evaluation
   record's J) holds the problem's c entries in n columns with the problem's
   row numbers; every row index of columns 1..n becomes map[row], and column
   n + k (k = 1..e) gets one entry -1 in row map[n + k] at position c + k.
   J's fields are not changed.  Room for fewer than c + e entries or n + e
   columns is the internal Error "evaluation record too small" reported for
   module and slot (nothing is written then).  Returns c + e. */
int CNS_MCP_AppendExtraColumns(const SparseMatrix *J, const IDenseVector *map, int n, int e,
                               int *col_start, int *col_len, int *row, double *value,
                               const char *module, const char *slot);

/* ---- MCP_Interface slots (data is the CNS_MCP_Data) ---------------------- */

/* *n := n + e, *nnz := nnz + e. */
void CNS_MCP_Problem_Size(void *data, int *n, int *nnz);
/* Positions 1..n: the CNS start point and bounds; n+1..n+e: x = 0, l =
   -infinity, u = +infinity. */
void CNS_MCP_Bounds(void *data, int n, double *x, double *l, double *u);
/* F of the MCP at its X: f[map[i]] := F_i for i = 1..n, f[map[n+k]] :=
   -y(k).  Returns 0 when F is defined, else 1. */
int CNS_MCP_Func_Eval(void *data, int n, const double *x, double *f);
/* F (with wantf) and the Jacobian of the MCP at its X: the CNS Jacobian with
   zero diagonals added and rows mapped, then one column per extra variable
   holding -1 in the row of its bounded variable; *nnz := the entry count;
   the flags are cleared when e > 0.  Returns 0 when defined, else 1. */
int CNS_MCP_Jac_Eval(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                     int *col_start, int *col_len, int *row, double *value);
/* i > n: "y(%d)" with i - n; else the CNS variable name. */
void CNS_MCP_Var_Name(void *data, int i, char *buf, int len);
/* m := map[i]; m > n: "s(%d)" with m - n; else the CNS constraint name m. */
void CNS_MCP_Con_Name(void *data, int i, char *buf, int len);
/* Positions 1..n: the CNS starting basis; the extras basic (1). */
void CNS_MCP_Basis(void *data, int n, int *basis);

/* ---- Presolve_Interface slot -------------------------------------------- */

/* Entry types in the MCP's entry order: per CNS column its entries' types
   (from the CNS's jacobian_types hook, else 1), a 0 for its added zero
   diagonal, then a 0 per extra column.  A count other than the MCP's is the
   Error "sizes do not match" (nothing is written then). */
void CNS_MCP_Jac_Typ(void *data, int count, int *type);

TOLMIR_END_C

#endif
