function tolmir_leave_workdir (previous, folder)
  % Returns to the folder left by tolmir_enter_workdir and removes the one
  % the test worked in.
  cd (previous);
  confirm_recursive_rmdir (false, "local");
  rmdir (folder, "s");
end
