% MCPTOLMIR  Solve a mixed complementarity problem with Tolmir.
%
%   [status, seconds] = mcptolmir (n, nnz, z0, l, u, name)
%   [status, seconds, F, J, z] = mcptolmir (n, nnz, z0, l, u, name)
%   [...] = mcptolmir (n, nnz, z0, l, u, name, start)
%
% Finds z with l <= z <= u such that each F_i(z) is zero where z_i lies
% strictly between its bounds, non-negative where z_i = l_i and
% non-positive where z_i = u_i.  F and its Jacobian come from the Octave
% function called name, as
%
%   [f, J, domerr] = name (z, jacflag)
%
% with z an n by 1 vector and jacflag 0 when only f is wanted, 1 when J is
% too.  f must be a real double vector of n elements; J (when jacflag is 1)
% a real sparse double n by n matrix with at most min(n^2, nnz) elements;
% domerr a real scalar, nonzero when F or J is undefined at z (f and J are
% then not read).  Anything else is an Octave error naming the function.
%
% Arguments:
%   n      number of variables (an integer from 0 to 2147483647)
%   nnz    estimate of the number of elements of the Jacobian; a J with
%          more than min(n^2, nnz) elements ends the call with the error
%          "Jacobian has too many entries: update nnz in tolmirmcp.m"
%   z0     start point, n elements
%   l, u   lower and upper bounds, n elements each (-Inf and Inf allowed)
%   name   the function's name, a row of characters
%   start  (optional) the n coefficients of the artificial column of
%          Lemke's first start; with it the options presolve no,
%          crash_method none, crash_perturb no and lemke_start first are set
%          (tolmir.opt, read after them, can change them)
% No argument is written.
%
% Results (at least two asked, at most five):
%   status   1 when the problem was solved, 0 for every other outcome
%   seconds  time of the call
%   F        F(z) (n by 1)
%   J        the Jacobian at z, a sparse n by n matrix
%   z        the solution; when status is 0, the point the solver ended at
%
% Status values, and the EXIT line of logfile.tmp that says which outcome:
%   1  " ** EXIT - solution found."  (n = 0: "... solution found
%      (degenerate model).")
%   0  " ** EXIT - iteration limit."  (major_iteration_limit or
%                                      cumulative_iteration_limit reached)
%      " ** EXIT - time limit."       (time_limit, default 3600 s, reached)
%      " ** EXIT - user interrupt."   (Ctrl-C, see below)
%      " *** EXIT - infeasible."      (crossing bounds)
%      " *** EXIT - domain violation error."  (F undefined at the start)
%      " ** EXIT - other error."      (no progress was made, or the presolve
%                                      failed)
%      " ** EXIT - model too large."  (min(n^2, nnz) exceeds 2147483647;
%                                      nothing is solved)
% Bad arguments, bad results of the function, errors raised inside it and
% errors of the solver library (for instance an allocation it cannot get)
% are Octave errors: nothing is returned, and the next call starts afresh.
%
% Options come from the file "tolmir.opt" in the current folder when it is
% there (one option per line, "name value"; the line "output_options yes"
% lists the values used in the log), otherwise every option has its
% default.  Each call
% writes its log to the file "logfile.tmp" in the current folder (replaced
% by the next call): read it to see why a solve failed (the iteration
% logs, the final statistics and the EXIT line).
%
% Ctrl-C during a solve, also while the function runs, ends the solve with
% the user-interrupt outcome: status 0 and the results at the point reached
% (an evaluation that Ctrl-C cut short counts as undefined), and the script
% goes on.  Pressing
% it interrupt_limit times (default 5) before the solver notices ends the
% call with the error "User termination.".
%
% Example (tolmir_kojima_shindo.m of the tests, a 4-variable NCP):
%   [status, seconds, F, J, z] = mcptolmir (4, 16, ones (4, 1), ...
%       zeros (4, 1), Inf (4, 1), "tolmir_kojima_shindo")
%   % status = 1, z = [1; 0; 3; 0]
%
% See also LCPTOLMIR.
