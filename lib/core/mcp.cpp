// The MCP problem record: lifetime, capacities, installation of the callback
// records and the accessors.  Evaluation, names, basis repair and the
// row-wise index live in mcp_evaluation.cpp.
#include "core/mcp.h"

#include <string.h>

#include "core/error.h"
#include "core/workspace.h"
#include "tolmir_memory.h"

namespace {

// Largest 32-bit int, kept as a double so that an entry estimate formed in double can be compared
// with it before it is converted.
const double kIntLimit = 2147483647.0;

int MaxInt(int a, int b) { return a > b ? a : b; }

}  // namespace

// ---- Capacity rules ---------------------------------------------------------

extern "C" double MCP_EntryBound(int n, double sum) {
  // The product is formed in double because n * n no longer fits an int from n = 46341 on. With n
  // = 3 and sum = 23 the result is 9; with n = 10 and sum = 40 it is 40.
  double square = (double)n * (double)n;
  return square < sum ? square : sum;
}

// Gives MCP_EntryBound as an int for use as an allocation size. The module, line and operation
// arguments serve only the text of the error.
extern "C" int MCP_CheckedEntryBound(int n, double sum, const char *module, int line,
                                     const char *operation) {
  double c = MCP_EntryBound(n, sum);
  // This test has to precede the cast below, since converting a double beyond the int range is
  // undefined. Error does not return, so the cast is reached only with a value that fits.
  if (c > kIntLimit) {
    Error(TOLMIR_INTERNAL_FORMAT, module, line, operation, "problem size too large");
  }
  return (int)c;
}

// An n by n matrix holds at most n * n distinct entries, so a larger
// estimate is cut there instead of allocating arrays that can never be
// filled.
extern "C" int MCP_FullEntryCapacity(int n, int nnz) {
  double square = (double)n * (double)n;
  // The square is converted only when it is smaller than nnz, so it fits an int. For n = 2 and nnz
  // = 10 the result is 4; for n = 10 and nnz = 30 it stays 30.
  return (double)nnz > square ? (int)square : nnz;
}

// Hands out pointers to the arrays J itself holds, without copying: writing through them changes
// J, and the caller must not free them.
extern "C" void MCP_ExportJacobian(SparseMatrix *J, int *nnz, int **col_start, int **col_len,
                                   int **row, double **value) {
  *nnz = SparseMatrix_GetNonzeros(J);
  *col_start = IDenseVector_Array(SparseMatrix_GetColArray(J));
  *col_len = IDenseVector_Array(SparseMatrix_GetLenArray(J));
  *row = IDenseVector_Array(SparseMatrix_GetRowArray(J));
  *value = DenseVector_Array(SparseMatrix_GetDataArray(J));
}

// ---- Lifetime ---------------------------------------------------------------

// New record; see tolmir_mcp.h.  The size guard runs before anything is
// allocated.
static void ReleasePartial(void *mcp);

// Returns a record with one reference, owned by the caller and released through MCP_Destroy. Full
// and working capacities start with the same n; only MCP_Size can later make the working one
// larger.
extern "C" MCP *MCP_Create(int n, int nnz) {
  // Zero or negative sizes are raised to 1, so every vector below has room for at least one
  // element.
  n = MaxInt(n, 1);
  nnz = MaxInt(nnz, 1);
  // The working bound is taken from nnz before the next line cuts it. With n = 3 and nnz = 20, c
  // is min(9, 23) = 9 and nnz becomes 9; with n = 10 and nnz = 30, c is 40 and nnz stays 30.
  const int c = MCP_CheckedEntryBound(n, (double)n + (double)nnz, "MCP", 269, "Create");
  nnz = MCP_FullEntryCapacity(n, nnz);

  MCP *mcp = (MCP *)Memory_Allocate((unsigned int)sizeof(MCP));
  // Every slot, flag and optional member starts cleared.
  memset(mcp, 0, sizeof(MCP));
  mcp->fullMaxN = n;
  mcp->fullMaxNnz = nnz;
  mcp->maxN = n;
  mcp->maxNnz = c;
  mcp->refcount = 1;
  mcp->flag = 1;
  // Registered only after the memset: if a creation below fails, ReleasePartial finds null in the
  // members not reached yet and passes those to destroy calls that accept null.
  Error_Guard(ReleasePartial, mcp);

  mcp->l = DenseVector_Create(n);
  mcp->u = DenseVector_Create(n);
  mcp->x = DenseVector_Create(n);
  mcp->rowTypes = IDenseVector_Create(n);
  mcp->basis = IDenseVector_Create(n);
  mcp->L = DenseVector_Create(n);
  mcp->U = DenseVector_Create(n);
  mcp->userL = DenseVector_Create(n);
  mcp->userU = DenseVector_Create(n);
  mcp->X = DenseVector_Create(n);
  mcp->fullRowTypes = IDenseVector_Create(n);
  mcp->B = IDenseVector_Create(n);
  mcp->evaluation = Evaluation_Create(n, nnz);
  mcp->removed = 0;
  mcp->fullToWorking = IDenseVector_Create(n);
  mcp->workingToFull = IDenseVector_Create(n);
  // The guard ends before the work pool reference is taken, because ReleasePartial does not give
  // one back.
  Error_Unguard();

  mcp->lambda = 0.7;
  // Takes the pool reference that MCP_Destroy returns when the last reference to the record goes.
  Workspace_Create(n, nnz);
  return mcp;
}

