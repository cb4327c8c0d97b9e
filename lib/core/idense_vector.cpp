// Integer vectors: reference-counted int arrays addressed 1-based.
#include "core/idense_vector.h"

#include <stddef.h>

#include <string.h>

#include "core/error.h"
#include "core/memory.h"
#include "tolmir_output.h"

extern "C" {

// Adapter with the signature Error_Guard expects; it runs only when construction was abandoned.
static void ReleasePartial(void *v) { IDenseVector_Destroy((IDenseVector *)v); }

IDenseVector *IDenseVector_Create(int n) {
  // Create(0) still allocates one element, which keeps the capacity at 1 or more.
  if (n < 1) n = 1;
  IDenseVector *v = (IDenseVector *)Memory_AllocateArray(1, sizeof(IDenseVector));
  v->data = NULL;
  v->capacity = 0;
  v->size = 0;
  v->refcount = 1;
  Error_Guard(ReleasePartial, v);
  v->data = (int *)Memory_AllocateArray(n, sizeof(int));
  Error_Unguard();
  // Set only once the array exists, so a partial record never claims elements it lacks.
  v->capacity = n;
  return v;
}

void IDenseVector_Destroy(IDenseVector *v) {
  if (v == NULL) return;
  if (v->refcount-- <= 1) {
    Memory_Free(v->data);
    Memory_Free(v);
  }
}

void IDenseVector_Size(IDenseVector *v, int n) {
  if (n < 1) n = 1;
  if (v->capacity < n) {
    // Growth does not keep the contents: free first so that the peak use is
    // one array, then allocate the larger one.
    Memory_Free(v->data);
    // If the allocation below fails and the host jumps out of Error, a stale pointer here would be
    // freed a second time by Destroy.
    v->data = NULL;
    v->capacity = 0;  // a failed allocation leaves an empty vector
    v->data = (int *)Memory_AllocateArray(n, sizeof(int));
    v->capacity = n;
  }
}

void IDenseVector_Clone(IDenseVector *dst, const IDenseVector *src, const IDenseVector *map) {
  const int n = src->size;
  if (map == NULL) {
    // memcpy must not be given overlapping ranges, hence the dst test; n > 0 keeps a negative size
    // from turning into a huge byte count.
    if (n > 0 && dst != src) memcpy(dst->data, src->data, (size_t)n * sizeof(int));
    dst->size = n;
    return;
  }
  if (n <= 0) {
    dst->size = n;
    return;
  }
  // In place, the memset below would wipe source elements before they are read.
  if (dst == src) {
    Error(TOLMIR_INTERNAL_FORMAT, "IDenseVector", 188, "Clone", "cannot partial clone in place");
  }
  const int m = IDenseVector_CountGreater(map, 0);
  if (m == 0) {
    dst->size = 0;
    return;
  }
  int *d = dst->data;
  const int *s = src->data;
  const int *p = map->data;
  // Clears targets that the loop may not reach, as when the map is longer than src.
  memset(d, 0, (size_t)m * sizeof(int));
  dst->size = m;
  for (int k = 0; k < n; ++k) {
    // With src (7, 8, 9) and map (2, 0, 1), m is 2 and dst becomes (9, 7); the 8 is dropped.
    if (p[k] >= 1) d[p[k] - 1] = s[k];
  }
}

void IDenseVector_Display(const IDenseVector *v, OutputMode mode) {
  for (int i = 0; i < v->size; ++i) Output_Printf(mode, "%5d   %5d\n", i + 1, v->data[i]);
}

void IDenseVector_Fill(IDenseVector *v, int n, int value) {
  int *d = v->data;
  for (int i = 0; i < n; ++i) d[i] = value;
  v->size = n;
}

void IDenseVector_Zero(IDenseVector *v, int n) {
  if (n > 0) memset(v->data, 0, (size_t)n * sizeof(int));
  v->size = n;
}

void IDenseVector_Ones(IDenseVector *v, int n) { IDenseVector_Fill(v, n, 1); }

void IDenseVector_Sequence(IDenseVector *v, int n, int start, int step) {
  if (step == 0) {
    IDenseVector_Fill(v, n, start);
    return;
  }
  // Unsigned arithmetic: a sequence that leaves the int range wraps instead
  // of being undefined.
  int *d = v->data;
  // Start 5, step -2 and n 3 give 5, 3, 1: adding the converted negative step wraps around to the
  // right value.
  unsigned int value = (unsigned int)start;
  for (int i = 0; i < n; ++i) {
    d[i] = (int)value;
    value += (unsigned int)step;
  }
  v->size = n;
}

void IDenseVector_AppendValue(IDenseVector *v, int k, int value) {
  if (k == 0) return;
  // Writing starts just past the elements in use: size 3 and k 2 fill data[3] and data[4].
  int *d = v->data + v->size;
  for (int i = 0; i < k; ++i) d[i] = value;
  v->size += k;
}

void IDenseVector_AppendZeros(IDenseVector *v, int k) { IDenseVector_AppendValue(v, k, 0); }

int IDenseVector_CountGreater(const IDenseVector *v, int a) {
  const int n = v->size;
  const int *d = v->data;
  int count = 0;
  for (int i = 0; i < n; ++i) count += (d[i] > a);
  return count;
}

double IDenseVector_Sum(const IDenseVector *v) {
  const int n = v->size;
  const int *d = v->data;
  // Four partial sums, joined at the end. For n = 6 one round takes the first four elements and
  // the tail loop adds the other two to s0.
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += (double)d[i];
    s1 += (double)d[i + 1];
    s2 += (double)d[i + 2];
    s3 += (double)d[i + 3];
  }
  for (; i < n; ++i) s0 += (double)d[i];
  return (s0 + s1) + (s2 + s3);
}

void IDenseVector_MinScalar(IDenseVector *dst, const IDenseVector *src, int c) {
  const int n = src->size;
  const int *s = src->data;
  int *d = dst->data;
  for (int i = 0; i < n; ++i) d[i] = (s[i] < c) ? s[i] : c;
  // A negative source size is stored as 0 here, whereas Clone copies it unchanged.
  dst->size = n > 0 ? n : 0;
}

void IDenseVector_MaxScalar(IDenseVector *dst, const IDenseVector *src, int c) {
  const int n = src->size;
  const int *s = src->data;
  int *d = dst->data;
  for (int i = 0; i < n; ++i) d[i] = (c < s[i]) ? s[i] : c;
  dst->size = n > 0 ? n : 0;
}

}  // extern "C"
