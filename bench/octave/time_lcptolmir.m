function time_lcptolmir (k, repeats)
  % Times lcptolmir on the obstacle LCP with n = k^2 (tolmir_obstacle_lcp):
  % prints one line per call with the wall time of the call as Octave sees
  % it, the plug-in's own seconds, the status and the sum of the solution
  % (for bench_lcptolmir, which solves the same problem through the C API).
  [M, q, l, u, z0] = tolmir_obstacle_lcp (k);
  n = rows (M);
  for r = 1:repeats
    t = tic ();
    [status, seconds, F, basis, z] = lcptolmir (n, nnz (M), z0, l, u, M, q);
    wall = toc (t);
    residual = norm (z - max (l, z - (M * z + q)), Inf);
    printf ("call %.6f %.6f %d %.12e %.3e\n", wall, seconds, status, sum (z), residual);
  end
end
