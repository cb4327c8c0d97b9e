% lcptolmir reads tolmir.opt from the current folder after its own
% settings; a start vector (argument 8) sets presolve off, no crash, no
% crash perturbation and Lemke's first start, which the file can change.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  M = sparse ([2 1; 1 2]);
  args = {2, 4, [0; 0], [0; 0], [Inf; Inf], M, [-1; -1]};
  line = @(log, text) ! isempty (regexp (log, ["(^|\n)" text "\n"], "once"));

  % No major iteration allowed (and neither presolve nor crash, which could
  % solve it first): not solved, status 0; the same file without the
  % limit: solved.
  tolmir_write_options ("presolve no", "crash_method none", "major_iteration_limit 0");
  [status, ~] = lcptolmir (args{:});
  assert (status, 0);
  tolmir_write_options ("presolve no", "crash_method none");
  [status, ~, ~, ~, z] = lcptolmir (args{:});
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);

  % The listing of the options shows the defaults without a start vector ...
  tolmir_write_options ("output_options yes");
  [status, ~] = lcptolmir (args{:});
  assert (status, 1);
  log = fileread ("logfile.tmp");
  assert (line (log, "presolve yes") && line (log, "crash_perturb yes"), log);
  assert (! line (log, "crash_method none") && ! line (log, "lemke_start first"), log);

  % ... and the four settings with one; the answer is the same.
  [status, ~, F, ~, z] = lcptolmir (args{:}, [1; 1]);
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
  assert (F, M * z - [1; 1], 1e-10);
  log = fileread ("logfile.tmp");
  assert (line (log, "presolve no") && line (log, "crash_method none"), log);
  assert (line (log, "crash_perturb no") && line (log, "lemke_start first"), log);

  % The file is read after them: it turns the presolve back on.
  tolmir_write_options ("output_options yes", "presolve yes");
  [status, ~, ~, ~, z] = lcptolmir (args{:}, [1; 1]);
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
  log = fileread ("logfile.tmp");
  assert (line (log, "presolve yes") && line (log, "crash_method none"), log);
  assert (line (log, "lemke_start first"), log);

  % The start vector is used for this call only: the next call without it
  % lists the defaults again.
  [status, ~] = lcptolmir (args{:});
  assert (status, 1);
  assert (! line (fileread ("logfile.tmp"), "lemke_start first"));
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
