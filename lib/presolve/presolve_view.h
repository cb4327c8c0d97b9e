/* Direct array access to the presolve working state of an MCP record.

   Every reduction reads the same arrays of the full problem; a view gathers
   the raw pointers once so that the loops of a reduction index them
   directly.  All arrays are 0-based underneath; the presolve indices are
   1-based, so element i of an index is at [i - 1].  A view stays valid while
   the record is not resized (the presolve never resizes it). */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_VIEW_H
#define TOLMIR_PRESOLVE_PRESOLVE_VIEW_H

#include "core/evaluation.h"
#include "core/mcp.h"
#include "core/sparse_matrix.h"
#include "core/workspace.h"
#include "presolve/presolve_tolerance.h"

struct PresolveView {
  int n;                    /* full n */
  double *L, *U, *X;        /* full bounds and point */
  double *kept;             /* kept point of the row presolve */
  double *F;                /* F of the evaluation record */
  const int *colStart;      /* J column starts (1-based positions) */
  const int *colLength;     /* J column lengths */
  const int *row;           /* J row index per position */
  const double *value;      /* J value per position */
  const int *type;          /* entry type per position: 1 nonlinear, 0 linear */
  const int *rowStart;      /* row-wise index: first row-entries position per row */
  const int *rowLength;     /* stored entries per row */
  const int *rowEntries;    /* J positions, row by row */
  const int *entryColumn;   /* column per J position */
  int *rowCount, *colCount; /* active entries per row and column */

  /* Variable i is fixed: its bounds are equal (exact comparison). */
  bool Fixed(int i) const { return L[i - 1] == U[i - 1]; }

  /* Calls visit(position, column, value) for the entries of row r, in
     row-entries order, whose column is not fixed and whose value is nonzero
     beyond tol (PRESOLVE_NE). */
  template <class Visit>
  void ShownEntries(int r, double tol, Visit visit) const {
    const int start = rowStart[r - 1];
    for (int q = start; q < start + rowLength[r - 1]; q++) {
      const int p = rowEntries[q - 1];
      const int c = entryColumn[p - 1];
      if (Fixed(c) || !PRESOLVE_NE(value[p - 1], 0.0, tol)) continue;
      visit(p, c, value[p - 1]);
    }
  }
};

static inline PresolveView Presolve_View(MCP *mcp) {
  PresolveView v;
  const SparseMatrix *J = Evaluation_GetJ(mcp->evaluation);
  v.n = mcp->fullN;
  v.L = DenseVector_Array(mcp->L);
  v.U = DenseVector_Array(mcp->U);
  v.X = DenseVector_Array(mcp->X);
  v.kept = DenseVector_Array(mcp->presolveVector);
  v.F = DenseVector_Array(Evaluation_GetF(mcp->evaluation));
  v.colStart = IDenseVector_Array(SparseMatrix_GetColArray(J));
  v.colLength = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  v.row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  v.value = DenseVector_Array(SparseMatrix_GetDataArray(J));
  v.type = IDenseVector_Array(mcp->entryType);
  v.rowStart = IDenseVector_Array(mcp->rowStart);
  v.rowLength = IDenseVector_Array(mcp->rowLength);
  v.rowEntries = IDenseVector_Array(mcp->rowEntries);
  v.entryColumn = IDenseVector_Array(mcp->entryColumn);
  v.rowCount = IDenseVector_Array(mcp->rowCount);
  v.colCount = IDenseVector_Array(mcp->colCount);
  return v;
}

/* The 0-based array of integer workspace slot i. */
static inline int *Presolve_IntSlot(int i) { return IDenseVector_Array(Workspace_GetIntVector(i)); }

#endif
