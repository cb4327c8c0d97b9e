function [f, J, domerr] = tolmir_log_domain (x, jacflag)
  % An NCP whose F is undefined where x_1 <= 0, which the function reports
  % through domerr (counted in the global tolmir_domain_errors):
  % F_1 = log(x_1) + x_2 - 1, F_2 = x_2 - x_1^2, x >= 0; unique solution
  % (1, 1).
  global tolmir_domain_errors
  f = [];
  J = [];
  if (x(1) <= 0)
    domerr = 1;
    tolmir_domain_errors += 1;
    return;
  end
  domerr = 0;
  f = [log(x(1)) + x(2) - 1; x(2) - x(1)^2];
  if (jacflag)
    J = sparse ([1 / x(1), 1; -2 * x(1), 1]);
  end
end
