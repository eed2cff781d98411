# The date of the package, read when CPack makes it (the generated
# CPackProjectConfig.cmake includes this file), not when the build folder is
# configured: a commit made since then dates the next package made there.
# SOURCE_DATE_EPOCH, when the environment sets it, comes first; then the time
# of the last commit, asked of git; when git cannot tell, the date of the
# changelog's latest entry, as Debian's own tools take it. Run in CPack, and
# in `cmake -P`: nothing here needs a project.

# viewer_last_commit_time(SOURCE OUT WHY_NOT): OUT is the committer time of
# the last commit of the checkout at SOURCE, or empty, and WHY_NOT then says
# why. git refuses a repository owned by another user (a checkout built by
# root or by a build daemon's account, say) unless told it is safe: it is
# told so for this one only.
function(viewer_last_commit_time source out why_not)
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${source}/.git")
    set(${why_not} "not a git checkout" PARENT_SCOPE)
    return()
  endif()
  find_program(git_program git NO_CACHE)
  if(NOT git_program)
    set(${why_not} "git is not installed" PARENT_SCOPE)
    return()
  endif()
  # git names the checkout by its real path.
  file(REAL_PATH "${source}" checkout)
  execute_process(
    COMMAND "${git_program}" -c "safe.directory=${checkout}" log -1 --format=%ct
    WORKING_DIRECTORY "${checkout}"
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE refusal RESULT_VARIABLE status)
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(${out} "${epoch}" PARENT_SCOPE)
    return()
  endif()
  # Its first line says why; the next ones, how to get round it.
  string(REGEX REPLACE "\n.*" "" refusal "${refusal}")
  if(refusal STREQUAL "")
    set(refusal "no commit time in its output, \"${epoch}\"")
  endif()
  set(${why_not} "git refused: ${refusal}" PARENT_SCOPE)
endfunction()

# viewer_changelog_time(SOURCE OUT DATE): OUT is the seconds since 1970 of
# the changelog's latest entry at SOURCE, DATE that entry's date as written.
function(viewer_changelog_time source out date_out)
  file(STRINGS "${source}/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- [^>]*>  " "" date "${trailer}")
  execute_process(COMMAND date -u -d "${date}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No SOURCE_DATE_EPOCH, no date from git, and no date in the "
      "changelog's latest entry (\"${trailer}\"): set SOURCE_DATE_EPOCH")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
  set(${date_out} "${date}" PARENT_SCOPE)
endfunction()

# viewer_package_date(SOURCE OUT): the seconds since 1970 that the package
# made from the sources at SOURCE records, and a line saying where they came
# from. An empty SOURCE_DATE_EPOCH counts as none.
function(viewer_package_date source out)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    message(STATUS "The package's date: SOURCE_DATE_EPOCH, $ENV{SOURCE_DATE_EPOCH}")
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  viewer_last_commit_time("${source}" epoch why_not)
  if(epoch)
    message(STATUS "The package's date: the last commit's, ${epoch}")
    set(${out} "${epoch}" PARENT_SCOPE)
    return()
  endif()
  viewer_changelog_time("${source}" epoch date)
  message(STATUS "The package's date: the changelog's latest entry's, ${date} (${why_not})")
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
