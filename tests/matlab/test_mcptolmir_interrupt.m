% Ctrl-C while mcptolmir's function runs: Octave ends the function, the
% evaluation counts as undefined, and the solve ends with the user-interrupt
% outcome; the call returns its results (status 0, the point reached, F
% and J there) and the script goes on.  Twice, to see that Octave's own
% handling of interrupts still works after the first; the next call
% solves.
[previous, folder] = tolmir_enter_workdir ();
unwind_protect
  global tolmir_interrupt_at tolmir_calls_entered tolmir_calls_finished
  n = 4;
  l = zeros (n, 1);
  u = Inf (n, 1);
  for at = [3, 10]
    tolmir_interrupt_at = at;
    tolmir_calls_entered = 0;
    tolmir_calls_finished = 0;
    [status, seconds, F, J, z] = mcptolmir (n, 16, ones (n, 1), l, u, "tolmir_interrupted_function");
    log = fileread ("logfile.tmp");
    assert (status, 0);
    assert (! isempty (strfind (log, "\n ** EXIT - user interrupt.\n")), log);
    % Exactly the one call was cut short (the function waits 10 s there).
    assert (tolmir_calls_entered >= at);
    assert (tolmir_calls_finished, tolmir_calls_entered - 1);
    % The results are the function's values at the point returned.
    assert (size (z), [n, 1]);
    assert (all (z >= l));
    [f, Jz] = tolmir_kojima_shindo (z, 1);
    assert (F, f, 1e-12);
    assert (issparse (J) && isequal (size (J), [n, n]));
    assert (full (J), full (Jz), 1e-12);
  end
  tolmir_interrupt_at = 0;
  [status, ~, F, ~, z] = mcptolmir (n, 16, ones (n, 1), l, u, "tolmir_interrupted_function");
  assert (status, 1);
  assert (tolmir_minmap_residual (z, F, l, u) < 1e-6);
unwind_protect_cleanup
  tolmir_leave_workdir (previous, folder);
end_unwind_protect
