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
