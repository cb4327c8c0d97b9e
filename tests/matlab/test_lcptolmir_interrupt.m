% Ctrl-C during a long lcptolmir solve: an interrupt signal sent to this
% Octave from another process while the call runs (before its solve starts,
% or in the middle of it) ends the solve with the user-interrupt outcome,
% and the call returns its results (status 0, the point reached, F there,
% the basis indicator); the script goes on, and the next call solves.  With interrupt_limit 1 the interrupt ends the call
% with the error "User termination." instead, and the next call solves.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  % The obstacle problem with n = 40000: about 10 s of crash iterations
  % uninterrupted, each of which checks for interrupts.
  [M, q, l, u, z0] = tolmir_obstacle_lcp (200);
  n = rows (M);
  args = {n, nnz(M), z0, l, u, M, q};

  % One second into the call, well inside the crash.
  tolmir_interrupt_later (1);
  [status, seconds, F, basis, z] = lcptolmir (args{:});
  log = fileread ("logfile.tmp");
  printf ("interrupted after %.3f s\n", seconds);
  assert (! isempty (strfind (log, "Crash Log")), log);
  assert (status, 0);
  assert (! isempty (strfind (log, "\n ** EXIT - user interrupt.\n")), log);
  assert (isempty (strfind (log, "EXIT - solution found")), log);
  % The results are those of the point reached: within the bounds, F as
  % M z + q there, the indicator consistent with z.
  assert (size (z), [n, 1]);
  assert (all (z >= l) && all (z <= u));
  assert (norm (F - (M * z + q), Inf) < 1e-12);
  assert (all (ismember (basis, [-1, 0, 1])));
  assert (all (z(basis == -1) == l(basis == -1)));
  % The interrupt was the solve's: nothing is pending for Octave now (the
  % script would stop here otherwise), and the next call solves.
  small = {2, 4, [0; 0], [0; 0], [Inf; Inf], sparse([2 1; 1 2]), [-1; -1]};
  [status, ~, ~, ~, z] = lcptolmir (small{:});
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);

  % An interrupt that arrives after the call started and before its solve
  % does: Octave holds it, and the solve's first check ends it.  The call
  % waits for the signal in opening tolmir.opt, a named pipe here.
  delete ("logfile.tmp");
  assert (system ("mkfifo tolmir.opt"), 0);
  tolmir_interrupt_later (0, "tolmir.opt");
  [status, ~, F, basis, z] = lcptolmir (args{:});
  log = fileread ("logfile.tmp");
  assert (status, 0);
  assert (! isempty (strfind (log, "\n ** EXIT - user interrupt.\n")), log);
  assert (norm (F - (M * z + q), Inf) < 1e-12);
  delete ("tolmir.opt");
  [status, ~, ~, ~, z] = lcptolmir (small{:});
  assert (status, 1);

  % interrupt_limit 1: the first interrupt ends the call with an error.
  tolmir_write_options ("interrupt_limit 1");
  delete ("logfile.tmp");
  tolmir_interrupt_later (0);
  tolmir_expect_error (@lcptolmir, 5, args, "^(lcptolmir: )?User termination\\.");
  tolmir_write_options ();
  [status, ~, ~, ~, z] = lcptolmir (small{:});
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
