# The parts of the build that need more than the program's own packages: the
# tests (with the fuzz replay, which runs as one of them) and the benchmarks.
# `scripts/deps.sh build` installs only what the program needs, and a plain
# `cmake -S . -B build` must still build and install the program there.
#
# Each part's option is AUTO, ON or OFF:
#   AUTO  built when its packages are found; otherwise skipped, with one status line
#   ON    required: configure fails and names the Debian packages that are missing
#   OFF   not built
#
# viewer_decide_part(OPTION WHAT [FOUND_VARIABLE "debian packages"]...)
#   The finds have already run (quietly) in the caller's scope; this reads
#   their FOUND variables, reports, and sets OPTION to ON or OFF in the
#   caller's scope, so that `if(OPTION)` reads the decision from then on.
function(viewer_decide_part option what)
  set(wanted "${${option}}")
  if(wanted STREQUAL "AUTO")
    set(required OFF)
  elseif(wanted)
    set(required ON)
  else()
    message(STATUS "${what}: not built (${option}=${wanted})")
    set(${option} OFF PARENT_SCOPE)
    return()
  endif()

  set(missing)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs found packages)
    if(NOT ${found})
      list(APPEND missing ${packages})
    endif()
  endwhile()

  if(NOT missing)
    set(${option} ON PARENT_SCOPE)
    return()
  endif()
  list(JOIN missing " " missing)
  if(required)
    message(FATAL_ERROR "${option}=ON, but ${what} need Debian packages that are missing: "
      "${missing}. Install them (scripts/deps.sh test does), or configure without ${option}.")
  endif()
  message(STATUS "${what}: skipped, missing Debian packages: ${missing}")
  set(${option} OFF PARENT_SCOPE)
endfunction()

# The finds each part needs, quiet, made once, here: called from the top
# folder, they make imported targets that every folder sees, and a part is
# built only when all of its finds succeeded.
macro(viewer_find_test_packages)
  find_package(GTest QUIET)
  find_package(PNG QUIET)
  find_package(pugixml QUIET)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(XDRIVE QUIET IMPORTED_TARGET x11 xtst)
    pkg_check_modules(XAU QUIET IMPORTED_TARGET xau)
    pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
    pkg_check_modules(XKBCOMMON QUIET IMPORTED_TARGET xkbcommon)
  endif()
  find_program(WAYLAND_SCANNER wayland-scanner)
  if(WAYLAND_SCANNER)
    set(WAYLAND_SCANNER_FOUND TRUE)
  endif()
endmacro()

macro(viewer_find_benchmark_packages)
  find_package(benchmark QUIET)
endmacro()
