/* Starting bases of Lemke's method and the covering column. */
#ifndef TOLMIR_ENGINE_LEMKE_START_H
#define TOLMIR_ENGINE_LEMKE_START_H

#include "engine/lemke.h"

TOLMIR_BEGIN_C

/* Establishes a factored starting basis on the global state through the
   cascade given basis -> advanced Lemke / advanced basis -> Lemke ->
   artificial Lemke start, records basisStartUsed and pointStartUsed, sets
   rayStart and appends the covering column (column 4n+1) with the starting
   values of x, xB and t.  F holds M x + q at the projected point (n values).
   Ends in Error only when even the last-resort basis cannot be factored. */
void Lemke_Start(LCP *model, DenseVector *F);

/* Removes the artificial block (columns 3n+1..4n, which must be the last
   columns of A), appends n unit columns again and clears the artificial map. */
void Lemke_RestoreArtificials(void);

/* The library's own pseudo-random stream for the random covering vector:
   state = state * 214013 + 2531011 (mod 2^32), value = bits 16..30 of the
   state (0..32767).  It never touches the host's rand() stream. */
void Lemke_RandomSeed(unsigned int seed);
int Lemke_RandomNext(void);

TOLMIR_END_C

#endif
