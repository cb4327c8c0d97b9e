/* Installation of the basis method named by the option factorization_method. */
#ifndef TOLMIR_FACTOR_BASIS_SELECTION_H
#define TOLMIR_FACTOR_BASIS_SELECTION_H

#include "tolmir_basis.h"

TOLMIR_BEGIN_C

/* Installs the method of keyword index 0 dense, 1 lusol, 2 blu_lusol,
   3 umfpack.  For 2 and 3 factorization_update_limit becomes 100 when it
   holds exactly 50.  Any other index installs nothing. */
void Basis_SelectMethod(int index);

TOLMIR_END_C

#endif
