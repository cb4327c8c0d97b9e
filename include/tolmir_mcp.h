/* The MCP problem record: how a front end hands a mixed complementarity
   problem to the library and reads the solution back.

   Calling order of a front end: MCP_Create; the Jacobian flag setters;
   MCP_SetInterface; optionally MCP_SetPresolveInterface and
   MCP_SetNLPInterface; Tolmir_Solve; the getters (MCP_GetX, MCP_GetF,
   MCP_GetJ, MCP_GetB, MCP_GetL, MCP_GetU); MCP_Destroy.

   Every exported call that takes a record or an output pointer ends the
   process through Error when it is null, with a message naming the call
   ("MCP_GetX: null problem."); MCP_Destroy ignores null.

   Every index handed across the callbacks is 1-based.  The three callback
   records are copied by value when installed: the caller's record need not
   outlive the installing call.  The data pointers inside them belong to the
   caller and are passed back unchanged as the first argument of every
   callback.  This header is plain C. */
#ifndef TOLMIR_MCP_H
#define TOLMIR_MCP_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* The problem record (opaque to front ends). */
typedef struct MCP MCP;

/* Per-variable basis status codes (the B array of MCP_GetB). */
typedef int BasisStatus;
enum {
  BASIS_STATUS_NONE = 0,   /* none given (the preset before the basis callback) */
  BASIS_STATUS_BASIC = 1,  /* basic */
  BASIS_STATUS_PASSED = 2, /* kept unchanged by every repair; never produced here */
  BASIS_STATUS_LOWER = 3,  /* at its lower bound */
  BASIS_STATUS_UPPER = 4,  /* at its upper bound */
  BASIS_STATUS_FIXED = 5   /* fixed: lower bound equals upper bound */
};

/* Problem callbacks, 11 slots in this order.
   - problem_size (required): store the number of variables n and an upper
     bound nnz on the Jacobian entries.  n < 0 is taken as 0 (empty problem).
   - bounds (required): fill the start point x and the bounds l, u (n entries
     each); on entry x is 0, l is -infinity and u is +infinity.
   - function_evaluation (required): write F(x) into f; return the number of
     domain errors (0: F is defined at x).
   - jacobian_evaluation (required): write the Jacobian at x as compressed
     columns: column j's entries are at positions col_start[j] .. col_start[j]
     + col_len[j] - 1 (1-based) of row and value, row indices 1-based.  On
     entry *nnz is the entry capacity; store the number of positions used.
     With wantf = 1 (always passed) also write F(x) into f.  Return the number
     of domain errors.  The arrays are the same on every call unless the
     record grows, so unchanged values may be left in place.  The library
     checks the returned structure and stops through Error on a violation.
   - reserved: never set, read or called by the library.
   - start (optional): first action of every solve.
   - finish (optional): last action of every solve, with the final full point.
   - variable_name, constraint_name (optional): write the name of variable or
     row i (1-based, full numbering) into buf, at most len bytes including the
     terminator; the library terminates buf at its last byte afterwards.
     Defaults "x[%5d]" and "f[%5d]".
   - basis (optional): write starting BasisStatus codes (array preset to 0). */
typedef struct MCP_Interface {
  void *data;
  void (*problem_size)(void *data, int *n, int *nnz);
  void (*bounds)(void *data, int n, double *x, double *l, double *u);
  int (*function_evaluation)(void *data, int n, const double *x, double *f);
  int (*jacobian_evaluation)(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                             int *col_start, int *col_len, int *row, double *value);
  void (*reserved)(void *data);
  void (*start)(void *data);
  void (*finish)(void *data, const double *x);
  void (*variable_name)(void *data, int i, char *buf, int len);
  void (*constraint_name)(void *data, int i, char *buf, int len);
  void (*basis)(void *data, int n, int *basis);
} MCP_Interface;

/* Objective-term callbacks, 6 slots in this order; all optional.
   - evaluate: called after every F evaluation at the same full point x (n
     entries) with wantgrad 1: store the objective value and its gradient (n
     entries, full order); return the number of domain errors.
   - start: right after the MCP_Interface start slot; finish: right before
     the MCP_Interface finish slot, with the final full point.
   Slots reserved1 and reserved3 are never called. */
typedef struct NLP_Interface {
  void *data;
  void (*reserved1)(void *data);
  int (*evaluate)(void *data, int n, const double *x, int wantgrad, double *value,
                  double *gradient);
  void (*reserved3)(void *data);
  void (*start)(void *data);
  void (*finish)(void *data, const double *x);
} NLP_Interface;

/* Hooks around presolve and postsolve, 7 slots in this order; all optional.
   - jacobian_types: type[k] := 0 for each Jacobian entry k (1..nnz in
     column-wise storage order) that does not change with x (preset to 1).
   - row_types: a type key per row (preset to 0). */
typedef struct Presolve_Interface {
  void *data;
  void (*presolve_start)(void *data);
  void (*postsolve_start)(void *data);
  void (*presolve_end)(void *data);
  void (*postsolve_end)(void *data);
  void (*jacobian_types)(void *data, int nnz, int *type);
  void (*row_types)(void *data, int n, int *type);
} Presolve_Interface;

