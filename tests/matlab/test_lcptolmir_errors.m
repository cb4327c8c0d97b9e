% lcptolmir's failures: wrong argument counts and bad arguments are host
% errors that leave the caller's variables as they were; a library error in
% the middle of a solve ends the call and the next call solves; n = 0 and a
% log file that cannot be created are not errors.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  M = sparse ([2 1; 1 2]);
  z = [0; 0];
  l = [0; 0];
  u = [Inf; Inf];
  q = [-1; -1];
  ok = {2, 4, z, l, u, M, q};
  with = @(k, value) [ok(1:k-1), {value}, ok(k+1:end)];

  % {arguments, results asked, expected message}
  cases = {
    ok(1:6),              2, "^(lcptolmir: )?Not enough input arguments\\.$"
    ok,                   1, "^(lcptolmir: )?Not enough output arguments\\.$"
    ok,                   0, "^(lcptolmir: )?Not enough output arguments\\.$"
    [ok, {z, z}],         2, "Too many input arguments"
    ok,                   6, "Too many output arguments"
    with(1, -1),          2, "n \\(argument 1\\) must be an integer from 0 to 2147483647"
    with(1, 2.5),         2, "n \\(argument 1\\) must be an integer"
    with(1, NaN),         2, "n \\(argument 1\\) must be an integer"
    with(1, Inf),         2, "n \\(argument 1\\) must be an integer"
    with(1, 3e9),         2, "n \\(argument 1\\) must be an integer from 0 to 2147483647"
    with(1, "ab"),        2, "n \\(argument 1\\) must be a real numeric scalar"
    with(1, [2 2]),       2, "n \\(argument 1\\) must be a real numeric scalar"
    with(1, 2 + 1i),      2, "n \\(argument 1\\) must be a real numeric scalar"
    with(1, true),        2, "n \\(argument 1\\) must be a real numeric scalar"
    with(1, sparse(2)),  2, "n \\(argument 1\\) must be a real numeric scalar"
    with(2, -4),          2, "nnz \\(argument 2\\) must be an integer"
    with(2, 0.5),         2, "nnz \\(argument 2\\) must be an integer"
    with(2, NaN),         2, "nnz \\(argument 2\\) must be an integer"
    with(3, [0]),         2, "z \\(argument 3\\) must have at least 2 elements"
    with(3, [0; 1i]),     2, "z \\(argument 3\\) must be a real double array"
    with(3, int32([0; 0])), 2, "z \\(argument 3\\) must be a real double array"
    with(3, sparse([1; 1])), 2, "z \\(argument 3\\) must be a real double array"
    with(3, {0, 0}),      2, "z \\(argument 3\\) must be a real double array"
    with(4, [0]),         2, "l \\(argument 4\\) must have at least 2 elements"
    with(5, []),          2, "u \\(argument 5\\) must have at least 2 elements"
    with(6, full(M)),    2, "M \\(argument 6\\) must be a real sparse double matrix"
    with(6, M * 1i),      2, "M \\(argument 6\\) must be a real sparse double matrix"
    with(6, M > 0),       2, "M \\(argument 6\\) must be a real sparse double matrix"
    with(6, speye(3)),   2, "M \\(argument 6\\) must be 2 by 2"
    with(6, sparse(2, 3)), 2, "M \\(argument 6\\) must be 2 by 2"
    with(7, -1),          2, "q \\(argument 7\\) must have at least 2 elements"
    [ok, {[1]}],          2, "start vector \\(argument 8\\) must have at least 2 elements"
    [ok, {single([1; 1])}], 2, "start vector \\(argument 8\\) must be a real double array"
  };
  for i = 1:rows (cases)
    args = cases{i, 1};
    copies = args;
    tolmir_expect_error (@lcptolmir, cases{i, 2}, args, cases{i, 3});
    assert (isequaln (args, copies), sprintf ("case %d: an argument changed", i));
    % Nothing of the failed call stays in the way of the next one.
    [status, ~, ~, ~, x] = lcptolmir (ok{:});
    assert (status, 1);
    assert (x, [1/3; 1/3], 1e-10);
  end
  assert (isequal (z, [0; 0]) && isequal (M, sparse ([2 1; 1 2])));

  % n = 0: solved without a problem; empty results.
  [status, seconds, F, basis, x] = lcptolmir (0, 0, [], [], [], sparse (0, 0), []);
  assert (status, 1);
  assert (seconds >= 0);
  assert (size (F), [0, 1]);
  assert (size (basis), [0, 1]);
  assert (size (x), [0, 1]);
  log = fileread ("logfile.tmp");
  assert (! isempty (strfind (log, "Tolmir 5.0.05: Matlab Link\n")), log);
  assert (! isempty (strfind (log, "\n ** EXIT - solution found (degenerate model).\n")), log);

  % A capacity min(n^2, nnz) beyond 2147483647: not solved, no problem made,
  % the start handed back.
  big = 46341;
  [status, ~, F, basis, x] = lcptolmir (big, 3e9, ones (big, 1), zeros (big, 1), Inf (big, 1),
                                        sparse (big, big), ones (big, 1));
  assert (status, 0);
  assert (x, ones (big, 1));
  assert (! any (F) && ! any (basis));
  assert (! isempty (strfind (fileread ("logfile.tmp"), "\n ** EXIT - model too large.\n")));

  % A library Error in the middle of the solve (a factorization library
  % that cannot be loaded; no presolve, which could solve this problem
  % without a factorization) is a host error with the library's message;
  % the next call, with the options file gone, solves.
  tolmir_write_options ("presolve no", "factorization_method blu_lusol",
                        "factorization_library_name /nonexistent/liblusol_missing.so");
  tolmir_expect_error (@lcptolmir, 5, ok, "Cannot load the lusol library");
  tolmir_write_options ();
  [status, ~, F, basis, x] = lcptolmir (ok{:});
  assert (status, 1);
  assert (x, [1/3; 1/3], 1e-10);
  assert (F, M * x + q, 1e-10);
  assert (! isempty (strfind (fileread ("logfile.tmp"), " ** EXIT - solution found.")));

  % A log file that cannot be created: a warning, and the call solves.
  delete ("logfile.tmp");
  mkdir ("logfile.tmp");
  lastwarn ("");
  [status, ~, ~, ~, x] = lcptolmir (ok{:});
  assert (status, 1);
  assert (x, [1/3; 1/3], 1e-10);
  assert (! isempty (strfind (lastwarn (), "cannot create logfile.tmp")), lastwarn ());
  rmdir ("logfile.tmp");
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
