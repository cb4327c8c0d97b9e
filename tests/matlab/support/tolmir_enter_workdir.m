function [previous, folder] = tolmir_enter_workdir ()
  % Makes a fresh empty folder and changes into it, so that the plug-ins'
  % logfile.tmp and tolmir.opt of one test script are its own.  Returns the
  % folder left and the new one (for tolmir_leave_workdir).
  folder = tempname ();
  mkdir (folder);
  previous = pwd ();
  cd (folder);
end
