% An error raised inside the host function ends the call without passing
% through the plug-in; the next call cleans up what it left.  500 rounds of
% such an error and a correct call: every correct call solves, and neither
% the memory nor the open files of the process grow.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  global tolmir_bad_mode tolmir_bad_after tolmir_bad_calls
  tolmir_bad_mode = "raise";
  tolmir_bad_after = 3;
  n = 4;
  bad = {n, 16, ones(n, 1), zeros(n, 1), Inf(n, 1), "tolmir_bad_function"};
  ok = {n, 16, ones(n, 1), zeros(n, 1), Inf(n, 1), "tolmir_kojima_shindo"};
  failures = 0;
  wrong = 0;
  for k = 1:500
    if (k == 51)
      [kb0, fds0] = tolmir_rss_kb ();
    end
    tolmir_bad_calls = 0;
    try
      [status, ~] = mcptolmir (bad{:});
    catch err
      failures += ! isempty (strfind (err.message, "raised inside the function at call 3"));
    end
    [status, ~, F, ~, z] = mcptolmir (ok{:});
    wrong += status != 1 || norm (z - min (max (0, z - F), Inf), Inf) > 1e-6;
  end
  [kb1, fds1] = tolmir_rss_kb ();
  printf ("resident memory after 50 rounds %d kB, after 500 rounds %d kB; open files %d, %d\n",
          kb0, kb1, fds0, fds1);
  assert (failures, 500);
  assert (wrong, 0);
  assert (fds1, fds0);
  assert (kb1 - kb0 < 2048, sprintf ("memory grew by %d kB", kb1 - kb0));
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
