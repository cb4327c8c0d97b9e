/* Conversion of an AMPL problem into a square MCP, and the MCP callbacks
   that serve it to the solver.

   The AMPL problem is the one held in the AMPL Solver Library's current
   record after ampl_reader.h's AmplReader_Read.  AMPL constraints of a
   complementarity condition fill the F entry of their variable; every other
   constraint and every variable with a finite bound outside a condition gets
   a partner: an equation takes an unpaired variable, an inequality gets
   slack columns, the bounds of an unpaired variable move into side-bound
   rows, and a difference between the numbers of equations and variables is
   filled with filler rows or columns.

   MCP columns, in order: the AMPL variables; the filler columns; the slack
   columns in constraint order (one per single inequality or free row, two
   per range); the side-bound columns in variable order (one per variable
   with one finite bound, two per variable with two).

   Calling order (one problem per process, or per AmplReader_Free):
     Conversion_SetFill (square test of the header), AmplReader_Read,
     Conversion_Classify, [side-inequality report from Conversion_Counts],
     Conversion_AddDiagonal, then the callbacks through Conversion_Interface
     and Conversion_PresolveInterface.

   A problem file whose counts do not hold together ends the process with a
   message on the standard error stream and exit code 1; a callback called
   with a wrong size ends it with exit code 9.  No ASL header is included
   here. */
#ifndef TOLMIR_AMPL_CONVERSION_H
#define TOLMIR_AMPL_CONVERSION_H

#include "tolmir_mcp.h"

/* Row classes of the classification (ctype). */
enum {
  ROW_COMPLEMENTARITY = 0, /* constraint of a complementarity condition: its variable */
  ROW_LOWER = 1,           /* finite lower bound only: one slack column in [0, inf) */
  ROW_UPPER = 2,           /* finite upper bound only: one slack column in (-inf, 0] */
  ROW_RANGE = 3,           /* both bounds finite, upper > lower: two slack columns */
  ROW_EQUATION = 4,        /* upper <= lower: the next unpaired column */
  ROW_FREE = 5,            /* both bounds infinite: one slack column fixed at 0 */
  ROW_FILLER = 6           /* filler row, F = 0: the next unpaired column */
};

/* Classes of the side-bounded variables (vtype). */
enum { SIDE_LOWER = 1, SIDE_UPPER = 2, SIDE_BOTH = 3 };

/* The classification record (one per process; indices 0-based). */
typedef struct FIRecord {
  int n;              /* MCP variables */
  int nnz;            /* Jacobian elements of the MCP */
  int nrowfill;       /* filler rows */
  int ncolfill;       /* filler columns */
  int nside;          /* constraints of classes 1, 2, 3 and 5 */
  int nvside;         /* variables outside any condition with a finite bound */
  int nvrange;        /* of these, the ones with two finite bounds */
  int diag;           /* 1: diagonal entries added for classes 1, 2, 5 and vtype 1, 2 */
  signed char *ctype; /* class of each row source (n_con constraints, then filler rows) */
  char *vtype;        /* class of each side-bounded variable (nvside) */
  int *vlist;         /* the side-bounded variables, increasing (nvside) */
  double *cval;       /* constraint values during evaluation (n_con) */
  int *diaglist;      /* columns with a diagonal entry, or null */
  int ndiag;          /* entries of diaglist */
  int *siderows;      /* constraints of classes 1, 2, 3 and 5, in order, or null */
  int *rowmap;        /* MCP column (0-based) each row source fills */
  int *order;         /* row sources, AMPL constraints sorted by their column */
} FIRecord;

extern FIRecord FI;

/* Driver settings read by the conversion and the callbacks; the keyword
   table of the program writes them (defaults: debug 0, sideineq 1). */
typedef struct DriverSettings {
  int debug;    /* 1 bounds listing, 2 z and F, 4 z and J values, 8 J structure */
  int sideineq; /* 4: no diagonal entries */
  int sqwarn;
} DriverSettings;

extern DriverSettings Driver_Settings;

/* Counts of the side-inequality report. */
typedef struct SideCounts {
  int simpleBounds;        /* nvside - nvrange */
  int rangeBounds;         /* nvrange */
  int singleInequalities;  /* nside - nranges */
  int rangeConstraints;    /* nranges */
  int total;
} SideCounts;

/* Clears FI and sets the filler counts from the square test: rows
   (equations plus complementarity conditions) against columns (variables),
   as the file's header gives them.  Conversion_Classify checks them. */
void Conversion_SetFill(int rows, int columns);

/* Checks the problem read by ASL and classifies rows and variables (row
   map, side-bounded variables, row classes, element order); sets FI.n and
   the first part of FI.nnz.  The counts it uses are its own; a file whose
   header disagrees with them, or whose indices do not fit, ends the
   process with a message and exit code 1. */
void Conversion_Classify(void);

/* The counts of the side-inequality report (after Conversion_Classify). */
SideCounts Conversion_Counts(void);

/* Adds the diagonal entries of single inequalities and simple bounds unless
   sideineq bit 4 is set; FI.nnz grows by their number. */
void Conversion_AddDiagonal(int sideineq);

/* The callback records of the problem; static storage, data slot null. */
const MCP_Interface *Conversion_Interface(void);
const Presolve_Interface *Conversion_PresolveInterface(void);

/* Forgets the classification and the Jacobian-call count (the lists live
   in ASL's memory and go with it). */
void Conversion_Reset(void);
/* Forgets which ASL record was classified (its record is being freed; a
   new one may get the same address).  A second Conversion_Classify of one
   record ends the process with a message and exit code 1. */
void Conversion_Forget(void);

#endif
