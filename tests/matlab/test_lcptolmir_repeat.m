% A library error in the middle of a solve followed by a correct call,
% 1000 times over: every correct call solves, and neither the memory nor
% the open files of the process grow (nothing of a failed call is kept).
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  M = sparse ([4 -1 0; -1 4 -1; 0 -1 4]);
  q = [2; -10; 3];
  args = {3, 7, [5; 5; 5], [0; 0; 0], [10; 1; 10], M, q};
  % The failing calls run with an options file that names a factorization
  % library that cannot be loaded (and turns off the presolve, which could
  % solve the problem without one).
  bad = ["presolve no\nfactorization_method blu_lusol\n", ...
         "factorization_library_name /nonexistent/liblusol_missing.so\n"];
  failures = 0;
  wrong = 0;
  for k = 1:1000
    if (k == 51)
      [kb0, fds0] = tolmir_rss_kb ();
    end
    fid = fopen ("tolmir.opt", "w");
    fputs (fid, bad);
    fclose (fid);
    try
      [status, ~] = lcptolmir (args{:});
    catch err
      failures += ! isempty (strfind (err.message, "Cannot load the lusol library"));
    end
    unlink ("tolmir.opt");
    [status, ~, ~, basis, z] = lcptolmir (args{:});
    wrong += status != 1 || norm (z - [0; 1; 0], Inf) > 1e-10 || ! isequal (basis, [-1; 1; -1]);
  end
  [kb1, fds1] = tolmir_rss_kb ();
  printf ("resident memory after 50 rounds %d kB, after 1000 rounds %d kB; open files %d, %d\n",
          kb0, kb1, fds0, fds1);
  assert (failures, 1000);
  assert (wrong, 0);
  assert (fds1, fds0);
  % A call that kept its records or its log would grow the process by tens
  % of kB a round; 950 rounds may move it by some allocator noise only.
  assert (kb1 - kb0 < 2048, sprintf ("memory grew by %d kB", kb1 - kb0));
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
