function message = tolmir_expect_error (fcn, nout, args, pattern)
  % Calls fcn(args{:}) asking for nout results and fails unless the call
  % raises an error whose message matches the regular expression pattern.
  % Returns the message.
  out = cell (1, nout);
  try
    if (nout == 0)
      fcn (args{:});
    else
      [out{:}] = fcn (args{:});
    end
  catch err
    message = err.message;
    if (isempty (regexp (message, pattern, "once")))
      error ("tolmir_expect_error: message \"%s\" does not match \"%s\"", message, pattern);
    end
    return;
  end
  error ("tolmir_expect_error: no error raised (expected \"%s\")", pattern);
end
