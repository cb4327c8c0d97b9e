// Temporary stand-in: the covering coefficients pointer of Lemke's method,
// defined weakly here so that the pool links before the engine's own
// definition exists.  Delete this file once lib/engine defines
// Lemke_StartVector (the engine's strong definition wins meanwhile).
#include <stddef.h>

#include "engine/lemke.h"

extern "C" {
__attribute__((weak)) double *Lemke_StartVector = NULL;
}
