function [f, J, domerr] = tolmir_nested_function (x, jacflag)
  % The Kojima-Shindo function that first calls a plug-in itself, as the
  % global tolmir_nested_plugin says: "mcptolmir" (refused: it is the
  % running one) or "lcptolmir" (the 2 x 2 LCP M = [2 1; 1 2], q = -1,
  % z >= 0, whose answer is kept in the global tolmir_nested_answer).
  global tolmir_nested_plugin tolmir_nested_answer
  if (strcmp (tolmir_nested_plugin, "mcptolmir"))
    [~, ~] = mcptolmir (4, 16, ones (4, 1), zeros (4, 1), Inf (4, 1), "tolmir_kojima_shindo");
  else
    [~, ~, ~, ~, tolmir_nested_answer] = lcptolmir (2, 4, [0; 0], [0; 0], [Inf; Inf],
                                                     sparse ([2 1; 1 2]), [-1; -1]);
  end
  [f, J, domerr] = tolmir_kojima_shindo (x, jacflag);
end
