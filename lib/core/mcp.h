/* Internal view of the MCP problem record: its fields and the library's
   accessors.

   The record holds two versions of the problem:
   - the full problem as the callbacks describe it (full n variables): L, U,
     X, row types, B and the evaluation record with F and J at X;
   - the working problem the solver sees after presolve (working n
     variables): l, u, x, working row types and working basis, with the maps
     fullToWorking / workingToFull between the two numberings.
   All indices and map entries are 1-based; a full-to-working entry of 0
   marks a variable that presolve removed (its X holds the fixed value).

   Who writes what:
   - MCP_Create / MCP_Size: every capacity; the installing operations and
     setters of tolmir_mcp.h: the interface copies, lambda and the flags.
   - The presolve driver: n, nnz, fullN, fullNnz, the full vectors from the
     callbacks (and the user's bounds, which nothing changes afterwards), removed and both maps, the working vectors (through the
     full-to-working map), the presolve arrays (it creates them on first need
     and sets presolveArrays), and in the extra-variable mode the shifted
     fields (it creates them and sets extraArrays).
   - The evaluation (core/mcp_evaluation.h): X, F and J of the evaluation
     record, the NLP value and both NLP gradients.
   - The postsolve: the full solution in X, B, F and J.
   MCP_Size grows, and MCP_Destroy frees, every member that exists, the
   optional groups included (flags extraArrays, presolveArrays, nlpVectors).

   Invariants: capacities never decrease; maxN >= fullMaxN (one more in the
   extra-variable mode); each vector's capacity is at least its size; after a
   successful presolve n = fullN - removed (+1 in the extra-variable mode),
   fullToWorking[workingToFull[j]] = j for every working j. */
#ifndef TOLMIR_CORE_MCP_H
#define TOLMIR_CORE_MCP_H

#include "tolmir_config.h"
#include "tolmir_mcp.h"
#include "core/dense_vector.h"
#include "core/idense_vector.h"
#include "core/sparse_matrix.h"
#include "core/evaluation.h"
#include "core/stack.h"

TOLMIR_BEGIN_C

struct MCP {
  /* Installed callback records (copies). interface.reserved is never set
     or read after creation. */
  MCP_Interface interface;
  NLP_Interface nlpInterface;
  Presolve_Interface presolveInterface;
  int nlpInstalled;          /* 1 while an NLP_Interface is installed */

  /* Sizes and capacities. */
  int n;                     /* working n; 0 until the presolve driver has finished */
  int nnz;                   /* working Jacobian entry bound min(n*n, n + fullNnz) */
  int maxN;                  /* capacity of the working vectors */
  int maxNnz;                /* working entry capacity (room for one added diagonal per column) */
  int fullN;                 /* n reported by problem_size (>= 1); 0 after an empty/failed start */
  int fullNnz;               /* entry capacity reported by problem_size (>= 1) */
  int fullMaxN;              /* capacity of the full vectors */
  int fullMaxNnz;            /* entry capacity of the evaluation record */

  /* Working problem (capacity maxN). */
  DenseVector *l;
  DenseVector *u;
  DenseVector *x;
  IDenseVector *rowTypes;    /* row type keys, working order */
  IDenseVector *basis;       /* BasisStatus codes, working order */

  /* Full problem (capacity fullMaxN). */
  DenseVector *L;
  DenseVector *U;
  DenseVector *X;            /* full point; the solution after a solve */
  IDenseVector *fullRowTypes;/* row type keys from the row_types hook (0 when absent) */
  IDenseVector *B;           /* BasisStatus codes */
  Evaluation *evaluation;    /* F and J of the full problem (fullMaxN, fullMaxNnz) */
  DenseVector *userL;        /* the bounds as the bounds slot gave them (clamped to */
  DenseVector *userU;        /* +-infinity), before the presolve fixed or changed any */

  /* Maps between the numberings (capacity fullMaxN). */
  int removed;               /* variables presolve removed; 0: the maps are the identity */
  IDenseVector *fullToWorking; /* full i -> working index, 0 when removed */
  IDenseVector *workingToFull; /* working j -> full index */

  int problemClass;          /* stored by MCP_SetProblemClass, 0 at creation */
  int flag;                  /* 1 at creation; set by MCP_SetFlag, read by nothing */

