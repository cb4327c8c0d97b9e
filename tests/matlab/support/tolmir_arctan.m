function [f, J, domerr] = tolmir_arctan (x, jacflag)
  % F(x) = atan(x - 1) for one free variable: solution 1; from far away
  % the undamped Newton iteration diverges.
  f = atan (x - 1);
  J = [];
  if (jacflag)
    J = sparse (1 / (1 + (x - 1)^2));
  end
  domerr = 0;
end
