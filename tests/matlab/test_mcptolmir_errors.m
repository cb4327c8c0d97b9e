% mcptolmir's failures: wrong argument counts, bad arguments and bad results
% of the function are host errors that leave the caller's variables as they
% were; an error inside the function reaches the caller with its message;
% after each the next call solves.  n = 0 never calls the function.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  global tolmir_bad_mode tolmir_bad_after tolmir_bad_calls
  tolmir_bad_mode = "";
  tolmir_bad_after = 1;
  tolmir_bad_calls = 0;
  n = 4;
  ok = {n, 16, ones(n, 1), zeros(n, 1), Inf(n, 1), "tolmir_kojima_shindo"};
  with = @(k, value) [ok(1:k-1), {value}, ok(k+1:end)];
  function check_next_call (ok)
    [status, ~, F, ~, z] = mcptolmir (ok{:});
    assert (status, 1);
    assert (tolmir_minmap_residual (z, F, ok{4}, ok{5}) < 1e-6);
  end

  % {arguments, results asked, expected message}
  cases = {
    ok(1:5),              2, "^(mcptolmir: )?Not enough input arguments\\.$"
    ok,                   1, "^(mcptolmir: )?Not enough output arguments\\.$"
    [ok, {ones(n, 1), 1}], 2, "Too many input arguments"
    ok,                   6, "Too many output arguments"
    with(1, -1),          2, "n \\(argument 1\\) must be an integer from 0 to 2147483647"
    with(1, 4.5),         2, "n \\(argument 1\\) must be an integer"
    with(1, "4"),         2, "n \\(argument 1\\) must be a real numeric scalar"
    with(2, Inf),         2, "nnz \\(argument 2\\) must be an integer"
    with(3, [1; 1]),      2, "z \\(argument 3\\) must have at least 4 elements"
    with(4, 1i * ones(n, 1)), 2, "l \\(argument 4\\) must be a real double array"
    with(5, sparse(Inf(n, 1))), 2, "u \\(argument 5\\) must be a real double array"
    with(6, 42),          2, "function name \\(argument 6\\) must be a nonempty row of characters"
    with(6, ""),          2, "function name \\(argument 6\\) must be a nonempty row of characters"
    with(6, ["ab"; "cd"]), 2, "function name \\(argument 6\\) must be a nonempty row of characters"
    with(6, @tolmir_kojima_shindo), 2, "function name \\(argument 6\\) must be a nonempty row of characters"
    [ok, {[1; 1]}],       2, "start vector \\(argument 7\\) must have at least 4 elements"
    with(2, 10),          5, "^(mcptolmir: )?Jacobian has too many entries: update nnz in tolmirmcp\\.m"
    with(6, "tolmir_no_such_function"), 2, "tolmir_no_such_function"
  };
  for i = 1:rows (cases)
    args = cases{i, 1};
    copies = args;
    tolmir_expect_error (@mcptolmir, cases{i, 2}, args, cases{i, 3});
    assert (isequaln (args, copies), sprintf ("case %d: an argument changed", i));
    check_next_call (ok);
  end

  % Results of the function that are not what they must be, each in both
  % directions where it has two (too few and too many elements, rows,
  % columns) and of the wrong class or kind: host errors naming the
  % function.  {mode, expected message}
  bad = with(6, "tolmir_bad_function");
  f_message = "tolmir_bad_function returned an f \\(first result\\) that is not a real double vector of 4 elements";
  j_message = "tolmir_bad_function returned a J \\(second result\\) that is not a real sparse 4 by 4 matrix";
  d_message = "tolmir_bad_function returned a domerr \\(third result\\) that is not a real scalar";
  results = {
    "short_f",        f_message
    "long_f",         f_message
    "complex_f",      f_message
    "sparse_f",       f_message
    "single_f",       f_message
    "full_j",         j_message
    "short_j",        j_message
    "long_j",         j_message
    "narrow_j",       j_message
    "wide_j",         j_message
    "complex_j",      j_message
    "logical_j",      j_message
    "no_domerr",      d_message
    "empty_domerr",   d_message
    "char_domerr",    d_message
    "cell_domerr",    d_message
    "complex_domerr", d_message
    "sparse_domerr",  d_message
    "unset_domerr",   "domerr"
  };
  for i = 1:rows (results)
    tolmir_bad_mode = results{i, 1};
    copies = bad;
    tolmir_expect_error (@mcptolmir, 5, bad, results{i, 2});
    assert (isequaln (bad, copies));
    check_next_call (ok);
  end

  % What is allowed: f as a row, domerr a logical; with domerr nonzero f and
  % J are not read (every evaluation undefined: not solved, no error).
  for mode = {"row_f", "logical_domerr"}
    tolmir_bad_mode = mode{1};
    check_next_call (bad);
  end
  tolmir_bad_mode = "undefined";
  [status, ~] = mcptolmir (bad{:});
  assert (status, 0);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "EXIT - domain violation error.")));

  % An error raised inside the function, at its first call and in the middle
  % of the solve: the function's own message reaches the caller, and the
  % next call solves.
  tolmir_bad_mode = "raise";
  for after = [1, 4]
    tolmir_bad_after = after;
    tolmir_bad_calls = 0;
    message = tolmir_expect_error (@mcptolmir, 5, bad, "raised inside the function at call");
    assert (! isempty (strfind (message, sprintf ("at call %d", after))), message);
    check_next_call (ok);
  end
  tolmir_bad_mode = "";
  check_next_call (bad);

  % The function calling the plug-in that runs it: refused (the running
  % call's state would be overwritten), which ends the running call; the
  % next call solves.  Calling the other plug-in from it is allowed.
  global tolmir_nested_plugin tolmir_nested_answer
  tolmir_nested_plugin = "mcptolmir";
  nested = with(6, "tolmir_nested_function");
  tolmir_expect_error (@mcptolmir, 5, nested,
                       "mcptolmir cannot be called from inside the function of a running mcptolmir call");
  check_next_call (ok);
  tolmir_nested_plugin = "lcptolmir";
  tolmir_nested_answer = [];
  check_next_call (nested);
  assert (tolmir_nested_answer, [1/3; 1/3], 1e-10);

  % A capacity beyond 2147483647: not solved, the function never called.
  tolmir_bad_mode = "raise";
  tolmir_bad_after = 1;
  tolmir_bad_calls = 0;
  big = 46341;
  [status, ~, F, J, z] = mcptolmir (big, 3e9, ones (big, 1), zeros (big, 1), Inf (big, 1), "tolmir_bad_function");
  assert (status, 0);
  assert (tolmir_bad_calls, 0);
  assert (z, ones (big, 1));
  assert (issparse (J) && nnz (J) == 0 && ! any (F));
  assert (! isempty (strfind (fileread ("logfile.tmp"), "\n ** EXIT - model too large.\n")));

  % n = 0: solved without calling the function (which would raise).
  tolmir_bad_mode = "raise";
  tolmir_bad_after = 1;
  tolmir_bad_calls = 0;
  [status, seconds, F, J, z] = mcptolmir (0, 0, [], [], [], "tolmir_bad_function");
  assert (status, 1);
  assert (tolmir_bad_calls, 0);
  assert (size (F), [0, 1]);
  assert (issparse (J) && isequal (size (J), [0, 0]));
  assert (size (z), [0, 1]);
  assert (! isempty (strfind (fileread ("logfile.tmp"), "\n ** EXIT - solution found (degenerate model).\n")));
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
