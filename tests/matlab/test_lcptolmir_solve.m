% lcptolmir on small LCPs with known answers: each result checked against
% the script's own computation, the arguments untouched, the log written.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  % The 2 x 2 LCP with z >= 0: z = (1/3, 1/3), F = 0, both variables basic.
  M = sparse ([2 1; 1 2]);
  q = [-1; -1];
  z0 = [0; 0];
  l = [0; 0];
  u = [Inf; Inf];
  given = {2, 4, z0, l, u, M, q};
  before = given;
  [status, seconds, F, basis, z] = lcptolmir (given{:});
  assert (status, 1);
  assert (isscalar (seconds) && seconds >= 0);
  assert (z, [1/3; 1/3], 1e-10);
  assert (size (F), [2, 1]);
  assert (F, M * z + q, 1e-10);
  assert (norm (M * z + q, Inf) < 1e-10);
  assert (basis, [0; 0]);
  assert (isequal (given, before), "an argument was written");

  log = fileread ("logfile.tmp");
  assert (strncmp (log, "Tolmir 5.0.05: Matlab Link\n", 27), log);
  assert (! isempty (strfind (log, "2 row/cols, 4 non-zeros, 100.00% dense.\n\n")), log);
  assert (! isempty (strfind (log, " ** EXIT - solution found.")), log);

  % Only the two required results.
  [status, seconds] = lcptolmir (given{:});
  assert (status, 1);

  % Bounds active at both ends: z = (0, 1, 0) with F = (1, -6, 2), so the
  % indicator is -1 at the lower bounds and +1 at the upper bound.
  M = sparse ([4 -1 0; -1 4 -1; 0 -1 4]);
  q = [2; -10; 3];
  l = [0; 0; 0];
  u = [10; 1; 10];
  [status, ~, F, basis, z] = lcptolmir (3, 7, [5; 5; 5], l, u, M, q);
  assert (status, 1);
  assert (z, [0; 1; 0], 1e-10);
  assert (F, M * z + q, 1e-10);
  assert (F, [1; -6; 2], 1e-10);
  assert (basis, [-1; 1; -1]);

  % Free variables: the linear system M z + q = 0, z = (1, 2); with one of
  % them bounded below at 3 instead the answer moves to (3, 1) with F_1 > 0.
  M = sparse ([3 1; 1 2]);
  q = [-5; -5];
  [status, ~, F, basis, z] = lcptolmir (2, 4, [0; 0], [-Inf; -Inf], [Inf; Inf], M, q);
  assert (status, 1);
  assert (z, M \ -q, 1e-10);
  assert (z, [1; 2], 1e-10);
  assert (norm (F, Inf) < 1e-10);
  assert (basis, [0; 0]);
  [status, ~, F, basis, z] = lcptolmir (2, 4, [0; 0], [3; -Inf], [Inf; Inf], M, q);
  assert (status, 1);
  assert (z, [3; 1], 1e-10);
  assert (F, M * z + q, 1e-10);
  assert (F(1) > 0 && abs (F(2)) < 1e-10);
  assert (basis, [-1; 0]);

  % Two calls in a row with the same structure and other values: each solve
  % is handed its own M.
  for a = [2, 5]
    M = sparse ([a 1; 1 a]);
    [status, ~, F, ~, z] = lcptolmir (2, 4, [0; 0], [0; 0], [Inf; Inf], M, [-1; -1]);
    assert (status, 1);
    assert (z, [1; 1] / (a + 1), 1e-10);
    assert (norm (M * z - [1; 1], Inf) < 1e-10);
  end

  % The capacity: an estimate below the elements of M is raised to them,
  % one above n^2 cut to n^2; an M without elements runs with capacity 1.
  M = sparse ([2 1; 1 2]);
  [status, ~, ~, ~, z] = lcptolmir (2, 1, [0; 0], [0; 0], [Inf; Inf], M, [-1; -1]);
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "2 row/cols, 4 non-zeros, 100.00% dense.")));
  [status, ~] = lcptolmir (2, 100, [0; 0], [0; 0], [Inf; Inf], M, [-1; -1]);
  assert (status, 1);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "2 row/cols, 4 non-zeros, 100.00% dense.")));
  [status, ~, F, basis, z] = lcptolmir (2, 0, [1; 1], [0; 0], [Inf; Inf], sparse (2, 2), [1; 2]);
  assert (status, 1);
  assert (z, [0; 0]);
  assert (F, [1; 2]);
  assert (basis, [-1; -1]);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "2 row/cols, 0 non-zeros, 0.00% dense.")));

  % Vectors longer than n: the first n elements are the problem.
  [status, ~, ~, ~, z] = lcptolmir (2, 4, [0; 0; 7], [0; 0; 7], [Inf; Inf; 7], M, [-1; -1; 7]);
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
