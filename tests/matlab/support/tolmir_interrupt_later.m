function tolmir_interrupt_later (delay, fifo)
  % Starts a process that sends one interrupt signal (SIGINT, as Ctrl-C
  % does) to this Octave delay seconds after logfile.tmp exists in the
  % current folder, and returns at once.  The plug-ins create logfile.tmp
  % at the start of a call, so in a folder without one the signal arrives
  % while the next call runs (when it runs longer than delay), never before
  % it.  With a second argument, the name of a named pipe in the current
  % folder, the process then writes one empty line into it (the call blocks
  % in opening it until then), 0.2 s after the signal.  The process gives
  % up after about 100 s.
  script = [tempname(), ".sh"];
  fid = fopen (script, "w");
  fprintf (fid, "i=0\n");
  fprintf (fid, "while [ $i -lt 10000 ]; do\n");
  fprintf (fid, "  if [ -e '%s' ]; then sleep %g; kill -INT %d; break; fi\n", ...
           fullfile (pwd (), "logfile.tmp"), delay, getpid ());
  fprintf (fid, "  sleep 0.01; i=$((i+1))\n");
  fprintf (fid, "done\n");
  if (nargin > 1)
    fprintf (fid, "sleep 0.2; echo > '%s'\n", fullfile (pwd (), fifo));
  end
  fprintf (fid, "rm -f '%s'\n", script);
  fclose (fid);
  system (sprintf ("sh '%s' > /dev/null 2>&1 &", script));
end
