function [f, J, domerr] = tolmir_bad_function (x, jacflag)
  % The Kojima-Shindo function spoilt as the global tolmir_bad_mode says:
  % "raise" raises an error (at once, or from the call given by the global
  % tolmir_bad_after on), "short_f" returns f with one element too few,
  % "full_j" a full J, "complex_f" a complex f, "no_domerr" a domerr that is
  % not a scalar, anything else the function as it is.
  global tolmir_bad_mode tolmir_bad_after tolmir_bad_calls
  tolmir_bad_calls += 1;
  [f, J, domerr] = tolmir_kojima_shindo (x, jacflag);
  switch (tolmir_bad_mode)
    case "raise"
      if (tolmir_bad_calls >= tolmir_bad_after)
        error ("tolmir_test:raised", "raised inside the function at call %d", tolmir_bad_calls);
      end
    case "short_f"
      f = f(1:end-1);
    case "full_j"
      J = full (J);
    case "complex_f"
      f = f + 1i;
    case "no_domerr"
      domerr = [0 0];
  end
end
