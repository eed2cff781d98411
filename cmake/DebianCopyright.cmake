# viewer_debian_copyright(LICENSE OUTPUT)
#   Writes OUTPUT, the package's /usr/share/doc/viewer/copyright, in Debian's
#   machine-readable format, from LICENSE: its "Copyright (c) ..." line gives
#   the Copyright field and the text after it the licence's. Debian calls this
#   licence, the MIT licence in its most common wording, "Expat". Configuring
#   again, which a change to LICENSE does, brings it up to date.
function(viewer_debian_copyright license output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  file(READ ${license} text)
  if(NOT text MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "${license}: no \"Copyright (c) ...\" line followed by the licence's text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" terms)

  # In a field's continuation lines every line starts with a space, and an
  # empty line is written " .".
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  string(CONCAT content
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: viewer\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    " ${terms}\n")
  # Rewritten only when the text changes, so that nothing is reinstalled for nothing.
  file(CONFIGURE OUTPUT ${output} CONTENT "${content}" @ONLY)
endfunction()
