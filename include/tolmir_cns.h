/* The CNS problem record: a constrained nonlinear system, find x with
   l <= x <= u and F(x) = 0 for a square F with a sparse Jacobian.

   A CNS is solved as an MCP.  Calling order of a host program:
     CNS_Create; CNS_SetInterface (optionally CNS_SetPresolveInterface);
     the Jacobian flag setters;
     CNStoMCP -- when it returns 13: Tolmir_Solve on the MCP, then CNSfromMCP;
     the getters CNS_GetX, CNS_GetF, CNS_GetJ, CNS_GetB;
     CNS_Destroy.

   The MCP that CNStoMCP builds has one extra free variable y(k) for every
   CNS variable with a finite bound: with n CNS variables and e extras it has
   n + e variables (the CNS variables, then y(1) .. y(e)).  For a CNS
   variable without finite bound, MCP row i is F_i(x); for the k-th bounded
   variable i, MCP row i is -y(k) (complementary to x_i in [l_i, u_i]) and
   MCP row n + k is F_i(x) (complementary to the free y(k)).

   Every index handed across the callbacks is 1-based.  The callback records
   are copied by value; the data pointers inside them belong to the caller.
   This header is plain C. */
#ifndef TOLMIR_CNS_H
#define TOLMIR_CNS_H

#include "tolmir_config.h"
#include "tolmir_mcp.h"

TOLMIR_BEGIN_C

/* The problem record (opaque to host programs). */
typedef struct CNS CNS;

/* Problem callbacks, 10 slots in this order; each receives data first.
   - problem_size (required): store n and an upper bound nnz on the Jacobian
     entries.  A negative value counts as 0; n = 0 is an empty problem.
   - bounds (required): fill the start point x and the bounds l, u (n entries
     each); on entry x is 0, l is -infinity and u is +infinity.
   - function_evaluation (required): write F(x) into f; return the number of
     domain errors (0: F is defined at x).
   - jacobian_evaluation (required): write the Jacobian at x in compressed
     columns (1-based column starts and row indices, as the MCP_Interface
     slot); *nnz is the entry capacity on entry and the entry count on
     return; with wantf = 1 (always passed) also write F(x) into f; return
     the number of domain errors.  The returned structure is checked and a
     violation ends the process through Error.
   - start (optional): first action of every CNStoMCP.
   - finish (optional): last action of every CNSfromMCP (and of a failed
     CNStoMCP), with the final point.
   - variable_name, constraint_name (optional): name of variable / row i into
     buf, at most len bytes with the terminator (buf is terminated at its last
     byte afterwards).  Defaults "x[%5d]" and "f[%5d]".
   - basis (optional): starting BasisStatus codes (array preset to 0). */
typedef struct CNS_Interface {
  void *data;
  void (*problem_size)(void *data, int *n, int *nnz);
  void (*bounds)(void *data, int n, double *x, double *l, double *u);
  int (*function_evaluation)(void *data, int n, const double *x, double *f);
  int (*jacobian_evaluation)(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                             int *col_start, int *col_len, int *row, double *value);
  void (*start)(void *data);
  void (*finish)(void *data, const double *x);
  void (*variable_name)(void *data, int i, char *buf, int len);
  void (*constraint_name)(void *data, int i, char *buf, int len);
  void (*basis)(void *data, int n, int *basis);
} CNS_Interface;

/* ---- Lifetime ------------------------------------------------------------ */

/* New record for n variables and about nnz Jacobian entries (both raised to
   at least 1), reference count 1, owned by the caller; no callbacks.  Ends
   the process through Error ("problem size too large") when
   min(n*n, n + nnz) exceeds 2147483647.  Takes one reference on the global
   work pool. */
TOLMIR_API CNS *CNS_Create(int n, int nnz);
/* Grows the capacities to at least (n, nnz); never shrinks.  Members that
   grow lose their contents.  Error as CNS_Create. */
