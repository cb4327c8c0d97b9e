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

/* The check every caller of the jacobian_evaluation slot runs right after
   the call (the evaluations here, the presolve driver's start evaluation and
   the postsolve's final evaluation): capacity is the entry capacity handed
   to the callback, count the entry count it returned, and the arrays are
   those of the record's evaluation record J for full n columns and rows.
   In one pass it checks 0 <= count <= capacity, and for every column j that
   col_len[j] >= 0, col_start[j] >= 1, col_start[j] + col_len[j] - 1 <= count
   and every row index of the column lies in 1 .. full n.  A violation ends
   the process through Error with a message naming the column or entry. */
void MCP_CheckJacobian(MCP *mcp, int capacity, int count);

/* Makes every full status B_i consistent with X_i, L_i, U_i and F_i (F from
   the record's evaluation record): L_i = U_i gives fixed; at a bound, a
   non-basic status of the other side or fixed becomes this side, and basic
   becomes this side when F_i points off the bound by more than 1e-10; outside
   the bounds fixed becomes basic; strictly inside, bound statuses become
   basic.  Status 2 is never changed.  Prints "MCP modified basis.\n" on the
   status stream when anything changed. */
void MCP_RepairBasis(MCP *mcp);
/* Builds the row-wise index of the full Jacobian into the presolve arrays
   (which must exist): rowLength[r], rowStart[r] (running sums from 1),
   rowEntries[rowStart[r] .. rowStart[r] + rowLength[r] - 1] = the column-wise
   positions of row r's entries in column order, entryColumn[p] = the column
   of position p.  rowEntries and entryColumn get size full nnz. */
void MCP_BuildRowIndex(MCP *mcp);

TOLMIR_END_C

#endif