// Grows every member to the new capacities; see tolmir_mcp.h.
extern "C" void MCP_Size(MCP *mcp, int n, int nnz) {
  Error_RequireArgument(mcp, "MCP_Size", "problem");
  // Requests are merged with the present capacities, so nothing shrinks. A record with capacities
  // 10 and 30 asked for 5 and 50 ends up with 10 and 50.
  n = MaxInt(MaxInt(n, 1), mcp->fullMaxN);
  nnz = MaxInt(MaxInt(nnz, 1), mcp->fullMaxNnz);
  double sum;
  // In this mode the working problem has one variable more than the full one and a larger entry
  // estimate. For n = 10 and nnz = 30, maxN becomes 11 and the sum 61, below 121, so c is 61; in
  // the other branch, with maxN = 10, c is 40.
  if (mcp->extraVariableMode) {
    mcp->maxN = MaxInt(mcp->maxN, n + 1);
    sum = (double)nnz + 3.0 * (double)n + 1.0;
  } else {
    mcp->maxN = MaxInt(mcp->maxN, n);
    sum = (double)n + (double)nnz;
  }
  // The square uses maxN rather than n, because maxN may still be n + 1 from an earlier call made
  // in extra variable mode.
  const int c = MCP_CheckedEntryBound(mcp->maxN, sum, "MCP", 427, "Size");
  // The maximum matters when that mode has been left: the new sum can then be smaller than the
  // capacity already held.
  mcp->maxNnz = MaxInt(mcp->maxNnz, c);
  mcp->fullMaxN = n;
  mcp->fullMaxNnz = MaxInt(mcp->fullMaxNnz, MCP_FullEntryCapacity(n, nnz));
  // Read back because the stored capacity can differ from the request: with n = 3, a request of 20
  // entries and an old capacity of 5, it is 9. The entry-sized members below must all use this
  // value.
  nnz = mcp->fullMaxNnz;

  int wn = mcp->maxN;
  // Working-order vectors take wn, which can exceed n; the full-order ones further down take n.
  DenseVector_Size(mcp->l, wn);
  DenseVector_Size(mcp->u, wn);
  DenseVector_Size(mcp->x, wn);
  IDenseVector_Size(mcp->rowTypes, wn);
  IDenseVector_Size(mcp->basis, wn);

  DenseVector_Size(mcp->L, n);
  DenseVector_Size(mcp->U, n);
  DenseVector_Size(mcp->userL, n);
  DenseVector_Size(mcp->userU, n);
  DenseVector_Size(mcp->X, n);
  IDenseVector_Size(mcp->fullRowTypes, n);
  IDenseVector_Size(mcp->B, n);
  IDenseVector_Size(mcp->fullToWorking, n);
  IDenseVector_Size(mcp->workingToFull, n);
  Evaluation_Size(mcp->evaluation, n, nnz);

  // The optional groups are resized only once their flag is set; until then their members may be
  // null.
  if (mcp->extraArrays) {
    IDenseVector_Size(mcp->shiftedMarker, n);
    IDenseVector_Size(mcp->shiftedList, n);
    DenseVector_Size(mcp->columnSums, n);
  }
  // The last three vectors of this group are sized by the entry capacity, the others by n.
  if (mcp->presolveArrays) {
    DenseVector_Size(mcp->presolveVector, n);
    IDenseVector_Size(mcp->rowCount, n);
    IDenseVector_Size(mcp->colCount, n);
    IDenseVector_Size(mcp->rowStart, n);
    IDenseVector_Size(mcp->rowLength, n);
    IDenseVector_Size(mcp->rowEntries, nnz);
    IDenseVector_Size(mcp->entryColumn, nnz);
    IDenseVector_Size(mcp->entryType, nnz);
  }
  // Set by the first MCP_SetNLPInterface, which creates both vectors at the capacities of that
  // moment; later growth reaches them here.
  if (mcp->nlpVectors) {
    // The working-order gradient also carries the extra variable's entry.
    DenseVector_Size(mcp->nlpGradient, wn);
    DenseVector_Size(mcp->nlpGradientFull, n);
  }
  Workspace_Size(n, nnz);
}

