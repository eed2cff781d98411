# The sanitized runs' report folder, where ASan and LSan write one file per
# process that reports anything.
#   cmake -DREPORTS=DIR -DACTION=clear -P SanitizerReports.cmake   empties it
#   cmake -DREPORTS=DIR -DACTION=check -P SanitizerReports.cmake   fails, printing
#                                                                  them, if it holds any report
if(ACTION STREQUAL "clear")
  file(REMOVE_RECURSE ${REPORTS})
  file(MAKE_DIRECTORY ${REPORTS})
elseif(ACTION STREQUAL "check")
  file(GLOB reports ${REPORTS}/report.*)
  if(NOT reports)
    message(STATUS "no sanitizer report in ${REPORTS}")
    return()
  endif()
  foreach(report IN LISTS reports)
    file(READ ${report} text)
    message("-- ${report}\n${text}")
  endforeach()
  list(LENGTH reports count)
  message(FATAL_ERROR "${count} sanitizer report(s) in ${REPORTS}")
else()
  message(FATAL_ERROR "ACTION must be clear or check")
endif()
