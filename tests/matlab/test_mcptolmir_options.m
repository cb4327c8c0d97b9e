% mcptolmir reads tolmir.opt from the current folder after its own
% settings; a start vector (argument 7) sets presolve off, no crash, no
% crash perturbation and Lemke's first start, which the file can change.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  n = 4;
  args = {n, 16, ones(n, 1), zeros(n, 1), Inf(n, 1), "tolmir_kojima_shindo"};
  line = @(log, text) ! isempty (regexp (log, ["(^|\n)" text "\n"], "once"));
  tolmir_write_options ("output_options yes");

  % Without a start vector: the defaults.
  [status, ~] = mcptolmir (args{:});
  assert (status, 1);
  log = fileread ("logfile.tmp");
  assert (line (log, "presolve yes") && line (log, "crash_perturb yes"), log);
  assert (! line (log, "crash_method none") && ! line (log, "lemke_start first"), log);

  % With one: the four settings, and the problem still solved.
  [status, ~, F, ~, z] = mcptolmir (args{:}, ones (n, 1));
  assert (status, 1);
  assert (tolmir_minmap_residual (z, F, args{4}, args{5}) < 1e-6);
  log = fileread ("logfile.tmp");
  assert (line (log, "presolve no") && line (log, "crash_method none"), log);
  assert (line (log, "crash_perturb no") && line (log, "lemke_start first"), log);

  % The file is read after them and wins: Lemke's start back to automatic.
  tolmir_write_options ("output_options yes", "lemke_start automatic");
  [status, ~, F, ~, z] = mcptolmir (args{:}, ones (n, 1));
  assert (status, 1);
  assert (tolmir_minmap_residual (z, F, args{4}, args{5}) < 1e-6);
  log = fileread ("logfile.tmp");
  assert (line (log, "lemke_start automatic") && ! line (log, "lemke_start first"), log);
  assert (line (log, "presolve no") && line (log, "crash_method none"), log);

  % A major iteration limit of 0 with no crash: not solved.
  tolmir_write_options ("crash_method none", "major_iteration_limit 0");
  [status, ~] = mcptolmir (args{:});
  assert (status, 0);
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
