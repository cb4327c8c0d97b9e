function [f, J, domerr] = tolmir_interrupted_function (x, jacflag)
  % The Kojima-Shindo function that, at its call number the global
  % tolmir_interrupt_at gives, sends an interrupt signal (SIGINT, as Ctrl-C
  % does) to this Octave and then waits up to 10 s, so that Octave ends it
  % there.  The globals tolmir_calls_entered and tolmir_calls_finished count
  % the calls begun and the calls that returned.
  global tolmir_interrupt_at tolmir_calls_entered tolmir_calls_finished
  tolmir_calls_entered += 1;
  if (tolmir_calls_entered == tolmir_interrupt_at)
    system (sprintf ("(sleep 0.2; kill -INT %d) > /dev/null 2>&1 &", getpid ()));
    pause (10);
  end
  [f, J, domerr] = tolmir_kojima_shindo (x, jacflag);
  tolmir_calls_finished += 1;
end
