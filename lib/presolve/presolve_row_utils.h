/* Shared routines of the row presolve and its block solvers: the row
   display, failure reports, bound tightening and the fixing of variables,
   all with their type 1 undo records.

   The row presolve keeps F current at the kept point (mcp->presolveVector):
   every fixing and bound change moves the kept value and carries the change
   of the linear entries into F.  Indices are 1-based full indices; `level`
   is the driver's group counter and becomes the group of each record. */
#ifndef TOLMIR_PRESOLVE_PRESOLVE_ROW_UTILS_H
#define TOLMIR_PRESOLVE_PRESOLVE_ROW_UTILS_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

typedef struct MCP MCP;

/* Workspace integer slot of the per-row counts of block gathering. */
enum { PRESOLVE_SLOT_BLOCK_COUNT = 6 };

/* Status of the fixing routines: the problem changed (go on with the next
   row or block). */
enum { PRESOLVE_FIXED = 11 };

/* Queue of rows waiting for block gathering (workspace integer slots 1 and
   2): head is the 1-based position of the next row, count the rows waiting.
   Reset at every queue fill of a level. */
extern int Presolve_RowQueueHead;
extern int Presolve_RowQueueCount;

/* Empties the row queue and clears the queued flags (size full n). */
void Presolve_RowQueueReset(MCP *mcp);
/* Appends row r and marks it queued. */
void Presolve_RowQueueAppend(MCP *mcp, int r);

/* Prints each listed row that is not fixed at `output_presolve_level` 3 and
   up: its bounds, its shown entries (unfixed columns, value nonzero beyond
   `jactol`), its constant at the kept point and its relation. */
void ShowRows(MCP *mcp, const int rows[], int count);

/* Prints "<label><reason>" and the names of the rows (with their displays at
   level 3) at level 0 and up.  Returns 9 (infeasible). */
int ReportRows(MCP *mcp, const int rows[], int count, const char *label, const char *reason);

/* The same for one row at level 2 and up, label "DuplicateRow", reason
   " Redundant".  Returns 13. */
int NoteRows(MCP *mcp, int row);

/* The tolerance policy on rows (see presolve_tolerance.h): a violation of
   the listed rows beyond the feasibility tolerance is reported
   ("<label><reason>", 9); a smaller one declines the reduction (13, a note
   at level 2 and up).  violation is the size of the failure (>= 0). */
int Presolve_Infeasible(MCP *mcp, const int rows[], int count, const char *label,
                        const char *reason, double violation);

/* SolveOne for a reduction: as SolveOne, but PRESOLVE_NOT_FINITE (the row is
   left unreduced) also when, with `zerotol` below PRESOLVE_SIGN_TOLERANCE,
   the count of solutions changes with `zerotol` raised to it: the set rests
   on a sign the data do not decide. */
int Presolve_SolveOneClear(double a, double b, double l, double u, int *count, double values[3]);

/* The violation of a row F = d x + c that has no solution with l <= x <= u:
   the least |F| at a finite bound (|c| when d is 0 within `jactol`; HUGE_VAL
   without a finite bound). */
double Presolve_Shortfall(double d, double c, double l, double u);

/* The verdict of the tolerance policy on fixing variable var at *value: an
   infinite value declines (reason " Infinite Value"); one beyond a bound by
   at most `zerotol` is accepted and snapped onto the bound in *value; one
   further beyond declines or, beyond the feasibility tolerance, is rejected
   (reason " Infeasible").  Returns PRESOLVE_ACCEPT, _DECLINE or _REJECT;
   *reason is null on acceptance. */
int Presolve_JudgeValue(MCP *mcp, int var, double *value, const char **reason);

/* Tightens the bounds of variable v to [lower, upper], found from row `row`.
   Declines (13, nothing changed) a lower bound at +infinity and an upper
   bound at -infinity; crossing bounds go by the tolerance policy (report
   and 9 only beyond the feasibility tolerance, else declined).  New bounds within `zerotol` of the current
   ones take the current values; without force nothing changes when both
   sides are unchanged or the bounds meet.  Otherwise pushes a type 1 record,
   projects the kept value into the new bounds, carries the change into F and
   adds 1 to *counter.  Returns 13. */
int BoundVariables(MCP *mcp, int level, int row, int v, double lower, double upper,
                   const char *label, int *counter, int force);

/* The forcing-row variant: no infinity tests; crossing bounds go by the
   tolerance policy (" Infeasible" and 9, or declined with 13); bounds that widen a current one return 10 without a
   report; never forced.  Returns 11 when done (changed or not). */
int ForceBoundVariables(MCP *mcp, int level, int row, int v, double lower, double upper,
                        const char *label, int *counter);

/* Fixes columns[i] at values[i] (i = 0..n-1), rows[i] being the row reported
   with it.  Every value is checked first: an infinite one or one beyond the
   bounds by more than `zerotol` goes by Presolve_JudgeValue: declined (13)
   or rejected ("<name> Infeasible" with the row, 9), nothing changed either
   way; accepted values are snapped into the bounds.  Then,
   in order, each pushes {l, u, recordValue, rows[i], columns[i], level,
   type}, fixes the bounds and the kept value, leaves the counts, carries the
   change of its linear entries into F, and queues every active linear row
   whose block count falls to 4 or less.  Adds n to *counter; returns 11. */
int Presolve_FixVariables(MCP *mcp, int level, const int rows[], int type, const int columns[],
                          const double values[], double recordValue, int n, const char *name,
                          int *counter);

/* Presolve_FixVariables with type 1, record value 0 and each variable
   reported with its own row. */
int FixBlockVariables(MCP *mcp, int level, const int columns[], const double values[], int n,
                      const char *name, int *counter);

/* The forcing-row fixing of variable k at v from row `row`: the checks and
   the record of Presolve_FixVariables, without the block counts and the
   queue.  Returns 11, 13 when declined, or 9 after a report. */
int ForceFixVariables(MCP *mcp, int level, int row, int k, double v, const char *label,
                      int *counter);

/* The point of the list values[0..count-1] nearest to target; of equally
   near ones the first. */
double Presolve_NearestSolution(const double values[], int count, double target);

/* v projected onto [p, q]: v when p < v < q, q when v >= q, p when v <= p. */
double Presolve_Project(double v, double p, double q);

/* The pick from a solution set (the convention of SolveOne): its first
   value when count > 0, kept projected onto [values[0], values[1]] when
   count is -1 (kept: the kept value of the set's variable). */
double Presolve_Pick(int count, const double values[3], double kept);

TOLMIR_END_C

#endif
