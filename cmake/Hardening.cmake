# Every build but Debug is hardened as Debian hardens its packages: position-
# independent, the strong stack protector, glibc's checked string and print
# functions, and every relocation resolved at start-up and then made
# read-only. That includes the build type None, which distributions build
# with (debhelper), their own flags coming on top. _FORTIFY_SOURCE works only
# with the optimiser on: not in Debug, nor in a None build whose flags have no
# -O. Sanitized and fuzzing builds are left alone: their runtimes do these
# checks themselves, and more precisely.
# VIEWER_HARDENED tells the package test whether to expect it.
set(VIEWER_HARDENED 0)
if(NOT VIEWER_SANITIZE AND NOT VIEWER_BUILD_FUZZERS)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  set(hardened $<NOT:$<CONFIG:Debug>>)
  set(fortified $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  if(CMAKE_CXX_FLAGS MATCHES "(^| )-O[1-3sz]?( |$)")
    set(fortified ${hardened})
  endif()
  add_compile_options($<${hardened}:-fstack-protector-strong>)
  add_compile_definitions($<${fortified}:_FORTIFY_SOURCE=2>)
  # Two options, as dpkg-buildflags gives them: blhc reads only that form.
  add_link_options($<${hardened}:LINKER:-z,relro> $<${hardened}:LINKER:-z,now>)
  set(VIEWER_HARDENED ${hardened})
endif()
