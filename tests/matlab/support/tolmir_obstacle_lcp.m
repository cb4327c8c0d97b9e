function [M, q, l, u, z0] = tolmir_obstacle_lcp (k)
  % An obstacle problem as an LCP with n = k^2 variables: a membrane over
  % the unit square, fixed at 0 on the boundary and pushed down by a unit
  % load, resting on the obstacle psi(x, y) = 0.2 - 2 ((x - 1/2)^2 +
  % (y - 1/2)^2).  On the k x k interior grid (h = 1/(k + 1)) with the
  % five-point Laplacian scaled by h^2: find z >= psi with F(z) = M z + q
  % complementary, M = kron(I, T) + kron(T, I), T = tridiag(-1, 2, -1),
  % q = h^2.  M is positive definite, so the solution is unique; the
  % membrane touches the obstacle on a disc around the centre.  The bench
  % builds the same problem in C++ for the library's own interface.
  h = 1 / (k + 1);
  e = ones (k, 1);
  T = spdiags ([-e, 2 * e, -e], [-1, 0, 1], k, k);
  I = speye (k);
  M = kron (I, T) + kron (T, I);
  [X, Y] = ndgrid ((1:k) * h, (1:k) * h);
  l = 0.2 - 2 * ((X(:) - 0.5) .^ 2 + (Y(:) - 0.5) .^ 2);
  u = Inf (k * k, 1);
  q = h ^ 2 * ones (k * k, 1);
  z0 = max (l, 0);
end