// Drops a reference; at zero frees every member that exists, the record,
// and the record's reference on the work pool.
// Frees every member that exists and the record (the optional groups
// member by member: a group whose creation an allocation failure cut short
// holds some of its members, the others null).
static void FreeRecord(MCP *mcp) {
  DenseVector_Destroy(mcp->l);
  DenseVector_Destroy(mcp->u);
  DenseVector_Destroy(mcp->x);
  IDenseVector_Destroy(mcp->rowTypes);
  IDenseVector_Destroy(mcp->basis);
  DenseVector_Destroy(mcp->L);
  DenseVector_Destroy(mcp->U);
  DenseVector_Destroy(mcp->userL);
  DenseVector_Destroy(mcp->userU);
  DenseVector_Destroy(mcp->X);
  IDenseVector_Destroy(mcp->fullRowTypes);
  IDenseVector_Destroy(mcp->B);
  Evaluation_Destroy(mcp->evaluation);
  IDenseVector_Destroy(mcp->fullToWorking);
  IDenseVector_Destroy(mcp->workingToFull);
  // From here down, MCP_Create leaves the members null, so in many records these calls receive
  // null.
  IDenseVector_Destroy(mcp->shiftedMarker);
  IDenseVector_Destroy(mcp->shiftedList);
  DenseVector_Destroy(mcp->columnSums);
  DenseVector_Destroy(mcp->presolveVector);
  IDenseVector_Destroy(mcp->rowCount);
  IDenseVector_Destroy(mcp->colCount);
  IDenseVector_Destroy(mcp->rowStart);
  IDenseVector_Destroy(mcp->rowLength);
  IDenseVector_Destroy(mcp->rowEntries);
  IDenseVector_Destroy(mcp->entryColumn);
  IDenseVector_Destroy(mcp->entryType);
  Stack_Destroy(mcp->stack);
  DenseVector_Destroy(mcp->nlpGradient);
  DenseVector_Destroy(mcp->nlpGradientFull);
  Memory_Free(mcp);
}

// A record whose creation an allocation failure cut short: it holds no
// reference on the work pool yet.
static void ReleasePartial(void *mcp) { FreeRecord((MCP *)mcp); }

// Null is ignored. With a reference count of 2, the first call only lowers it and the second frees
// the record and gives back its pool reference.
extern "C" void MCP_Destroy(MCP *mcp) {
  if (mcp == NULL) return;
  if (--mcp->refcount > 0) return;
  FreeRecord(mcp);
  Workspace_Destroy();
}

// This flag and the three set below start at 0 from the memset in MCP_Create. The value is stored
// as given and is not compared with the matrix.
extern "C" void MCP_Jacobian_Structure_Constant(MCP *mcp, int value) {
  Error_RequireArgument(mcp, "MCP_Jacobian_Structure_Constant", "problem");
  mcp->jacobianStructureConstant = value;
}
extern "C" void MCP_Jacobian_Data_Contiguous(MCP *mcp, int value) {
  Error_RequireArgument(mcp, "MCP_Jacobian_Data_Contiguous", "problem");
  mcp->jacobianDataContiguous = value;
}
extern "C" void MCP_Jacobian_Diagonal(MCP *mcp, int value) {
  Error_RequireArgument(mcp, "MCP_Jacobian_Diagonal", "problem");
  mcp->jacobianDiagonal = value;
}
extern "C" void MCP_Jacobian_Diagonal_First(MCP *mcp, int value) {
  Error_RequireArgument(mcp, "MCP_Jacobian_Diagonal_First", "problem");
  mcp->jacobianDiagonalFirst = value;
}

