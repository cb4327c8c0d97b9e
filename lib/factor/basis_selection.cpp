// Ties the option factorization_method to the installers of the methods.
#include "factor/basis_selection.h"

#include "factor/basis_options.h"

extern "C" void Basis_SelectMethod(int index) {
  switch (index) {
    case BASIS_METHOD_DENSE:
      Basis_Dense();
      break;
    case BASIS_METHOD_LUSOL:
      Basis_LUSOL();
      break;
    case BASIS_METHOD_BLU_LUSOL:
    case BASIS_METHOD_UMFPACK:
      // The library-backed methods keep their updates in a Schur block whose
      // capacity is the update limit; they get a larger one unless the user
      // chose a limit of his own.
      if (BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue == 50)
        BasisOptions[OPT_FACTORIZATION_UPDATE_LIMIT].intValue = 100;
      if (index == BASIS_METHOD_BLU_LUSOL)
        Basis_BLU_LUSOL();
      else
        Basis_UMFPACK();
      break;
    default:
      break;
  }
}
