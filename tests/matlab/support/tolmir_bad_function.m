function [f, J, domerr] = tolmir_bad_function (x, jacflag)
  % The Kojima-Shindo function (n = 4) spoilt as the global tolmir_bad_mode
  % says:
  %   "raise"     raises an error (at once, or from the call given by the
  %               global tolmir_bad_after on);
  %   f:          "short_f" one element too few, "long_f" one too many,
  %               "complex_f" complex, "sparse_f" sparse, "single_f"
  %               single, "row_f" a row (the same values; allowed);
  %   J:          "full_j" full, "short_j" 3 by 4, "long_j" 5 by 5,
  %               "narrow_j" 4 by 3, "wide_j" 4 by 5, "complex_j" complex,
  %               "logical_j" logical;
  %   domerr:     "no_domerr" two elements, "empty_domerr" none,
  %               "char_domerr" a character, "cell_domerr" a cell,
  %               "complex_domerr" complex, "sparse_domerr" sparse,
  %               "unset_domerr" not assigned, "logical_domerr" false
  %               (allowed);
  %   "undefined" domerr 1 with an f and a J that are not read;
  % anything else the function as it is.
  global tolmir_bad_mode tolmir_bad_after tolmir_bad_calls
  tolmir_bad_calls += 1;
  [f, J, domerr] = tolmir_kojima_shindo (x, jacflag);
  if (jacflag == 0)
    J = sparse (4, 4);
  end
  switch (tolmir_bad_mode)
    case "raise"
      if (tolmir_bad_calls >= tolmir_bad_after)
        error ("tolmir_test:raised", "raised inside the function at call %d", tolmir_bad_calls);
      end
    case "short_f"
      f = f(1:end-1);
    case "long_f"
      f = [f; 0];
    case "complex_f"
      f = f + 1i;
    case "sparse_f"
      f = sparse (f);
    case "single_f"
      f = single (f);
    case "row_f"
      f = f.';
    case "full_j"
      J = full (J);
    case "short_j"
      J = J(1:end-1, :);
    case "long_j"
      J = blkdiag (J, sparse (1));
    case "narrow_j"
      J = J(:, 1:end-1);
    case "wide_j"
      J = [J, sparse(4, 1)];
    case "complex_j"
      J = J + 1i * J;
    case "logical_j"
      J = J != 0;
    case "no_domerr"
      domerr = [0 0];
    case "empty_domerr"
      domerr = [];
    case "char_domerr"
      domerr = "0";
    case "cell_domerr"
      domerr = {0};
    case "complex_domerr"
      domerr = 1i;
    case "sparse_domerr"
      domerr = sparse (0);
    case "unset_domerr"
      clear domerr;
    case "logical_domerr"
      domerr = false;
    case "undefined"
      f = "not read";
      J = {};
      domerr = 1;
  end
end
