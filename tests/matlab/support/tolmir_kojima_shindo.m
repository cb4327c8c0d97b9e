function [f, J, domerr] = tolmir_kojima_shindo (x, jacflag)
  % The Kojima-Shindo NCP (n = 4, x >= 0) in the calling form of
  % mcptolmir.  Two solutions: (1, 0, 3, 0) and the degenerate
  % (sqrt(6)/2, 0, 0, 1/2).
  f = [3*x(1)^2 + 2*x(1)*x(2) + 2*x(2)^2 + x(3) + 3*x(4) - 6
       2*x(1)^2 + x(1) + x(2)^2 + 10*x(3) + 2*x(4) - 2
       3*x(1)^2 + x(1)*x(2) + 2*x(2)^2 + 2*x(3) + 9*x(4) - 9
       x(1)^2 + 3*x(2)^2 + 2*x(3) + 3*x(4) - 3];
  J = [];
  if (jacflag)
    J = sparse ([6*x(1) + 2*x(2), 2*x(1) + 4*x(2), 1, 3
                 4*x(1) + 1,      2*x(2),          10, 2
                 6*x(1) + x(2),   x(1) + 4*x(2),   2, 9
                 2*x(1),          6*x(2),          2, 3]);
  end
  domerr = 0;
end
