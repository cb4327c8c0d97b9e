% LCPTOLMIR  Solve a linear complementarity problem with Tolmir.
%
%   [status, seconds] = lcptolmir (n, nnz, z0, l, u, M, q)
%   [status, seconds, F, basis, z] = lcptolmir (n, nnz, z0, l, u, M, q)
%   [...] = lcptolmir (n, nnz, z0, l, u, M, q, start)
%
% Finds z with l <= z <= u such that each F_i = (M z + q)_i is zero where
% z_i lies strictly between its bounds, non-negative where z_i = l_i and
% non-positive where z_i = u_i.
%
% Arguments:
%   n      number of variables (an integer from 0 to 2147483647)
%   nnz    estimate of the number of elements of M (an M with more elements
%          is taken as it is)
%   z0     start point, n elements
%   l, u   lower and upper bounds, n elements each (-Inf and Inf allowed)
%   M      real sparse n by n matrix
%   q      n elements
%   start  (optional) the n coefficients of the artificial column of
%          Lemke's first start; with it the options presolve no,
%          crash_method none, crash_perturb no and lemke_start first are set
%          (tolmir.opt, read after them, can change them)
% No argument is written.
%
% Results (at least two asked, at most five):
%   status   1 when the problem was solved, 0 for every other outcome
%   seconds  time of the call
%   F        M z + q at z (n by 1)
%   basis    per variable (n by 1): -1 where z_i is at its lower bound,
%            +1 where it is at its upper bound, 0 otherwise
%   z        the solution; when status is 0, the point the solver ended at
%
% Status values, and the EXIT line of logfile.tmp that says which outcome:
%   1  " ** EXIT - solution found."  (n = 0: "... solution found
%      (degenerate model).")
%   0  " ** EXIT - iteration limit."  (major_iteration_limit or
%                                      cumulative_iteration_limit reached)
%      " ** EXIT - time limit."       (time_limit, default 3600 s, reached)
%      " ** EXIT - user interrupt."   (Ctrl-C, see below)
%      " *** EXIT - infeasible."      (crossing bounds, or the presolve
%                                      found that no solution exists)
%      " ** EXIT - other error."      (no progress was made, or the presolve
%                                      failed)
%      " ** EXIT - model too large."  (min(n^2, nnz) exceeds 2147483647;
%                                      nothing is solved)
% Bad arguments and errors of the solver library (for instance an
% allocation it cannot get) are Octave errors: nothing is returned, and the
% next call starts afresh.
%
% Options come from the file "tolmir.opt" in the current folder when it is
% there (one option per line, "name value"; the line "output_options yes"
% lists the values used in the log), otherwise every option has its
% default.  Each call
% writes its log to the file "logfile.tmp" in the current folder (replaced
% by the next call): read it to see why a solve failed (the iteration
% logs, the final statistics and the EXIT line).
%
% Ctrl-C during a solve ends it with the user-interrupt outcome: status 0
% and the results at the point reached, and the script goes on.  Pressing
% it interrupt_limit times (default 5) before the solver notices ends the
% call with the error "User termination.".
%
% Example:
%   M = sparse ([2 1; 1 2]);  q = [-1; -1];
%   [status, seconds, F, basis, z] = lcptolmir (2, nnz (M), [0; 0], ...
%                                               [0; 0], [Inf; Inf], M, q)
%   % status = 1, z = [1/3; 1/3]
%
% See also MCPTOLMIR.
