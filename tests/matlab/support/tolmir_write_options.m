function tolmir_write_options (varargin)
  % Writes tolmir.opt in the current folder, one option line per argument;
  % with no argument removes it.
  if (nargin == 0)
    if (exist ("tolmir.opt", "file"))
      delete ("tolmir.opt");
    end
    return;
  end
  fid = fopen ("tolmir.opt", "w");
  fprintf (fid, "%s\n", varargin{:});
  fclose (fid);
end
