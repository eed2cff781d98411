# The same package bytes from any build of the same sources: whoever builds
# it, in whatever folder, at whatever time, under whatever umask or time zone.
#
# - Times: every time the package records (the ar members, the tar entries,
#   the gzip or xz headers) is SOURCE_DATE_EPOCH, which CPack honours. When the
#   environment does not set it, it is the time of the last commit, asked of
#   git when the build is configured; outside a git checkout, the date of the
#   changelog's latest entry, as Debian's own tools take it.
# - Paths: the compiler records the source and build folders in the debug
#   information, and the build ID hashes them; -ffile-prefix-map writes them as
#   "." and "build" instead.
# - Permissions: every directory the install creates is 0755 and every file
#   0644 (the program 0755), whatever the umask. The ar members of the .deb
#   take their modes from the umask of the cpack run, so a step after CPack's
#   rewrites the archive with fixed ones (ar's deterministic mode).

# viewer_source_date_epoch(OUT): the seconds since 1970 of the sources' date.
function(viewer_source_date_epoch out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(${out} ${epoch} PARENT_SCOPE)
      return()
    endif()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- [^>]*>  " "" date "${trailer}")
  execute_process(COMMAND date -u -d "${date}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No SOURCE_DATE_EPOCH, no git history, and no date in the "
      "changelog's latest entry (\"${trailer}\"): set SOURCE_DATE_EPOCH")
  endif()
  message(STATUS "No git history: the package's date is the changelog's, ${date}")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# Paths in what the compiler writes. The build folder is named last, as the
# compiler takes the last mapping that matches: when the build folder lies
# inside the source tree, its own mapping is the one that applies.
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

set(VIEWER_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VIEWER_DIRECTORY_PERMISSIONS})
