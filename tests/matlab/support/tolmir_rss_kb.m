function [kb, fds] = tolmir_rss_kb ()
  % The resident memory of this process in kB and its number of open file
  % descriptors (Linux /proc).
  text = fileread ("/proc/self/status");
  kb = str2double (regexp (text, "VmRSS:\\s*(\\d+)", "tokens", "once"){1});
  fds = numel (readdir ("/proc/self/fd")) - 2;
end
