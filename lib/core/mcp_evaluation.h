/* Evaluation of an MCP in the working numbering, basis repair and the
   row-wise index of the full Jacobian.

   The solver sees only the working problem: every evaluation scatters the
   working point into the full point X (removed variables keep the values
   presolve stored there), calls the front end's callback on the full
   problem into the record's own evaluation record, adds the objective term
   of an installed NLP_Interface and gathers F and J back into the caller's
   evaluation record in the working numbering.  In the extra-variable mode
   the last working variable eta shifts every free variable:
   x_full = x_shifted - eta.

   The name operations and BasisStatus codes are declared in tolmir_mcp.h. */
#ifndef TOLMIR_CORE_MCP_EVALUATION_H
#define TOLMIR_CORE_MCP_EVALUATION_H

#include "tolmir_config.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* F at the working point x (size working n) into e (capacities at least
   working n).  The record's evaluation record receives F of the full
   problem.  Returns 1 when no callback reported a domain error, else 0
   (e then holds whatever the callbacks wrote: F is undefined at x). */
int MCP_EvaluateFunction(MCP *mcp, const DenseVector *x, Evaluation *e);
/* F and J at the working point x into e (capacities at least working n and
   working nnz: J gets a zero diagonal entry appended to every column that
   lacks one).  The record's evaluation record receives F and J of the full
   problem.  The callback's Jacobian is checked (entry count within the
   capacity given, every column start, length and row index in range); a
   violation ends the process through Error naming the bad column or entry.
   Returns 1 when no callback reported a domain error, else 0. */
int MCP_EvaluateJacobian(MCP *mcp, const DenseVector *x, Evaluation *e);

/* ---- Host data shared by the problem records (MCP, CNS, QP, LCP) ------- */

/* The jacobian_evaluation slot of the MCP, CNS and QP callback records. */
typedef int (*HostJacobianSlot)(void *data, int n, const double *x, int wantf, double *f,
                                int *nnz, int *col_start, int *col_len, int *row,
                                double *value);
/* A name slot of the callback records. */
typedef void (*HostNameSlot)(void *data, int i, char *buf, int len);

/* The check of a Jacobian a host callback wrote into J, run right after
   every call of a jacobian_evaluation slot: n is the number of columns and
   rows, capacity the entry capacity handed to the callback, count the entry
   count it returned, declared the entry count the host's problem_size
   declared (0 or less: none to hold it to).  In one pass it checks 0 <=
   count <= capacity, and for every column j that col_len[j] >= 0,
   col_start[j] >= 1, col_start[j] + col_len[j] - 1 <= count and <= declared,
   that every row index of the column lies in 1 .. n and that none appears
   twice in the column; last, count <= declared.
   A violation ends the process through Error with a message that starts
   with who (the record family: "MCP", "CNS", "QP") and names the column or
   entry, e.g. "MCP: Jacobian evaluation: column 2, entry 2: row index 3
   outside 1 .. 2.\n".  Only J's column start, length and row arrays are
   read. */
void MCP_CheckJacobianArrays(const SparseMatrix *J, int n, int capacity, int count,
                             int declared, const char *who);
/* MCP_CheckJacobianArrays on the record's evaluation record J for full n
   columns and rows, family "MCP": the check of every caller of the MCP's
   jacobian_evaluation slot (the evaluations here, the presolve driver's
   start evaluation and the postsolve's final evaluation). */
void MCP_CheckJacobian(MCP *mcp, int capacity, int count);

/* Calls a host's jacobian_evaluation slot (data, hostN, x, wantf 1, f, the
   entry count, J's four arrays) with J's entry capacity offered, checks the
   result for n columns and rows as MCP_CheckJacobianArrays does (family
   who), stores the returned count as J's entry count and clears J's flags:
   nothing is known of the host's layout.  The caller has given J its rows
   and columns and f room for the rows.  Returns the slot's domain-error
   count. */
int MCP_CallHostJacobian(HostJacobianSlot slot, void *data, int hostN, const double *x,
                         double *f, SparseMatrix *J, int n, int declared, const char *who);

/* Writes into buf (len bytes, terminator included) the slot's name of i,
   terminating buf at its last byte afterwards, or without a slot format
   with i (cut to the buffer).  Nothing for a null buf or len < 1. */
void MCP_WriteName(HostNameSlot slot, void *data, const char *format, int i, char *buf,
                   int len);

/* The basis repair shared by the records: makes each status B_i (i = 1..n,
   arrays 0-based) consistent with X_i, L_i and U_i: L_i = U_i gives fixed;
   at a bound, a non-basic status of the other side or fixed becomes this
   side; outside the bounds fixed becomes basic; strictly inside, bound
   statuses become basic.  With F non-null a basic variable at a bound also
   becomes this side when F_i points off the bound by more than 1e-10;
   without F it stays basic.  Status 2 changes only where L_i = U_i.
   Returns the number of statuses changed (the caller reports them). */
int MCP_RepairStatuses(int n, const double *L, const double *U, const double *X,
                       const double *F, int *B);

/* Makes every full status B_i consistent with X_i, L_i, U_i and F_i (F from
   the record's evaluation record): L_i = U_i gives fixed; at a bound, a
   non-basic status of the other side or fixed becomes this side, and basic
   becomes this side when F_i points off the bound by more than 1e-10; outside
   the bounds fixed becomes basic; strictly inside, bound statuses become
   basic (MCP_RepairStatuses with F).  Status 2 changes only where L_i = U_i.
   Prints "MCP modified basis.\n" on the status stream when anything
   changed. */
void MCP_RepairBasis(MCP *mcp);
/* Builds the row-wise index of the full Jacobian into the presolve arrays
   (which must exist): rowLength[r], rowStart[r] (running sums from 1),
   rowEntries[rowStart[r] .. rowStart[r] + rowLength[r] - 1] = the column-wise
   positions of row r's entries in column order, entryColumn[p] = the column
   of position p.  rowEntries and entryColumn get size full nnz. */
void MCP_BuildRowIndex(MCP *mcp);

TOLMIR_END_C

#endif