TOLMIR_API void CNS_Size(CNS *cns, int n, int nnz);
/* Drops one reference; at zero frees the record and everything it owns and
   drops its reference on the work pool.  Null is ignored. */
TOLMIR_API void CNS_Destroy(CNS *cns);

/* ---- Jacobian property flags (meanings as for the MCP; stored unchanged
   and passed on by CNStoMCP) ----------------------------------------------- */

TOLMIR_API void CNS_Jacobian_Structure_Constant(CNS *cns, int value);
TOLMIR_API void CNS_Jacobian_Data_Contiguous(CNS *cns, int value);
TOLMIR_API void CNS_Jacobian_Diagonal(CNS *cns, int value);
TOLMIR_API void CNS_Jacobian_Diagonal_First(CNS *cns, int value);

/* ---- Callback records (copied by value; null clears every slot) ---------- */

/* A record with one of the four required slots (problem_size, bounds,
   function_evaluation, jacobian_evaluation) null is a fatal misuse ("CNS(<line>):
   SetInterface: null element" on the standard error stream, exit status -1).
   As for the MCP, a null CNS record or output pointer passed to any call but
   CNS_Destroy ends the process through Error naming the call. */
TOLMIR_API void CNS_SetInterface(CNS *cns, const CNS_Interface *rec);
TOLMIR_API void CNS_GetInterface(CNS *cns, CNS_Interface *out);
/* Only the jacobian_types hook is ever called (when the MCP's presolve asks
   for entry types). */
TOLMIR_API void CNS_SetPresolveInterface(CNS *cns, const Presolve_Interface *rec);
TOLMIR_API void CNS_GetPresolveInterface(CNS *cns, Presolve_Interface *out);

/* ---- Results ------------------------------------------------------------- */

/* Data arrays of the point X (the solution after CNSfromMCP), the bounds L
   and U as read and clipped, the BasisStatus codes B and F at X.  Element i
   (1-based) is at array index i - 1.  Owned by the record; valid until
   CNS_Size grows them or the record is destroyed. */
TOLMIR_API double *CNS_GetX(CNS *cns);
TOLMIR_API double *CNS_GetL(CNS *cns);
TOLMIR_API double *CNS_GetU(CNS *cns);
TOLMIR_API int *CNS_GetB(CNS *cns);
TOLMIR_API double *CNS_GetF(CNS *cns);
/* The Jacobian at X: its entry count and the data arrays of its column
   starts, column lengths, row indices and values (1-based compressed
   columns), as MCP_GetJ. */
TOLMIR_API void CNS_GetJ(CNS *cns, int *nnz, int **col_start, int **col_len, int **row,
                         double **value);

/* ---- Conversion to and from an MCP --------------------------------------- */

/* Reads the CNS in through its callbacks and builds the MCP that poses it
   (see the top of this header).
   Returns 13 when *mcp holds the new MCP (owned by the caller until
   CNSfromMCP; *n_out := its size n + e and *nnz_out := its Jacobian entry
   estimate when those pointers are not null), else the start's code with
   *mcp null and the CNS's finish slot already called:
   1 empty problem, 7 inconsistent bounds (a warning per variable),
   8 F or the Jacobian undefined at the start. */
TOLMIR_API int CNStoMCP(CNS *cns, MCP **mcp, int *n_out, int *nnz_out);
/* Copies the MCP's point and basis statuses (the first n entries) into the
   CNS, evaluates F and the Jacobian there, repairs the basis, calls the
   CNS's finish slot, destroys the MCP and everything of the conversion and
   sets *mcp to null.  An MCP that was never started (no Tolmir_Solve, or a
   start that failed) hands back the CNS's start point.  *mcp null: nothing.
   An MCP that CNStoMCP did not build for this CNS is a fatal misuse. */
TOLMIR_API void CNSfromMCP(CNS *cns, MCP **mcp);

TOLMIR_END_C

#endif
