/* The one-variable problem of the host programs: F(x) = x - root on
   lower <= x <= upper, started at 0; the data pointer of every callback is
   a LineProblem. */
#ifndef TOLMIR_TESTS_HOSTS_LINE_PROBLEM_H
#define TOLMIR_TESTS_HOSTS_LINE_PROBLEM_H

typedef struct LineProblem {
  double root;
  double lower;
  double upper;
} LineProblem;

void LineProblem_Size(void *data, int *n, int *nnz);
void LineProblem_Bounds(void *data, int n, double *x, double *l, double *u);
int LineProblem_Function(void *data, int n, const double *x, double *f);
int LineProblem_Jacobian(void *data, int n, const double *x, int wantf, double *f, int *nnz,
                         int *colStart, int *colLen, int *row, double *value);

#endif
