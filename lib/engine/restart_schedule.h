/* The schedule of the solver's restarts: what a granted restart changes.

   Restart_Schedule (declared in engine/restart.h, called by Tolmir_Restart
   once the refusal rules let the restart through) carries out restart
   number granted + 1 of a solve:
   1. prints "\nRestart Log\n" and every option it changes, with mode 2 plus
      1 when output_restart_log is yes;
   2. sets proximal_perturbation to 0, then the options of the restart:
        first:  crash_method none and crash_perturb yes (pnewton when it was
                none), nms_initial_reference_factor 2, lemke_start_type
                slack, and, when crash_method is now none, a proximal
                perturbation of min(0.01 * residual, 0.1);
        second: crash_method none, crash_perturb no,
                nms_initial_reference_factor 10, nms_memory_size 2,
                nms_mstep_frequency 1, lemke_start_type slack, and, unless a
                proximal term was in use, min(0.01 * residual, 1.0);
        third:  crash_method pnewton, crash_perturb no, crash_nbchange_limit
                10, nms_initial_reference_factor 2, the search types of the
                crash, the stabilization and the gradient step toggled
                (parc becomes line, anything else parc), lemke_start_type
                slack;
      the residual is the one of the regenerated initial point;
   3. regenerates the initial point and runs the crash again;
   4. resets the history count, the consecutive gradient steps and the
      residual history (size residual_size, entry 0 the residual), prints
      the restart line of the major log (major = iterations done so far) and
      sets the Lemke start controls from lemke_start.
   The changed option values stay after the solve until the front end sets
   them again.  Texts are printed as the log has always shown them: the
   change of lemke_start_type reads "lemke_search_type slack" in the second
   and third restarts, and a toggled search type that becomes parc is
   printed as "arc". */
#ifndef TOLMIR_ENGINE_RESTART_SCHEDULE_H
#define TOLMIR_ENGINE_RESTART_SCHEDULE_H

#include "engine/restart.h"

#endif
