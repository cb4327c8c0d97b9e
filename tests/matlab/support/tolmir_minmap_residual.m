function r = tolmir_minmap_residual (z, F, l, u)
  % The infinity norm of z - mid(l, z - F, u): zero exactly where z solves
  % the complementarity problem with bounds l, u and F at z.
  r = norm (z - min (max (l, z - F), u), Inf);
end