  /* Extra-variable mode (present when extraArrays = 1; capacity fullMaxN). */
  int shiftedCount;          /* number of shifted working variables; 0 otherwise */
  IDenseVector *shiftedMarker; /* 1 at the working index of each shifted variable */
  IDenseVector *shiftedList;   /* working indices of the shifted variables */
  DenseVector *columnSums;     /* work vector of the Jacobian evaluation */
  int extraArrays;

  /* Presolve arrays (present when presolveArrays = 1). */
  DenseVector *presolveVector; /* capacity fullMaxN */
  IDenseVector *rowCount;      /* active entries per row, fullMaxN */
  IDenseVector *colCount;      /* active entries per column, fullMaxN */
  IDenseVector *rowStart;      /* row-wise index: first row-wise position of each row, fullMaxN */
  IDenseVector *rowLength;     /* row-wise index: entries per row, fullMaxN */
  IDenseVector *rowEntries;    /* row-wise position -> column-wise position, fullMaxNnz */
  IDenseVector *entryColumn;   /* column-wise position -> its column, fullMaxNnz */
  IDenseVector *entryType;     /* per entry: 1 may change with x, 0 constant, fullMaxNnz */
  Stack *stack;                /* undo records */
  int presolveArrays;

  /* Objective term (vectors present when nlpVectors = 1; capacity fullMaxN;
     nlpGradient also holds the extra variable's entry in that mode). */
  DenseVector *nlpGradient;     /* gradient in working order */
  DenseVector *nlpGradientFull; /* gradient as the evaluate slot wrote it */
  double nlpValue;              /* objective value of the last evaluation */
  double lambda;                /* weight of the residual merit, 0.7 at creation */
  int nlpVectors;

  int extraVariableMode;     /* 0 at creation; set outside this module */
  int jacobianStructureConstant;
  int jacobianDataContiguous;
  int jacobianDiagonal;
  int jacobianDiagonalFirst;
  int refcount;              /* 1 at creation */
};

/* ---- Library-internal accessors (members in place, owned by the record) -- */

/* Working n and the working Jacobian entry bound. */
int MCP_GetNumVariables(MCP *mcp);
int MCP_GetNumNonzeros(MCP *mcp);
/* Working point x, bounds l and u, basis statuses. */
DenseVector *MCP_GetPoint(MCP *mcp);
DenseVector *MCP_GetLowerBounds(MCP *mcp);
DenseVector *MCP_GetUpperBounds(MCP *mcp);
IDenseVector *MCP_GetBasis(MCP *mcp);
/* Full point X, full basis statuses B, the record's evaluation record. */
DenseVector *MCP_GetOriginalPoint(MCP *mcp);
IDenseVector *MCP_GetOriginalBasis(MCP *mcp);
Evaluation *MCP_GetOriginalEvaluation(MCP *mcp);
/* Objective value of the last evaluation; its gradient in working order
   (null until an NLP_Interface was installed once). */
double MCP_GetNLP_Value(MCP *mcp);
DenseVector *MCP_GetNLP_Gradient(MCP *mcp);
/* 1 while an NLP_Interface is installed. */
int MCP_HasNLPInterface(MCP *mcp);
/* Stores the problem class (only stored). */
void MCP_SetProblemClass(MCP *mcp, int problemClass);

/* ---- Capacity rules shared by the problem records (MCP, CNS, LCP) ------- */

/* min(n * n, sum) in double precision: the entry bound of an n by n
   Jacobian (or model matrix) with sum = n + nnz, or another sum. */
double MCP_EntryBound(int n, double sum);
/* MCP_EntryBound(n, sum) as an int; above 2147483647 it ends the process
   through Error(TOLMIR_INTERNAL_FORMAT, module, line, operation, "problem
   size too large"). */
int MCP_CheckedEntryBound(int n, double sum, const char *module, int line,
                          const char *operation);
/* Entry capacity of a full Jacobian for capacities (n, nnz): min(nnz, n * n),
   as an n by n matrix holds at most n * n distinct entries. */
int MCP_FullEntryCapacity(int n, int nnz);
/* The host view of a Jacobian J: its entry count and the data arrays of its
   column starts, lengths, row indices and values (owned by J). */
void MCP_ExportJacobian(SparseMatrix *J, int *nnz, int **col_start, int **col_len, int **row,
                        double **value);

TOLMIR_END_C

#endif
