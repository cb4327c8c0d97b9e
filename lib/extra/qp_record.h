/* The QP record's life cycle, start and finish, and its conversion to and
   from an MCP (the record's layout, evaluations, names and the MCP adapter's
   slots are in core/qp.h).

   What the conversion solves: the MCP that QPtoMCP builds poses F(x) = 0
   with l <= x <= u, exactly as a constrained nonlinear system is posed
   (core/cns_adapter.h): every variable with a finite bound gets an extra
   free variable y whose row carries F_j, while the variable's own row
   carries -y.  A solution therefore has F = 0 at a point inside the box: for
   a QP with F = Q x + c it is an interior stationary point (an interior
   minimizer for a positive definite Q).  A box QP whose minimizer lies on
   the boundary is not solved by this conversion; for that, the MCP
   (F, l, u) itself is the optimality system.

   Return codes of the start: 10 ready, 1 empty model, 7 crossing bounds,
   8 F or J undefined at the start.  All indices are 1-based. */
#ifndef TOLMIR_EXTRA_QP_RECORD_H
#define TOLMIR_EXTRA_QP_RECORD_H

#include "tolmir_config.h"
#include "core/mcp.h"
#include "core/qp.h"

TOLMIR_BEGIN_C

enum { QP_READY = 10 };

/* Installs the current callback record by pointer (it must outlive its
   installation; null installs the built-in empty record); returns the
   current one. */
void QP_SetInterface(const QP_Interface *record);
const QP_Interface *QP_GetInterface(void);

/* The module's setting, 1 at load: QP_SetOption changes it only while no
   QP record exists (else it leaves it as it is).  Nothing in the library
   reads it. */
extern int QP_ModuleOption;
void QP_SetOption(int option);

/* New record for n variables and nnz Jacobian entries (each at least 1):
   full capacities (n, nnz), working capacities (n, min(n + nnz, n * n));
   sizes 0, problem class 0, reference count 1; takes a reference on the
   workspace pool.  min(n + nnz, n * n) above 2147483647 is the Error
   "Problem size too large.\n". */
QP *QP_Create(int n, int nnz);
/* Drops a reference; at zero frees every member and the record and drops
   the workspace reference.  Null is ignored. */
void QP_Destroy(QP *qp);
int QP_Reference(QP *qp);
/* Raises the capacities to at least (n, nnz) (working nnz to
   min(full nnz + full n, working n squared)) and grows every member and the
   workspace; never shrinks; grown vectors lose their contents. */
void QP_Size(QP *qp, int n, int nnz);
/* Nothing when dst is src; else dst is grown to src's capacities and gets
   its sizes, vectors, J (diagonal-adding clone) and problem class. */
void QP_Clone(QP *dst, const QP *src);

int QP_GetNumVariables(const QP *qp);
int QP_GetNumNonzeros(const QP *qp);
int QP_GetMaxNumVariables(const QP *qp);
int QP_GetMaxNumNonzeros(const QP *qp);
DenseVector *QP_GetOriginalPoint(const QP *qp);
DenseVector *QP_GetOriginalLowerBounds(const QP *qp);
DenseVector *QP_GetOriginalUpperBounds(const QP *qp);
int QP_GetProblemClass(const QP *qp);
void QP_SetProblemClass(QP *qp, int problemClass);

/* start slot; problem_size (negative counts as 0): n = 0 returns 1 without
   reading bounds; nnz = 0 warns "Empty jacobian.\n".  Sizes the record,
   presets X = 0, L = -infinity, U = +infinity, calls bounds, then
   QP_CheckBounds and QP_EvaluateStart; on 10 the working l, u, x are L, U, X,
   working n = n and working nnz = min(nnz + n, n * n).  Returns 10 or the
   failing code. */
int QP_Start(QP *qp);
/* Clips L, U to +-infinity and warns "%s: lb = %5.4e > %5.4e = ub\n" for
   each crossing pair; 7 when there was one, else 10. */
int QP_CheckBounds(QP *qp);
/* Projects X onto [L, U]; with nonlinear_model_use_start yes evaluates F
   and J there (an error warns "F or dF/dx undefined at model start.\n" and
   turns the option off for the rest of the process); otherwise, or after
   that failure, the computed start (finite lower bound, else finite upper
   bound, else 0) is evaluated ("F or dF/dx undefined at calculated
   start.\n" and 8 on an error).  Returns 10 or 8. */
int QP_EvaluateStart(QP *qp);
/* X := x; F and J at X through jacobian_evaluation; the finish slot with X.
   The code is not used. */
void QP_Finish(QP *qp, int code, const DenseVector *x);

/* Starts the QP and returns the MCP of the conversion (n + k variables,
   nnz + k entries, k the variables with a finite bound) with the adapter's
   callbacks, owned by the caller (released by QPfromMCP).  When the start
   fails no MCP is built: the Warning "QPtoMCP: start code %d, no MCP.\n"
   gives the start's code (1 empty model, 7 crossing bounds, 8 F or J
   undefined at the start) and the result is null. */
MCP *QPtoMCP(QP *qp);
/* The MCP's solution cut to the QP's n is finished into the QP (QP_Finish);
   then the MCP and the conversion's data are released and *mcp set to
   null.  A null or foreign *mcp is a fatal misuse. */
void QPfromMCP(QP *qp, MCP **mcp);

TOLMIR_END_C

#endif
