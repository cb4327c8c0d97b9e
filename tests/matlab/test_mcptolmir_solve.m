% mcptolmir on nonlinear problems given by Octave functions: the answers
% checked by the script's own residual, F and J equal to the function's
% values at the returned point, the arguments untouched.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  % Kojima-Shindo from two starts.
  n = 4;
  l = zeros (n, 1);
  u = Inf (n, 1);
  solutions = [1, 0, 3, 0; sqrt(6)/2, 0, 0, 1/2]';
  for start = {ones(n, 1), [0; 0; 0; 0]}
    z0 = start{1};
    given = {n, 16, z0, l, u, "tolmir_kojima_shindo"};
    before = given;
    [status, seconds, F, J, z] = mcptolmir (given{:});
    assert (status, 1);
    assert (isscalar (seconds) && seconds >= 0);
    assert (isequal (given, before), "an argument was written");
    [f, Jz] = tolmir_kojima_shindo (z, 1);
    assert (F, f, 1e-12);
    assert (issparse (J) && isequal (size (J), [n, n]));
    assert (full (J), full (Jz), 1e-12);
    assert (tolmir_minmap_residual (z, f, l, u) < 1e-6);
    assert (min (max (abs (z - solutions))) < 1e-5, "not one of the known solutions");
  end
  log = fileread ("logfile.tmp");
  assert (strncmp (log, "Tolmir 5.0.05: Matlab Link\n", 27), log);
  assert (! isempty (strfind (log, "4 row/cols, 16 non-zeros, 100.00% dense.\n\n")), log);
  assert (! isempty (strfind (log, " ** EXIT - solution found.")), log);

  % Only status and time asked: F and J are not made.
  [status, seconds] = mcptolmir (n, 16, ones (n, 1), l, u, "tolmir_kojima_shindo");
  assert (status, 1);

  % The capacity: an estimate above n^2 is cut to n^2 in the size line.
  [status, ~, ~, J, z] = mcptolmir (n, 100, ones (n, 1), l, u, "tolmir_kojima_shindo");
  assert (status, 1);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "4 row/cols, 16 non-zeros, 100.00% dense.")));

  % F undefined on part of the domain (a logarithm), reported by domerr:
  % solved from a start inside the domain, from which the solver tries a
  % point outside it.
  global tolmir_domain_errors
  tolmir_domain_errors = 0;
  [status, ~, F, J, z] = mcptolmir (2, 4, [20; 0], [0; 0], [Inf; Inf], "tolmir_log_domain");
  printf ("log domain: %d points outside the domain reported\n", tolmir_domain_errors);
  assert (status, 1);
  assert (tolmir_domain_errors > 0);
  assert (z, [1; 1], 1e-6);
  [f, Jz] = tolmir_log_domain (z, 1);
  assert (F, f, 1e-12);
  assert (full (J), full (Jz), 1e-12);

  % F undefined at the start itself: the call returns (status 0, the
  % library's verdict) instead of failing, and the next call solves.
  [status, ~, ~, J] = mcptolmir (2, 4, [0; 1], [0; 0], [Inf; Inf], "tolmir_log_domain");
  assert (status, 0);
  assert (issparse (J) && isequal (size (J), [2, 2]));
  assert (! isempty (strfind (fileread ("logfile.tmp"), "EXIT - domain violation error")));

  % An estimate of 0: the size line says 0 non-zeros, and the capacity of 1
  % holds the one element of this J.  Solved from a start far away.
  [status, ~, F, J, z] = mcptolmir (1, 0, 10, -Inf, Inf, "tolmir_arctan");
  assert (status, 1);
  assert (z, 1, 1e-6);
  assert (full (J), 1 / (1 + (z - 1)^2), 1e-12);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "1 row/cols, 0 non-zeros, 0.00% dense.")));
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
