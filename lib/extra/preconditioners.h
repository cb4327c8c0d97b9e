/* Preconditioners of the iterative solvers (extra/iterative_solvers.h): the
   Preconditioner record through which a solver applies M^-1, and the
   installers that fill it.

   - Band family: approximations of the normal matrix T = A'A (T_ij = the
     inner product of columns i and j of A), factored as L D L': width 1
     keeps the diagonal of T, width 2 its tridiagonal part, width k >= 3
     the band of k - 1 off-diagonals that the block assembly below reaches.
     The approximation is symmetric, so each apply member is installed as
     the transposed apply too.  The factor lives in the workspace band
     family and stays valid until the next band setup.
   - ILU: an incomplete LU factor of A made by the installed basis method
     on the workspace basis handle, with an adaptive drop tolerance
     (ilu_drop_tolerance, handed to the method as
     factorization_small_tolerance for the time of one factorization) and
     diagonal perturbation (ilu_perturbation).  Both ILU options are
     rewritten in place and carry from one solve to the next.  The factor is
     valid from a successful setup until the workspace basis is used for
     anything else.

   Module state (band width, the ILU success flag) is process-wide: one
   preconditioner configuration serves at a time.  Every member runs in the
   caller's thread. */
#ifndef TOLMIR_EXTRA_PRECONDITIONERS_H
#define TOLMIR_EXTRA_PRECONDITIONERS_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/sparse_matrix.h"
#include "factor/basis.h"

TOLMIR_BEGIN_C

/* Sides of a preconditioner. */
enum {
  PRECONDITIONER_LEFT = 0,
  PRECONDITIONER_RIGHT = 1,
  PRECONDITIONER_BOTH = 2
};

/* Caller-owned record; any member may be null (the solvers skip it).
   - setup(A): called with the system matrix at the start of a solve; must
     leave A as it found it.
   - finish(): called as the last step of a solve.
   - the four apply members overwrite v with M_L^-1 v, M_L^-T v, M_R^-1 v,
     M_R^-T v. */
typedef struct Preconditioner {
  int side;
  void (*setup)(SparseMatrix *A);
  void (*finish)(void);
  void (*leftApply)(DenseVector *v);
  void (*leftTransposedApply)(DenseVector *v);
  void (*rightApply)(DenseVector *v);
  void (*rightTransposedApply)(DenseVector *v);
} Preconditioner;

/* side 0 and every member null; returns p. */
Preconditioner *Preconditioner_Clear(Preconditioner *p);

/* Clears p and installs, for side 0, the band member set of width
   k' = k clamped to 1 .. Workspace_BandCount() (10): width 1 the diagonal,
   width 2 the tridiagonal, any other width the band members; each apply is
   installed as leftApply and leftTransposedApply.  Sets the module width
   and block length to k'.  The two doubles are kept in module state and
   read by no member.  Returns p. */
Preconditioner *Preconditioner_Band(Preconditioner *p, int k, double a, double b);

/* The ILU installers: clear p, then setup Preconditioner_ILUFactor and
   finish Preconditioner_ILUUpdate with, for ILULeft, side 0 and the left
   members ILUSolve / ILUSolveT; for ILURight, side 1 and the right members;
   for ILUSplit, side 2 and all four apply members.  Returns p.

   ILUSplit: both sides apply the full solve with the factor LU of A, so the
   operator a solver iterates on is (LU)^-1 A (LU)^-1, close to A^-1 when LU
   is close to A (not L^-1 A U^-1, which would be close to the identity).
   The solver still returns the solution of A x = b (its correction passes
   through the right solve once more), but it converges no faster than on
   a system with the conditioning of A. */
Preconditioner *Preconditioner_ILULeft(Preconditioner *p);
Preconditioner *Preconditioner_ILURight(Preconditioner *p);
Preconditioner *Preconditioner_ILUSplit(Preconditioner *p);

/* The module's band width (1 .. 10) as the last Preconditioner_Band set it
   (0 before any). */
int Preconditioner_BandWidth(void);

/* ---- Members (callable directly) ----------------------------------------- */

/* Width 1: d_i = 1 / (sum of squares of column i of A), i = 1 .. rows of A
   (an empty column gives an infinite entry); apply v_i *= d_i over v's size. */
void Preconditioner_DiagonalSetup(SparseMatrix *A);
void Preconditioner_DiagonalFinish(void);
void Preconditioner_DiagonalApply(DenseVector *v);

/* Width 2: the L D L' factor of the tridiagonal part of A'A; apply solves
   with it over n = rows of A at setup. */
void Preconditioner_TridiagonalSetup(SparseMatrix *A);
void Preconditioner_TridiagonalFinish(void);
void Preconditioner_TridiagonalApply(DenseVector *v);

/* Width k >= 3: the band of A'A that the block assembly reaches (columns in
   blocks of k: all inner products inside a block, and at the end the last
   block's columns with the k - 2 columns before them), factored as band
   L D L' in place; apply solves with it. */
void Preconditioner_BandSetup(SparseMatrix *A);
void Preconditioner_BandFinish(void);
void Preconditioner_BandApply(DenseVector *v);

/* ILU setup: up to 10 factorization tries of A (rows x rows, A's entries),
   adapting ilu_drop_tolerance and ilu_perturbation after each failure.
   - Each try prints "Drop tolerance: %5.4e\n", "Perturbation  : %5.4e\n"
     and "ILU Factor: %d\n" (the factor code) to the log.
   - A try with a nonzero perturbation factors A + perturbation * I: when
     every column of A holds its diagonal entry the diagonal values are
     saved, perturbed in place and written back bit for bit afterwards;
     otherwise a clone of A with the missing diagonal entries added (in the
     workspace matrix) is perturbed and factored.  A try with perturbation 0
     factors A itself.  A is left exactly as it was in every case.
   - factorization_small_tolerance holds ilu_drop_tolerance during the
     tries and is restored before the setup returns, before the Error for an
     unknown factor code ("Basis returns unknown condition.\n") and when an
     interrupt leaves a factorization through the registered jump buffer
     (the diagonal of A is restored then too, and the jump is passed on).
   - Code 4: ilu_drop_tolerance = sqrt(ilu_drop_tolerance) and a nonzero
     ilu_perturbation rises to at least sqrt of the new drop tolerance;
     code 3: ilu_perturbation = ilu_perturbation_initial_value when it is 0,
     else times ilu_perturbation_increase_factor; code 0 ends the tries.
   After ten failures the apply members leave v unchanged. */
void Preconditioner_ILUFactor(SparseMatrix *A);
/* ILU finish: ilu_drop_tolerance = max(its square,
   factorization_small_tolerance); ilu_perturbation *=
   ilu_perturbation_decrease_factor, 0 below ilu_perturbation_small_value. */
void Preconditioner_ILUUpdate(void);
/* v = (LU)^-1 v and v = (LU)^-T v through the workspace basis (the right
   side copied to the crash vector 1 first); v unchanged when the last setup
   failed. */
void Preconditioner_ILUSolve(DenseVector *v);
void Preconditioner_ILUSolveT(DenseVector *v);

/* x = B^-T rhs through the handle's method slot solveT, timed like
   Basis_Solve (the seconds are added to the handle's total).  A method
   without the slot: Error "No basis solveT routine.\n". */
int Basis_SolveT(Basis *handle, DenseVector *x, DenseVector *rhs);

TOLMIR_END_C

#endif
