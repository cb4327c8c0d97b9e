1;
% The installed plug-ins, used as the README says: addpath of the folder
% given by the environment variable TOLMIR_OCTAVE_DIR (the installed
% folder) and nothing else of the project on the path.  help prints each
% plug-in's calling forms, results, status values and where the options
% and the log are; both plug-ins run from there.  Run by install.cmake.

function [f, J, domerr] = installed_ncp (x, jacflag)
  % F(x) = [2 1; 1 2] x - 1, x >= 0: solution (1/3, 1/3).
  f = [2 1; 1 2] * x - 1;
  J = [];
  if (jacflag)
    J = sparse ([2 1; 1 2]);
  end
  domerr = 0;
end

% Checks that text holds each of the given pieces.
function expect_in (text, varargin)
  for i = 1:numel (varargin)
    assert (! isempty (strfind (text, varargin{i})), "missing \"%s\" in:\n%s", varargin{i}, text);
  end
end

folder = getenv ("TOLMIR_OCTAVE_DIR");
assert (! isempty (folder));
assert (isempty (which ("lcptolmir")) && isempty (which ("mcptolmir")));
addpath (folder);
assert (strcmp (which ("lcptolmir"), fullfile (folder, "lcptolmir.mex")), which ("lcptolmir"));
assert (strcmp (which ("mcptolmir"), fullfile (folder, "mcptolmir.mex")), which ("mcptolmir"));

% What help prints, for both plug-ins: the calling forms, every result
% with its meaning, the status values with the EXIT line of each outcome,
% the options file, the log file and what Ctrl-C does.
common = {"[status, seconds] = ", ...
          "status   1 when the problem was solved, 0 for every other outcome", ...
          "seconds  time of the call", "z        the solution", ...
          "EXIT - solution found.", "EXIT - iteration limit.", "EXIT - time limit.", ...
          "EXIT - user interrupt.", "EXIT - infeasible.", "EXIT - other error.", ...
          "EXIT - model too large.", "degenerate model", ...
          "\"tolmir.opt\" in the current folder", "\"logfile.tmp\" in the current folder", ...
          "why a solve failed", "Ctrl-C", "User termination."};
text = evalc ("help lcptolmir");
expect_in (text, common{:},
           "[status, seconds, F, basis, z] = lcptolmir (n, nnz, z0, l, u, M, q)",
           "lcptolmir (n, nnz, z0, l, u, M, q, start)",
           "F        M z + q at z", "basis    per variable (n by 1): -1 where z_i is at its lower bound");
text = evalc ("help mcptolmir");
expect_in (text, common{:},
           "[status, seconds, F, J, z] = mcptolmir (n, nnz, z0, l, u, name)",
           "mcptolmir (n, nnz, z0, l, u, name, start)", "[f, J, domerr] = name (z, jacflag)",
           "J        the Jacobian at z", "EXIT - domain violation error.",
           "Jacobian has too many entries: update nnz in tolmirmcp.m");

% Both installed plug-ins solve, in a folder of their own.
previous = pwd ();
work = tempname ();
mkdir (work);
cd (work);
unwind_protect
  [status, ~, F, basis, z] = lcptolmir (2, 4, [0; 0], [0; 0], [Inf; Inf], sparse ([2 1; 1 2]), [-1; -1]);
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
  assert (basis, [0; 0]);
  [status, ~, F, J, z] = mcptolmir (2, 4, [0; 0], [0; 0], [Inf; Inf], "installed_ncp");
  assert (status, 1);
  assert (z, [1/3; 1/3], 1e-10);
  assert (full (J), [2 1; 1 2]);
  expect_in (fileread ("logfile.tmp"), "EXIT - solution found.");
unwind_protect_cleanup
  cd (previous);
  confirm_recursive_rmdir (false, "local");
  rmdir (work, "s");
end_unwind_protect
printf ("installed plug-ins in %s: help and solves checked\n", folder);
