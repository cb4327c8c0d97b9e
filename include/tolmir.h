/* Tolmir: umbrella header of the exported API. */
#ifndef TOLMIR_H
#define TOLMIR_H

#include "tolmir_config.h"
#include "tolmir_error.h"
#include "tolmir_output.h"
#include "tolmir_memory.h"
#include "tolmir_timer.h"
#include "tolmir_interrupt.h"
#include "tolmir_options.h"
#include "tolmir_basis.h"
#include "tolmir_solver.h"
#include "tolmir_mcp.h"
#include "tolmir_cns.h"

#endif
