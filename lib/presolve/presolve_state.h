/* Presolve working state and the shared utilities of the reduction rounds.

   The rounds work on the full problem held in the MCP record (bounds L, U,
   point X, F and J in its evaluation record), on the row-wise index of J, on
   counts of active entries per row and column, on one type per Jacobian
   entry (1 nonlinear, 0 linear) and on the undo stack.  The system is square:
   row i is F_i, paired with variable i; row i is active exactly when variable
   i is not fixed (L_i != U_i).  Every index here is a 1-based full index and
   an entry is named by its 1-based position in J's column storage. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_STATE_H
#define TOLMIR_PRESOLVE_PRESOLVE_STATE_H

#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "presolve/presolve_tolerance.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Kinds of undo records (StackRecord.type); MCP_Postsolve undoes them. */
enum {
  UNDO_SENTINEL = -1,          /* pushed once per presolve run; ends the undo */
  UNDO_RESOLVE_ROW = 0,        /* bounds of `column` changed; re-solve variable `row` */
  UNDO_BOUNDS = 1,             /* bounds of `column` changed, justified by row `row` */
  UNDO_SHIFT_PARTNER = 2,      /* bounds of `column` changed; shift its partner `row` */
  UNDO_DUPLICATE_ROW = 100,    /* removed variable of a duplicate-row pair; value = ratio */
  UNDO_EMPTY_COLUMN = 1000,    /* variable of an empty column */
  UNDO_SINGLETON_COLUMN = 1001,/* variable of a one-entry column */
  UNDO_TWO_COLUMNS = 1002,     /* one of the two variables of a two-column block */
  UNDO_DUPLICATE_COLUMN = 1004 /* boxed column absorbed by the free column `row` */
};

/* Slots of the workspace pool used by the utilities (integer vectors) and by
   the skew-symmetry report (double vector), each of size full n. */
enum {
  PRESOLVE_SLOT_QUEUE = 1,  /* integer: ring of row or column indices waiting */
  PRESOLVE_SLOT_QUEUED = 2, /* integer: 1 while the index is in the queue */
  PRESOLVE_SLOT_CHECK = 3,  /* integer: 1 when the running round may reduce the index */
  PRESOLVE_SLOT_SKEW = 1    /* double: work vector of the skew-symmetry report */
};

/* Ring queue of the running round: Presolve_QueueHead is the 1-based position
   of the next index to take, Presolve_QueueCount the number waiting.  The
   running round initialises both and takes from the head (wrapping from
   full n to 1); the utilities append. */
extern int Presolve_QueueHead;
extern int Presolve_QueueCount;

/* Appends index i at position head + count (less full n beyond full n) of
   the queue in workspace integer slot 1 and counts it.  The caller marks it
   queued. */
void Presolve_QueueAppend(MCP *mcp, int i);

/* Creates the presolve arrays of the record once (kept point, row and column
   counts, row starts and lengths, row entries, entry columns, entry types,
   the undo stack) with the record's full capacities and sets the allocated
   flag.  The record owns them; MCP_Size grows them, MCP_Destroy frees them. */
void Presolve_Allocate(MCP *mcp);

/* Recounts the active entries per row and column: entry (r, c) counts when
   neither variable is fixed and the entry is nonlinear or its value is
   nonzero beyond `jactol` (PRESOLVE_NE), the test of the fixing utilities. */
void Presolve_CountActive(MCP *mcp);

/* Fixes variable c at value: pushes {L_c, U_c, 0, row, c, group, type}, sets
   L_c = U_c = X_c = value, carries the change into F through column c and
   deactivates c's entries in the counts.  The row variant queues each active
   row r of column c with check[r] = 1, not queued and at most 4 active
   entries; the column variant queues each active column k of row c likewise
   by its column count. */
void Presolve_FixVariableRow(MCP *mcp, int group, int row, int type, int c, double value);
void Presolve_FixVariableCol(MCP *mcp, int group, int row, int type, int c, double value);

/* Changes the bounds of variable c to [lower, upper], pushing the old bounds
   under (row, group, type) and moving X_c (and F) into them.  New bounds
   within `zerotol` of each other fix the variable at their midpoint (row
   variant), and bounds that cross by at most SKEW_TOL fix it at the end that
   is a current bound (else the midpoint); the value is kept within the
   current bounds and check[c] is cleared.  With type 1 bounds within
   `zerotol` of the current ones change nothing.  Bounds that cross by more
   than SKEW_TOL or are infinite on the wrong side are an internal failure
   ("Bound incorrect"); the process ends. */
void Presolve_ChangeBounds(MCP *mcp, int group, int row, int type, int c, double lower,
                           double upper);

/* Activity bounds of the linear part of each row i with check[i] != 0 and
   (key = 0 or row type i = key) over the bounds lb, ub: F_i = (active linear
   part) - rhs_i, lo_i and hi_i the finite parts of its least and greatest
   values, loInf_i and hiInf_i 0 (no infinite contribution), the row-entries
   position of the one infinite contribution, or -1 (two or more).  The
   outputs get size full n; rows not selected keep their values. */
void Presolve_RowActivity(MCP *mcp, int key, const DenseVector *lb, const DenseVector *ub,
                          DenseVector *lo, DenseVector *hi, DenseVector *rhs,
                          IDenseVector *loInf, IDenseVector *hiInf);

/* The first two qualifying entries of row i (linear, variable not fixed,
   value nonzero beyond `jactol`), in row-entries order: value, column and the
   column's bounds.  Returns 1 when there are two; with one only the first
   outputs are written, with none nothing. */
int Presolve_RowEntries(MCP *mcp, int i, double *a1, int *c1, double *l1, double *u1,
                        double *a2, int *c2, double *l2, double *u2);

/* The same over the stored entries of column c (storage order), with the
   entry's row and that variable's bounds. */
int Presolve_ColEntries(MCP *mcp, int c, double *a1, int *r1, double *l1, double *u1,
                        double *a2, int *r2, double *l2, double *u2);

/* The check of the presolve's rounds and loops: an interrupt (Interrupt_Check)
   or the general option `time_limit` passed since the presolve began ends
   the presolve by a jump back into MCP_Presolve, which then returns 6 or 5.
   Outside a presolve only the interrupt check is made. */
void Presolve_CheckLimits(void);

/* Evaluates F of the full problem at X into the evaluation record after a
   round changed the problem.  Returns 13, or 8 after printing "Function
   undefined.\n" to the log when the evaluation reports a domain error. */
int Presolve_ReevaluateF(MCP *mcp);

/* Evaluates F and the Jacobian of the full problem at X into the record's
   evaluation record through the Jacobian slot (J sized to full n rows and
   columns, the entry capacity passed in and the count returned stored).
   Returns the slot's number of domain errors (0: defined at X). */
int Presolve_EvaluateFull(MCP *mcp);

TOLMIR_END_C

#endif
