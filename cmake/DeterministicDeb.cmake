# Run by CPack after it has written the packages (CPACK_POST_BUILD_SCRIPTS).
# CPack gives the ar members of a .deb the modes their files had, which follow
# the umask of the cpack run. ar's deterministic mode writes the same members,
# in the same order, with mode 0644, owner 0 and time 0.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(name "${package}" NAME)
  set(folder "${CPACK_TOPLEVEL_DIRECTORY}/ar-members-of-${name}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${VIEWER_AR}" t "${package}"
    OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" members "${members}")
  execute_process(COMMAND "${VIEWER_AR}" x "${package}"
    WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  execute_process(COMMAND "${VIEWER_AR}" rcD "${package}" ${members}
    WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${folder}")
endforeach()
