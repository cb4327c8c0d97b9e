/* Example host program of the shared library: creates an option set, reads
   an options file and lists the options on standard output.

   Usage: tolmir_example [options-file]
   Without an argument the file "tolmir.opt" in the current folder is read;
   a missing file is reported and the defaults are listed. */
#include <stdio.h>

#include "tolmir.h"

int main(int argc, char **argv) {
  const char *fileName = argc > 1 ? argv[1] : "tolmir.opt";
  Options *options;
  int result;

  /* The library prints nothing until a stream is set: the status stream
     receives the options-file messages and the listing. */
  Output_SetStatus(stdout);

  options = Options_Create();
  Options_Default(options);
  result = Options_Read(options, fileName);
  Options_Display(options);
  Options_Destroy(options);

  Output_Default();
  /* 0: read and valid; 1: no file (defaults used); 2: invalid lines. */
  return result == 2 ? 2 : 0;
}
