/* Pivot rules and ratio test of Lemke's method. */
#ifndef TOLMIR_ENGINE_LEMKE_RATIO_H
#define TOLMIR_ENGINE_LEMKE_RATIO_H

#include "engine/lemke.h"

TOLMIR_BEGIN_C

/* A pivot rule: reads entering, enteringValue and direction of the record,
   writes row (>= 1 leaving position, 0 own bound, -1 none), leaving, bound,
   theta and (when row >= 0) leavingValue, and replaces direction 2 by 3/4. */
typedef void (*Lemke_PivotRule)(Lemke_PivotRecord *pivot);

/* First pass: ratio test on bounds relaxed by delta, pivot tolerance h and
   tie tolerance epsilon; fills candidatesUp or candidatesDown (every row
   that blocks: +k at the lower bound, -k at the upper) and closeUp or
   closeDown (those the second pass must look at). */
void Lemke_RatioTest(Lemke_PivotRecord *pivot, double h, double delta, double epsilon);

void Lemke_Textbook(Lemke_PivotRecord *pivot);
void Lemke_Devex(Lemke_PivotRecord *pivot);
void Lemke_Expand(Lemke_PivotRecord *pivot);
void Lemke_Adaptive(Lemke_PivotRecord *pivot);

/* The rule for a value of lemke_pivot_type; Error for any other value. */
Lemke_PivotRule Lemke_SelectRule(int pivotType);
/* Resets the schedule of the expand (2) or adaptive (3) rule in the option
   entries; nothing for the other rules. */
void Lemke_ResetSchedule(int pivotType);
/* The delta of a rule used by the recomputation after a refactorization;
   Error "Incorrect pivot type.\n" for an unknown type. */
double Lemke_RuleDelta(int pivotType);

TOLMIR_END_C

#endif
