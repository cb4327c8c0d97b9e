% A larger case: the obstacle problem with n = 10^4 built in Octave,
% solved by lcptolmir and checked by the script's own residual.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  [M, q, l, u, z0] = tolmir_obstacle_lcp (100);
  n = rows (M);
  [status, seconds, F, basis, z] = lcptolmir (n, nnz (M), z0, l, u, M, q);
  printf ("obstacle n = %d: status %d, %.3f s\n", n, status, seconds);
  assert (status, 1);
  assert (norm (F - (M * z + q), Inf) < 1e-12);
  assert (all (z >= l));
  assert (tolmir_minmap_residual (z, M * z + q, l, u) < 1e-8);
  % Both parts are there: the membrane rests on the obstacle around the
  % centre (indicator -1) and is free elsewhere.
  contact = basis == -1;
  assert (nnz (contact) > 100 && nnz (! contact) > 100);
  assert (norm (z(contact) - l(contact), Inf) < 1e-12);
  assert (all (basis(! contact) == 0));
  centre = sub2ind ([100, 100], 50, 50);
  assert (contact(centre));
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
