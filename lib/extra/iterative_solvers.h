/* Krylov-subspace solvers of a sparse system A x = b (CG_NR, LSQR and
   DLSQR minimise ||A x - b||, DLSQR with a damping term; CG_NE finds the
   solution of least norm of a consistent system), with an optional
   preconditioner (extra/preconditioners.h) on the left, the right or both
   sides.

   Contract of every method (params, precond, A, b, x):
   - A is m x n with m the size of b.  CG_NR, CG_NE, LSQR and DLSQR take any
     m and n; the other methods need m = n.  x must have capacity n.  Any
     other shape is the Error "Iterative(<line>): <method>: <text>\n".
   - x is the start when params->startGiven is nonzero (it must then hold n
     entries), else it is set to n zeros first; on return it holds the
     solution estimate (size n).
   - The method takes a reference on the workspace pool with
     Workspace_Create(max(m, n), entries of A), so the pool (created if
     there was none) is at least as large as the system, and drops it on
     return.  The scratch vectors come from the pool's iterative, ortho and
     GMRES families; nothing is allocated in the iterations.
   - The preconditioner is used when params->usePreconditioner is nonzero
     and precond is not null: its left members when its side is 0 or 2, its
     right members when it is 1 or 2; null members are skipped.  A method
     that forms products with A' (CG_NR, CG_NE, LSQR, DLSQR, BCG, QMR)
     refuses (Error) a used side that has an apply member but no transposed
     apply member.  setup(A) runs first, finish() last, after the summary.
   - Outcomes in params->status: 0 solved to tolerances (a residual measure
     below 1e-10 ||b|| or below 1e-8 times its first value; also when the
     Krylov space became invariant, which is the exact solution, and for
     CG_NR when A'r vanished against its first value, the least-squares
     solution of an inconsistent system), 1 iteration limit, 2 no progress
     (eleven residual measures in a row each within 1e-10 times the one
     before), 3 breakdown or divergence (a residual measure above 1e5 times
     the first one, or not a number).  Every test is relative (breakdowns:
     a scalar within 2^-104 of the size of what it is made of), so scaling b
     and the start by any factor changes no outcome and no iteration count.
     In every case x holds a finite iterate (a correction that is not
     finite is dropped: x keeps its last finite value, status 3; after a
     breakdown or divergence a correction that raises the true residual is
     dropped too) and params
     holds absoluteResidual = ||b - A x|| (recomputed), relativeResidual =
     absoluteResidual / ||b|| (0 when both are 0), iterations; the summary
     is printed to the log.
   - b = 0 gives x = 0 at once, status 0, 0 iterations (all methods but
     LSQR, which stops through its own alpha * beta test).
   - On an inconsistent least-squares problem the residual measures of
     CG_NR and DLSQR level off at the least-squares residual: the run ends
     with no progress (status 2, x the least-squares estimate) unless CG_NR
     sees A'r vanish first (status 0).  LSQR's own tests end it with
     status 0.
   - Each iteration begins with Interrupt_Check.  An interrupt that leaves
     through the registered jump buffer drops the workspace reference on its
     way out and passes the jump on (no summary, no finish).
   Not re-entrant: the methods share the workspace families. */
#ifndef TOLMIR_EXTRA_ITERATIVE_SOLVERS_H
#define TOLMIR_EXTRA_ITERATIVE_SOLVERS_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/sparse_matrix.h"
#include "extra/preconditioners.h"

TOLMIR_BEGIN_C

/* Outcomes of an iterative method. */
enum {
  ITERATIVE_SOLVED = 0,
  ITERATIVE_ITERATION_LIMIT = 1,
  ITERATIVE_NO_PROGRESS = 2,
  ITERATIVE_ERROR = 3
};

/* Caller-owned; in: tolerance (read by CG only), iterationLimit,
   startGiven, usePreconditioner; out: the rest. */
typedef struct IterativeParameters {
  double tolerance;
  double absoluteResidual;
  double relativeResidual;
  int iterationLimit;
  int iterations;
  int status;
  int startGiven;
  int usePreconditioner;
} IterativeParameters;

/* Preconditioned conjugate gradients (A symmetric positive definite); stops
   when ||r|| / ||b|| < tolerance. */
void CG(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
        DenseVector *x);
/* Preconditioned conjugate residuals (A symmetric); stops when
   ||r|| / ||b|| < 1e-8. */
void CR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
        DenseVector *x);
/* Conjugate gradients on the normal equations A'A y = A'r and on
   A A' z = r (y = A' z). */
void CG_NR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
           DenseVector *x);
void CG_NE(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
           DenseVector *x);
/* Golub-Kahan bidiagonalisation with its own stopping rules (messages in
   the log, no no-progress test); residual estimate phibar. */
void LSQR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
          DenseVector *x);
/* Damped least squares min ||A x - b||^2 + damp^2 ||x||^2 (damp 0: plain
   least squares). */
void DLSQR(IterativeParameters *params, Preconditioner *precond, double damp, SparseMatrix *A,
           DenseVector *b, DenseVector *x);
/* Restarted GMRES with Householder reflections; restart depth
   min(200, gmres_update_frequency, n + 1), used as at least 2. */
void GMRES(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
           DenseVector *x);
/* Orthomin and orthodir with a history of 10 directions; the R_ forms
   restart every 100 iterations from the true residual.  Orthodir scales
   each direction pair to ||A p|| = 1. */
void ORMIN(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
           DenseVector *x);
void ORDIR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
           DenseVector *x);
void R_ORMIN(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
             DenseVector *x);
void R_ORDIR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
             DenseVector *x);
/* Biconjugate gradients, its stabilised form, quasi-minimal residual
   without look-ahead and its transpose-free form (counted in half steps,
   no divergence test). */
void BCG(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
         DenseVector *x);
void BICGSTAB(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A,
              DenseVector *b, DenseVector *x);
void QMR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
         DenseVector *x);
void TFQMR(IterativeParameters *params, Preconditioner *precond, SparseMatrix *A, DenseVector *b,
           DenseVector *x);

/* Prints the summary of params to the log: "Iterative Method Summary.\n",
   the iterations, the absolute and relative residual and the termination
   line of the status. */
void Iterative_Summary(const IterativeParameters *params);

/* sqrt(a^2 + b^2) as c sqrt((a/c)^2 + (b/c)^2), c = |a| + |b|; 0 when
   c < 2^-52. */
double Iterative_Hypot(double a, double b);

TOLMIR_END_C

#endif
