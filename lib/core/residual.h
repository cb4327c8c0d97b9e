/* Residual and merit functions of an MCP: how far a point x is from solving
   the problem given by bounds l <= x <= u, F(x) and (for the derivative)
   J(x).

   Vectors are addressed 1-based.  F and J come from an Evaluation (its F
   and J members).  Nothing here keeps state between calls: inputs are read,
   results go to the caller's outputs and to the merit family of the
   Workspace (scratch, valid until the next merit gradient).

   Codes that end the process go through Error in the form
   "%s(%d): %s: %s\n" with module "Residual". */
#ifndef TOLMIR_CORE_RESIDUAL_H
#define TOLMIR_CORE_RESIDUAL_H

#include "tolmir_config.h"
#include "core/dense_vector.h"
#include "core/evaluation.h"
#include "core/mcp.h"

TOLMIR_BEGIN_C

/* Residual / merit function codes.  Merit codes (accepted by the searches):
   0, 1, 2, 6, 7, 8.  Differentiable (MCP_DMerit_Function): 1, 2, 5, 6, 7. */
typedef int ResidualFunction;
enum {
  RESIDUAL_NORMAL_MAP = 0,
  RESIDUAL_FISCHER = 1,
  RESIDUAL_PENALIZED_FISCHER = 2,
  RESIDUAL_MINIMUM_MAP = 3,
  RESIDUAL_COMPLEMENTARITY = 4,
  RESIDUAL_SCALED_PENALIZED_FISCHER = 5,
  RESIDUAL_FISCHER_BOUND_MEASURE = 6,
  RESIDUAL_SIGN_SPLIT_FISCHER = 7,
  RESIDUAL_ULBRICH = 8 /* not implemented: an Error wherever it is evaluated */
};

/* Norm codes. */
typedef int ResidualNorm;
enum { RESIDUAL_NORM_ONE = 0, RESIDUAL_NORM_TWO = 1, RESIDUAL_NORM_INFINITY = 2 };

/* Residual of code `function` at (l, u, x, F of e) in norm `norm`; n is the
   size of l.  *index := the 1-based position of the largest component
   magnitude (the first of equal ones; 0 when n = 0).  A norm code outside
   0..2 leaves *residual unwritten.  Error for code 8 ("Ulbrich not
   implemented yet.\n") and codes outside 0..8 ("Invalid residual function
   used.\n").  mcp may be null (it is not read). */
void MCP_Residual_FFunction(MCP *mcp, ResidualFunction function, ResidualNorm norm,
                            const DenseVector *l, const DenseVector *u, const DenseVector *x,
                            const Evaluation *e, double *residual, int *index);
/* *merit := 0.5 * (two-norm of the code's residual)^2, blended as
   (1 - w) * objective + w * merit with w = MCP_GetNLP_Lambda when an
   NLP_Interface is installed on mcp.  Errors as MCP_Residual_FFunction.
   mcp may be null (no objective term). */
void MCP_Merit_Function(MCP *mcp, ResidualFunction function, const DenseVector *l,
                        const DenseVector *u, const DenseVector *x, const Evaluation *e,
                        double *merit);
/* Merit value and its exact gradient (size n = size of x) for codes 1, 2, 5,
   6 and 7; the gradient uses J of e.  With an objective term the value and
   gradient are blended as in MCP_Merit_Function.  gradient must hold n
   entries and is owned by the caller.  Error "Ulbrich not implemented
   yet.\n" for 8 and "merit function not differentiable.\n" for 0, 3, 4 and
   codes outside 0..8.  Overwrites the Workspace merit family (the pool must
   exist; members smaller than this problem are grown, contents being
   scratch).  mcp may be null (no objective term).  Where a component is not
   differentiable (at a bound with F = 0 within 2^-52) the partials are a
   generalized-derivative choice; such components are 0, so the gradient is
   still that of the returned value. */
void MCP_DMerit_Function(MCP *mcp, ResidualFunction function, const DenseVector *l,
                         const DenseVector *u, const DenseVector *x, const Evaluation *e,
                         double *merit, DenseVector *gradient);

/* Classification of merit codes: 1 or 0 (see the table in residual.cpp);
   codes outside 0, 1, 2, 6, 7, 8 end in Error "Invalid merit function.\n". */
int Is_Differentiable(ResidualFunction function);
int Is_Linesearchable(ResidualFunction function);
int Is_Arcsearchable(ResidualFunction function);

/* Normal-map point z (size of x) from mcp's working bounds:
   z_i = l_i - F_i when x_i <= l_i and F_i > 0, else u_i - F_i when
   x_i >= u_i and F_i < 0, else x_i.  z must not be x. */
void MCP_NormalMap_Point(MCP *mcp, DenseVector *z, const DenseVector *x, const Evaluation *e);

/* Scaled kernels (0 when |a| + |b| <= 2^-52):
   Safe_Hypot = sqrt(a^2 + b^2); Fischer_Burmeister = sqrt(a^2 + b^2) - a - b
   (evaluated without cancellation); Penalized_Fischer_Burmeister =
   lambda * phi(a, b) + (lambda - 1) * max(a, 0) * max(b, 0). */
double Safe_Hypot(double a, double b);
double Fischer_Burmeister(double a, double b);
double Penalized_Fischer_Burmeister(double a, double b, double lambda);

TOLMIR_END_C

#endif
