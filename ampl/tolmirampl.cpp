// tolmirampl: the solver program that AMPL runs on a problem file,
//   tolmirampl stub -AMPL [keyword=value ...]
// (see driver.h).
#include "driver.h"

int main(int argc, char **argv) { return Driver_Main(argc, argv); }