/* ---- Lifetime ------------------------------------------------------------ */

/* New record for n variables and about nnz Jacobian entries (both raised to
   at least 1), reference count 1, owned by the caller; no callbacks
   installed.  Ends the process through Error ("problem size too large") when
   min(n*n, n + nnz) exceeds 2147483647.  Takes one reference on the global
   work pool. */
TOLMIR_API MCP *MCP_Create(int n, int nnz);
/* Grows the capacities to at least (n, nnz); never shrinks.  Members that
   grow lose their contents; arrays returned by the getters before may be
   invalid afterwards.  Error "problem size too large" as MCP_Create. */
TOLMIR_API void MCP_Size(MCP *mcp, int n, int nnz);
/* Drops one reference; at zero frees the record and everything it owns and
   drops its reference on the work pool.  Null is ignored. */
TOLMIR_API void MCP_Destroy(MCP *mcp);

/* ---- Jacobian property flags (stored unchanged) -------------------------- */

/* The sparsity pattern is the same at every point (presolve runs only when
   this flag is nonzero). */
TOLMIR_API void MCP_Jacobian_Structure_Constant(MCP *mcp, int value);
/* The columns are stored contiguously in order. */
TOLMIR_API void MCP_Jacobian_Data_Contiguous(MCP *mcp, int value);
/* Every column holds its diagonal entry. */
TOLMIR_API void MCP_Jacobian_Diagonal(MCP *mcp, int value);
/* The diagonal entry comes first in its column. */
TOLMIR_API void MCP_Jacobian_Diagonal_First(MCP *mcp, int value);

/* ---- Callback records (copied by value) ---------------------------------- */

/* Copies every slot but `reserved`; null clears those slots.  A record
   with one of the four required slots (problem_size, bounds,
   function_evaluation, jacobian_evaluation) null is a fatal misuse: "  **
   FATAL ERROR **" and "MCP(<line>): SetInterface: null element" on the
   standard error stream, exit status -1. */
TOLMIR_API void MCP_SetInterface(MCP *mcp, const MCP_Interface *rec);
/* Writes every slot but `reserved` into *out; out->reserved keeps its value. */
TOLMIR_API void MCP_GetInterface(MCP *mcp, MCP_Interface *out);
/* Copies all 6 slots and marks the objective term installed; null clears the
   slots and the mark.  The gradient vectors are created at the first
   installation and kept for later ones. */
TOLMIR_API void MCP_SetNLPInterface(MCP *mcp, const NLP_Interface *rec);
TOLMIR_API void MCP_GetNLPInterface(MCP *mcp, NLP_Interface *out);
/* Copies all 7 slots; null clears them. */
TOLMIR_API void MCP_SetPresolveInterface(MCP *mcp, const Presolve_Interface *rec);
TOLMIR_API void MCP_GetPresolveInterface(MCP *mcp, Presolve_Interface *out);
/* Weight w of the residual merit against the objective term:
   merit = (1 - w) * objective + w * residual merit.  0.7 at creation. */
TOLMIR_API double MCP_GetNLP_Lambda(MCP *mcp);
TOLMIR_API void MCP_SetNLP_Lambda(MCP *mcp, double lambda);

/* ---- Results of the full problem ----------------------------------------- */

/* Data arrays of the full point X (the solution after a solve), the bounds
   L and U, the basis statuses B and F at X.  Element i (1-based) is at
   array index i - 1.  Owned by the record; valid until MCP_Size grows them
   or the record is destroyed. */
TOLMIR_API double *MCP_GetX(MCP *mcp);
TOLMIR_API double *MCP_GetL(MCP *mcp);
TOLMIR_API double *MCP_GetU(MCP *mcp);
TOLMIR_API int *MCP_GetB(MCP *mcp);
TOLMIR_API double *MCP_GetF(MCP *mcp);
/* The Jacobian at X: its entry count and the data arrays of its column
   starts, column lengths, row indices and values (1-based compressed
   columns).  Owned by the record, as above. */
TOLMIR_API void MCP_GetJ(MCP *mcp, int *nnz, int **col_start, int **col_len, int **row,
                         double **value);

/* ---- Names (full or working numbering) ----------------------------------- */

/* Name of variable / row i (1-based) of the full problem into buf (len
   bytes, terminator included): the callback's name or "x[%5d]" / "f[%5d]".
   A longer name is cut; buf is always terminated when len >= 1. */
TOLMIR_API void MCP_GetOriginalVariableName(MCP *mcp, int i, char *buf, int len);
TOLMIR_API void MCP_GetOriginalConstraintName(MCP *mcp, int i, char *buf, int len);
/* Name of variable / row i (1-based) of the working problem the solver sees:
   mapped to its full index when presolve removed variables; "eta" for the
   extra variable of the extra-variable mode. */
TOLMIR_API void MCP_GetVariableName(MCP *mcp, int i, char *buf, int len);
TOLMIR_API void MCP_GetConstraintName(MCP *mcp, int i, char *buf, int len);

TOLMIR_END_C

#endif