// Copies every slot but the reserved one (which the record never touches);
// null clears them.  The solve calls problem_size, bounds,
// function_evaluation and jacobian_evaluation without testing them, so a
// record with one of them null is refused here ("null element").
extern "C" void MCP_SetInterface(MCP *mcp, const MCP_Interface *rec) {
  Error_RequireArgument(mcp, "MCP_SetInterface", "problem");
  if (rec != NULL && (rec->problem_size == NULL || rec->bounds == NULL ||
                      rec->function_evaluation == NULL || rec->jacobian_evaluation == NULL)) {
    Fatal(TOLMIR_INTERNAL_FORMAT, "MCP", __LINE__, "SetInterface", "null element");
  }
  // The slots are copied, so rec itself need not outlive the call, unlike the record given to
  // LCP_SetInterface; what data points to is not copied. A slot added to MCP_Interface must also
  // be added here and in MCP_GetInterface.
  MCP_Interface *dst = &mcp->interface;
  dst->data = rec ? rec->data : NULL;
  dst->problem_size = rec ? rec->problem_size : NULL;
  dst->bounds = rec ? rec->bounds : NULL;
  dst->function_evaluation = rec ? rec->function_evaluation : NULL;
  dst->jacobian_evaluation = rec ? rec->jacobian_evaluation : NULL;
  // This slot and those after it are outside the null test above, so null can be stored and has to
  // be tested for before a call.
  dst->start = rec ? rec->start : NULL;
  dst->finish = rec ? rec->finish : NULL;
  dst->variable_name = rec ? rec->variable_name : NULL;
  dst->constraint_name = rec ? rec->constraint_name : NULL;
  dst->basis = rec ? rec->basis : NULL;
}

// Writes every slot but the reserved one; out->reserved keeps its value.
extern "C" void MCP_GetInterface(MCP *mcp, MCP_Interface *out) {
  Error_RequireArgument(mcp, "MCP_GetInterface", "problem");
  Error_RequireArgument(out, "MCP_GetInterface", "output record");
  const MCP_Interface *src = &mcp->interface;
  out->data = src->data;
  out->problem_size = src->problem_size;
  out->bounds = src->bounds;
  out->function_evaluation = src->function_evaluation;
  out->jacobian_evaluation = src->jacobian_evaluation;
  out->start = src->start;
  out->finish = src->finish;
  out->variable_name = src->variable_name;
  out->constraint_name = src->constraint_name;
  out->basis = src->basis;
}

// Copies the six slots; the first installation creates the two gradient
// vectors (working order with room for the extra variable, full order).
extern "C" void MCP_SetNLPInterface(MCP *mcp, const NLP_Interface *rec) {
  Error_RequireArgument(mcp, "MCP_SetNLPInterface", "problem");
  // Null clears the slots and the installed mark but keeps the gradient vectors, which a later
  // installation reuses.
  if (rec == NULL) {
    memset(&mcp->nlpInterface, 0, sizeof(NLP_Interface));
    mcp->nlpInstalled = 0;
    return;
  }
  mcp->nlpInterface = *rec;
  mcp->nlpInstalled = 1;
  if (!mcp->nlpVectors) {
    // The null tests let a repeated call complete a pair of which only the first vector was
    // created. The mark is set last, so MCP_Size does not touch an incomplete pair.
    if (mcp->nlpGradient == NULL) mcp->nlpGradient = DenseVector_Create(mcp->maxN);
    if (mcp->nlpGradientFull == NULL) mcp->nlpGradientFull = DenseVector_Create(mcp->fullMaxN);
    mcp->nlpVectors = 1;
  }
}

extern "C" void MCP_GetNLPInterface(MCP *mcp, NLP_Interface *out) {
  Error_RequireArgument(mcp, "MCP_GetNLPInterface", "problem");
  Error_RequireArgument(out, "MCP_GetNLPInterface", "output record");
  *out = mcp->nlpInterface;
}

extern "C" void MCP_SetPresolveInterface(MCP *mcp, const Presolve_Interface *rec) {
  Error_RequireArgument(mcp, "MCP_SetPresolveInterface", "problem");
  // There is no installed mark for this record: after null, or before any installation, its slots
  // are simply zero.
  if (rec == NULL) {
    memset(&mcp->presolveInterface, 0, sizeof(Presolve_Interface));
    return;
  }
  mcp->presolveInterface = *rec;
}

