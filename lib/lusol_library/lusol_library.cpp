// The two procedures of the project's LUSOL library: the factorization and
// the solves of the sparse LU kernels under the external names that the
// BLU_LUSOL basis method binds.  The argument lists are those of lu1fac and
// lu6sol (every argument by address, 1-based indices); see factor/lusol.h.
#include "factor/lusol.h"

#if defined(_WIN32)
#define LUSOL_LIBRARY_EXPORT __declspec(dllexport)
#else
#define LUSOL_LIBRARY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Factors the m x n matrix of the nelem triplets (a, indc, indr); 21
// arguments as lu1fac.
LUSOL_LIBRARY_EXPORT void LUSOL_lu1fac(int *m, int *n, int *nelem, int *lena, int *luparm,
                                       double *parmlu, double *a, int *indc, int *indr, int *ip,
                                       int *iq, int *lenc, int *lenr, int *locc, int *locr,
                                       int *iploc, int *iqloc, int *ipinv, int *iqinv, double *w,
                                       int *inform) {
  lu1fac(m, n, nelem, lena, luparm, parmlu, a, indc, indr, ip, iq, lenc, lenr, locc, locr, iploc,
         iqloc, ipinv, iqinv, w, inform);
}

// Solves with the factors of the last LUSOL_lu1fac; 18 arguments as lu6sol.
LUSOL_LIBRARY_EXPORT void LUSOL_lu6sol(int *mode, int *m, int *n, double *v, double *w, int *lena,
                                       int *luparm, double *parmlu, double *a, int *indc,
                                       int *indr, int *ip, int *iq, int *lenc, int *lenr,
                                       int *locc, int *locr, int *inform) {
  lu6sol(mode, m, n, v, w, lena, luparm, parmlu, a, indc, indr, ip, iq, lenc, lenr, locc, locr,
         inform);
}

}  // extern "C"