extern "C" void MCP_GetPresolveInterface(MCP *mcp, Presolve_Interface *out) {
  Error_RequireArgument(mcp, "MCP_GetPresolveInterface", "problem");
  Error_RequireArgument(out, "MCP_GetPresolveInterface", "output record");
  *out = mcp->presolveInterface;
}

extern "C" double MCP_GetNLP_Lambda(MCP *mcp) {
  Error_RequireArgument(mcp, "MCP_GetNLP_Lambda", "problem");
  return mcp->lambda;
}
extern "C" void MCP_SetNLP_Lambda(MCP *mcp, double lambda) {
  Error_RequireArgument(mcp, "MCP_SetNLP_Lambda", "problem");
  mcp->lambda = lambda;
}

// Returns the array of the full-order vector itself, so writes change the record. Fetch the
// pointer again after MCP_Size, which resizes that vector; the same holds for the getters below.
extern "C" double *MCP_GetX(MCP *mcp) {
  Error_RequireArgument(mcp, "MCP_GetX", "problem");
  return DenseVector_Array(mcp->X);
}
extern "C" double *MCP_GetL(MCP *mcp) {
  Error_RequireArgument(mcp, "MCP_GetL", "problem");
  return DenseVector_Array(mcp->L);
}
extern "C" double *MCP_GetU(MCP *mcp) {
  Error_RequireArgument(mcp, "MCP_GetU", "problem");
  return DenseVector_Array(mcp->U);
}
extern "C" int *MCP_GetB(MCP *mcp) {
  Error_RequireArgument(mcp, "MCP_GetB", "problem");
  return IDenseVector_Array(mcp->B);
}
extern "C" double *MCP_GetF(MCP *mcp) {
  Error_RequireArgument(mcp, "MCP_GetF", "problem");
  return DenseVector_Array(Evaluation_GetF(mcp->evaluation));
}

extern "C" void MCP_GetJ(MCP *mcp, int *nnz, int **col_start, int **col_len, int **row,
                         double **value) {
  // All pointers are tested before anything is written, so a refused call leaves no output half
  // filled.
  Error_RequireArgument(mcp, "MCP_GetJ", "problem");
  Error_RequireArgument(nnz, "MCP_GetJ", "output pointer");
  Error_RequireArgument(col_start, "MCP_GetJ", "output pointer");
  Error_RequireArgument(col_len, "MCP_GetJ", "output pointer");
  Error_RequireArgument(row, "MCP_GetJ", "output pointer");
  Error_RequireArgument(value, "MCP_GetJ", "output pointer");
  MCP_ExportJacobian(Evaluation_GetJ(mcp->evaluation), nnz, col_start, col_len, row, value);
}

// The accessors from here on read the record without an argument test, so mcp must not be null.
// Vectors they return remain owned by the record.
extern "C" int MCP_GetNumVariables(MCP *mcp) { return mcp->n; }
extern "C" int MCP_GetNumNonzeros(MCP *mcp) { return mcp->nnz; }
extern "C" DenseVector *MCP_GetPoint(MCP *mcp) { return mcp->x; }
extern "C" DenseVector *MCP_GetLowerBounds(MCP *mcp) { return mcp->l; }
extern "C" DenseVector *MCP_GetUpperBounds(MCP *mcp) { return mcp->u; }
extern "C" IDenseVector *MCP_GetBasis(MCP *mcp) { return mcp->basis; }
// The capital-letter members are in full order, whereas MCP_GetPoint and MCP_GetBasis return the
// working-order ones.
extern "C" DenseVector *MCP_GetOriginalPoint(MCP *mcp) { return mcp->X; }
extern "C" IDenseVector *MCP_GetOriginalBasis(MCP *mcp) { return mcp->B; }
extern "C" Evaluation *MCP_GetOriginalEvaluation(MCP *mcp) { return mcp->evaluation; }
extern "C" double MCP_GetNLP_Value(MCP *mcp) { return mcp->nlpValue; }
// Null until the first MCP_SetNLPInterface with a non-null record; it still exists after a later
// null has cleared the interface.
extern "C" DenseVector *MCP_GetNLP_Gradient(MCP *mcp) { return mcp->nlpGradient; }
extern "C" int MCP_HasNLPInterface(MCP *mcp) { return mcp->nlpInstalled; }
extern "C" void MCP_SetProblemClass(MCP *mcp, int problemClass) {
  mcp->problemClass = problemClass;
}
