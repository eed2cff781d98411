# How a test program becomes CTest tests. One function per kind of test; each
# owns its kind's labels, environment, timeout and fixtures, so that a plain
# `ctest --test-dir BUILD` (or `ctest -L KIND`) runs every test exactly as the
# test script does, from any working directory and with or without a display.
# Each function fails the configure on an argument it does not know.
#
#   viewer_unit_test(NAME SOURCES src... [LIBRARIES lib...])         label unit
#       GoogleTest program that needs no GL: it opens no window. Each case is
#       a CTest test of its own.
#   viewer_gl_test(NAME SOURCES src... [LIBRARIES lib...] [TIMEOUT s]
#                  [EACH_CASE_ALONE] [PROPERTIES NAME VALUE...])     label gl
#       GoogleTest program with one real Mesa context for the process (tests/
#       support/GlTestMain.cpp), on DISPLAY or, without one, on the X server
#       that the gl_display fixture starts for them all. The program is one
#       CTest test, its cases run in one process, and its output keeps
#       GoogleTest's line for each case; EACH_CASE_ALONE makes each case a
#       CTest test of its own, in a fresh process. TIMEOUT: of the CTest
#       test, 60 s unless given. PROPERTIES: further test properties.
#   viewer_e2e_test(NAME SOURCES src... [LIBRARIES lib...] [LABEL l] [TIMEOUT s]
#                   [HEAVY] [PROPERTIES NAME VALUE...])
#       GoogleTest program that runs build/viewer under private X servers
#       (label e2e unless LABEL says otherwise), each case a CTest test.
#       HEAVY: keeps processors busy for long; never run beside another HEAVY
#       one, and started first. PROPERTIES: further test properties of its
#       cases.
#   viewer_install_test(NAME SOURCES src... LABEL l TIMEOUT s [COST c]
#                       [LIBRARIES lib...])                            label l
#       GoogleTest program that installs or packages this build into scratch
#       folders with CMake's own tools (cmake --install, cpack) and runs what
#       came out under private X servers, as the end-to-end tests do. It is
#       one CTest test, not one per case: its cases share what it made once.
#       It gets VIEWER_VERSION (the project's) and VIEWER_HARDENED (1 when
#       this build is hardened: optimised, neither sanitized nor fuzzing).
#   viewer_bench_smoke_test(NAME [COST c] COMMAND program args...)   label bench
#       A benchmark run briefly from the repository root, on a display (the
#       GL tests' shared one without DISPLAY); it fails only when the
#       benchmark does. COST: its seconds, roughly, so that it starts early.
#   viewer_fuzz_replay_test(NAME TARGET t INPUTS file...)             label fuzz
#       The fuzz target run once on each input file, on a display, as above.
#
# Every test also carries its folder's name as a label (events, render, app…).
# Test programs find the committed files they read, and the programs they run,
# through tests/harness/BuildPaths.h; each runs in its own build folder.
#
# Every test's timeout is multiplied by VIEWER_TEST_TIMEOUT_SCALE (4 in a
# sanitized build, 1 otherwise), and every test gets that scale in its
# environment under the same name: the harness multiplies its own deadlines by
# it (tests/harness/Deadlines.h), so that they grow as CTest's do.
#
# Sanitized builds (VIEWER_SANITIZE): every test also gets the sanitizer
# options, the preloaded keep_libraries_loaded library and the report folder in
# its environment, and the sanitizer_reports fixture, whose last step fails if
# any process of any test left a report (tests/sanitizers/SanitizerReports.cmake).

include(GoogleTest)

if(VIEWER_SANITIZE)
  set(VIEWER_TEST_TIMEOUT_SCALE 4 CACHE STRING "Test timeouts are multiplied by this")
else()
  set(VIEWER_TEST_TIMEOUT_SCALE 1 CACHE STRING "Test timeouts are multiplied by this")
endif()

set(VIEWER_SANITIZER_REPORTS ${PROJECT_BINARY_DIR}/sanitizer-reports)

# The environment every test runs in, as a list of NAME=value entries.
function(viewer_test_environment out)
  # Mesa keeps its shader cache in the account's home, the one the password
  # database names when HOME is not set, as it is not for the programs the
  # tests start: here it stays in the build folder. So does every other
  # cache under XDG_CACHE_HOME: fontconfig writes one there for each font
  # folder newer than the system's cache (gnuplot's plots, on Debian 13,
  # whose fonts-urw-base35 changes its folder after that cache is made).
  set(always "VIEWER_TEST_TIMEOUT_SCALE=${VIEWER_TEST_TIMEOUT_SCALE}"
    "MESA_SHADER_CACHE_DIR=${PROJECT_BINARY_DIR}/mesa-shader-cache"
    "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/xdg-cache")
  # The builds a test makes compile through this build's compiler cache:
  # CMake reads a new build's launchers from these.
  foreach(language C CXX)
    if(CMAKE_${language}_COMPILER_LAUNCHER)
      list(APPEND always "CMAKE_${language}_COMPILER_LAUNCHER=${CMAKE_${language}_COMPILER_LAUNCHER}")
    endif()
  endforeach()
  if(NOT VIEWER_SANITIZE)
    set(${out} ${always} PARENT_SCOPE)
    return()
  endif()
  set(sanitizers ${PROJECT_SOURCE_DIR}/tests/sanitizers)
  # ASan and LSan write every report to the report folder, one file per
  # process, and any file there fails the run: a report cannot go unseen in a
  # viewer that a test kills at its end, nor in one whose non-zero status a
  # test expects anyway. Their exit status 86 marks a sanitizer's exit apart
  # from a program's own. UBSan, a separate runtime under GCC, ignores log_path
  # and reports on standard error; every check is fatal
  # (-fno-sanitize-recover=all) and abort_on_error ends the process by SIGABRT,
  # which fails even a test expecting an error status. ASan turns core dumps
  # off for the whole process, so aborted programs leave no core files.
  #
  # intercept_tls_get_addr=0: GCC 12's runtime wraps __tls_get_addr to record
  # each thread's dynamic TLS blocks, which LeakSanitizer then scans. For a
  # block that starts 16 bytes past a page boundary it guesses the layout of
  # glibc 2.19 and reads the block's size and start from a header in the 16
  # bytes before it. glibc 2.25 and later allocate these blocks with malloc, so
  # under ASan those bytes are ASan's own chunk header: the range recorded is
  # garbage (libLLVM's 24-byte block, taken by llvmpipe's threads, came out as
  # 0xf5aa-0x18000106ac), and LeakSanitizer's tracer faults scanning it at exit
  # ("Tracer caught signal 11"), which also hides any real leak. Where blocks
  # land depends on the heap's layout, which the number of llvmpipe's
  # rasterizer threads (one per CPU) changes: it struck on 1 to 4 CPUs. Without
  # the guess the blocks are ordinary heap chunks, still reachable for
  # LeakSanitizer, and a leak in our code is reported on any number of CPUs.
  #
  # external_symbolizer_path: the llvm-symbolizer found at configure time
  # (CMakeLists.txt), whatever PATH a test hands its programs.
  #
  # verify_asan_link_order=0: the preloaded library comes before libasan; it
  # defines dlclose alone, so it shadows none of ASan's interceptors.
  # Suppressions are LSan's only: ASan's parser rejects "leak:" entries.
  set(common "halt_on_error=1:print_stacktrace=1:external_symbolizer_path=${VIEWER_LLVM_SYMBOLIZER}")
  set(reported "${common}:exitcode=86:log_path=${VIEWER_SANITIZER_REPORTS}/report")
  set(${out}
    ${always}
    "ASAN_OPTIONS=${reported}:detect_leaks=1:strict_string_checks=1:verify_asan_link_order=0:intercept_tls_get_addr=0"
    "LSAN_OPTIONS=${reported}:suppressions=${sanitizers}/suppressions.txt:print_suppressions=0:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=${common}:abort_on_error=1"
    "LD_PRELOAD=$<TARGET_FILE:keep_libraries_loaded>"
    PARENT_SCOPE)
endfunction()

# The X server the GL test programs share: started by the gl_display fixture's
# setup (tests/support/shared_display.cpp), which writes its display into this file.
set(VIEWER_SHARED_DISPLAY_FILE ${PROJECT_BINARY_DIR}/shared-display.txt)

# Fails the configure when the calling helper was given an argument it does
# not know (arg_UNPARSED_ARGUMENTS), or a keyword without its value: a typo such
# as TIMEOUTS 120 would otherwise pass for a source file or a library.
# An empty PROPERTIES is no mistake: the helpers pass on what they were given.
macro(viewer_reject_unknown_arguments helper name)
  if(arg_UNPARSED_ARGUMENTS)
    list(JOIN arg_UNPARSED_ARGUMENTS " " unknown)
    message(FATAL_ERROR "${helper}(${name}): unknown arguments: ${unknown}")
  endif()
  list(REMOVE_ITEM arg_KEYWORDS_MISSING_VALUES PROPERTIES)
  if(arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${helper}(${name}): no value for ${arg_KEYWORDS_MISSING_VALUES}")
  endif()
endmacro()

# Labels, timeout, environment and fixtures of the tests NAMES (known now) or of
# the cases a GoogleTest program lists at test time (CASES_OF target).
# SHARED_DISPLAY: they draw on the gl_display fixture's X server when there is
# no DISPLAY. PROPERTIES: further NAME VALUE pairs.
function(viewer_set_test_properties)
  cmake_parse_arguments(PARSE_ARGV 0 arg "SHARED_DISPLAY" "CASES_OF;TIMEOUT"
    "NAMES;LABELS;PROPERTIES")
  viewer_reject_unknown_arguments(viewer_set_test_properties "${arg_NAMES}${arg_CASES_OF}")
  math(EXPR timeout "${arg_TIMEOUT} * ${VIEWER_TEST_TIMEOUT_SCALE}")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(names LABELS TIMEOUT)
  set(value_LABELS ${arg_LABELS} ${folder})
  list(REMOVE_DUPLICATES value_LABELS)
  set(value_TIMEOUT ${timeout})
  viewer_test_environment(environment)
  list(APPEND names ENVIRONMENT FIXTURES_REQUIRED)
  set(value_ENVIRONMENT ${environment})
  set(value_FIXTURES_REQUIRED)
  if(VIEWER_SANITIZE)
    list(APPEND value_FIXTURES_REQUIRED sanitizer_reports)
  endif()
  if(arg_SHARED_DISPLAY)
    list(APPEND value_ENVIRONMENT VIEWER_SHARED_DISPLAY=${VIEWER_SHARED_DISPLAY_FILE})
    list(APPEND value_FIXTURES_REQUIRED gl_display)
  endif()
  while(arg_PROPERTIES)
    list(POP_FRONT arg_PROPERTIES property value)
    list(APPEND names ${property})
    set(value_${property} ${value})
  endwhile()

  if(arg_NAMES)
    foreach(property IN LISTS names)
      set_tests_properties(${arg_NAMES} PROPERTIES ${property} "${value_${property}}")
    endforeach()
    return()
  endif()
  # The cases are known only once ctest has listed the program, so their
  # properties are set by a script that ctest reads after that listing.
  # (gtest_discover_tests' own PROPERTIES cannot carry a list such as
  # ENVIRONMENT: it splits it into separate arguments.)
  set(script "")
  foreach(property IN LISTS names)
    string(APPEND script "set_tests_properties(\${${arg_CASES_OF}_cases} PROPERTIES "
      "${property} [==[${value_${property}}]==])\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${arg_CASES_OF}_properties.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# GoogleTest and the standard headers most test units include: each folder of
# test code precompiles them once (tests/harness, tests/CMakeLists.txt).
set(VIEWER_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h> <algorithm> <chrono> <filesystem> <memory> <optional> <sstream> <string>
  <vector>)

# The compile options of the tests' and the harness's own code, set on the
# calling folder. Where the program is optimised, -Og takes a fraction of -O2's
# code generation over GoogleTest's macros and keeps the stacks that -g,
# valgrind and the sanitizers report. In a sanitized build the tests' own units
# take -O0, cheaper still to compile, while the harness (HARNESS) keeps -Og: it
# reads every pixel of the pictures it takes, and at -O0 under ASan the
# end-to-end tests took twice as long. The program's units, the tools and the
# benchmarks keep their flags.
function(viewer_use_test_code_flags)
  cmake_parse_arguments(PARSE_ARGV 0 arg "HARNESS" "" "")
  set(level -Og)
  if(VIEWER_SANITIZE AND NOT arg_HARNESS)
    set(level -O0)
  endif()
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${level}> -Winvalid-pch)
  # clang stamps a precompiled header with its build time, and ccache then takes
  # no unit that uses it: without the stamp they are cached as GCC's are.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# A GoogleTest program, made of SOURCES and linked with LIBRARIES. Every source
# must be a file and every library a target: a misspelt keyword after SOURCES or
# LIBRARIES would otherwise be taken for one.
function(viewer_add_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "${name}: no SOURCES")
  endif()
  foreach(source IN LISTS arg_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${name}: SOURCES names ${source}, which is no file here "
        "(a misspelt keyword?)")
    endif()
  endforeach()
  foreach(library IN LISTS arg_LIBRARIES)
    if(NOT TARGET ${library})
      message(FATAL_ERROR "${name}: LIBRARIES names ${library}, which is no target defined "
        "above (a misspelt keyword?)")
    endif()
  endforeach()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_precompile_headers(${name} REUSE_FROM viewer_test_pch_owner)
endfunction()

# Makes each case of the GoogleTest program NAME a CTest test of its own, with
# the properties viewer_set_test_properties gives (the remaining arguments).
function(viewer_test_each_case name)
  # Listing the cases starts no display and no context; a sanitized program
  # may still take a while to load its libraries on a busy machine.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_cases)
  viewer_set_test_properties(CASES_OF ${name} ${ARGN})
endfunction()

function(viewer_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  viewer_reject_unknown_arguments(viewer_unit_test ${name})
  viewer_add_test_program(${name} SOURCES ${arg_SOURCES}
    LIBRARIES viewer_test_support GTest::gtest_main ${arg_LIBRARIES})
  viewer_test_each_case(${name} LABELS unit TIMEOUT 60)
endfunction()

function(viewer_gl_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EACH_CASE_ALONE" "TIMEOUT" "SOURCES;LIBRARIES;PROPERTIES")
  viewer_reject_unknown_arguments(viewer_gl_test ${name})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  viewer_add_test_program(${name} SOURCES ${arg_SOURCES}
    LIBRARIES viewer_gl_test_main viewer_test_support ${arg_LIBRARIES})
  set(properties LABELS gl TIMEOUT ${arg_TIMEOUT} SHARED_DISPLAY PROPERTIES ${arg_PROPERTIES})
  if(arg_EACH_CASE_ALONE)
    viewer_test_each_case(${name} ${properties})
    return()
  endif()
  # Starting a process costs far more than most GL cases do (in a sanitized
  # build, some 0.7 s against 0.01 s), so the cases share one.
  add_test(NAME ${name} COMMAND ${name})
  viewer_set_test_properties(NAMES ${name} ${properties})
endfunction()

function(viewer_e2e_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HEAVY" "LABEL;TIMEOUT" "SOURCES;LIBRARIES;PROPERTIES")
  viewer_reject_unknown_arguments(viewer_e2e_test ${name})
  if(NOT arg_LABEL)
    set(arg_LABEL e2e)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 90)
  endif()
  set(properties ${arg_PROPERTIES})
  if(arg_HEAVY)
    list(APPEND properties RESOURCE_LOCK viewer_e2e_heavy COST 1000)
  endif()
  viewer_add_test_program(${name} SOURCES ${arg_SOURCES}
    LIBRARIES viewer_e2e_harness GTest::gtest_main ${arg_LIBRARIES})
  target_compile_definitions(${name} PRIVATE VIEWER_SANITIZED=$<BOOL:${VIEWER_SANITIZE}>)
  # The tests run the program itself: building them builds it.
  add_dependencies(${name} viewer)
  viewer_test_each_case(${name} LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} PROPERTIES ${properties})
endfunction()

function(viewer_install_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;COST" "SOURCES;LIBRARIES")
  viewer_reject_unknown_arguments(viewer_install_test ${name})
  viewer_add_test_program(${name} SOURCES ${arg_SOURCES}
    LIBRARIES viewer_e2e_harness GTest::gtest_main ${arg_LIBRARIES})
  target_compile_definitions(${name} PRIVATE
    VIEWER_VERSION="${PROJECT_VERSION}"
    VIEWER_HARDENED=${VIEWER_HARDENED})
  # What it installs must be built first; cpack itself builds the rest.
  add_dependencies(${name} viewer)
  add_test(NAME ${name} COMMAND ${name})
  set(cost)
  if(arg_COST)
    set(cost PROPERTIES COST ${arg_COST})
  endif()
  viewer_set_test_properties(NAMES ${name} LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${cost})
endfunction()

function(viewer_bench_smoke_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COST" "COMMAND")
  viewer_reject_unknown_arguments(viewer_bench_smoke_test ${name})
  add_test(NAME ${name} COMMAND run_on_display ${arg_COMMAND}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set(cost)
  if(arg_COST)
    set(cost PROPERTIES COST ${arg_COST})
  endif()
  viewer_set_test_properties(NAMES ${name} LABELS bench TIMEOUT 300 SHARED_DISPLAY ${cost})
endfunction()

function(viewer_fuzz_replay_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TARGET" "INPUTS")
  viewer_reject_unknown_arguments(viewer_fuzz_replay_test ${name})
  add_test(NAME ${name} COMMAND run_on_display $<TARGET_FILE:${arg_TARGET}> ${arg_INPUTS})
  viewer_set_test_properties(NAMES ${name} LABELS fuzz TIMEOUT 300 SHARED_DISPLAY)
endfunction()

# Gives tests/harness/BuildPaths.cpp this build's paths, as compile definitions
# of that one unit (no other unit's compile command names an absolute path, so
# a compiler cache serves a second clone at another path), and writes the list
# of the program's own source files, relative to the source tree. Called once
# every target is known, so that programs of optional parts are found when
# built.
function(viewer_define_build_paths)
  set(sources_list ${PROJECT_BINARY_DIR}/viewer-sources.txt)
  set(sources)
  foreach(target viewer_objects viewer)
    get_target_property(target_sources ${target} SOURCES)
    foreach(source IN LISTS target_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND sources ${path})
    endforeach()
  endforeach()
  list(JOIN sources "\n" sources_text)
  file(CONFIGURE OUTPUT ${sources_list} CONTENT "${sources_text}\n")

  set(bare_viewer "")
  if(TARGET bare_viewer)
    set(bare_viewer "$<TARGET_FILE:bare_viewer>")
  endif()
  set(paths
    "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "BUILD_DIR=${PROJECT_BINARY_DIR}"
    "PROGRAM=$<TARGET_FILE:viewer>"
    "TYPIST=$<TARGET_FILE:typist>"
    "BACKGROUND_JOB=$<TARGET_FILE:background_job>"
    "MAKE_GREEK_SCULPTURE=$<TARGET_FILE:make_greek_sculpture>"
    "MAKE_ICONS=$<TARGET_FILE:make_icons>"
    "BARE_VIEWER=${bare_viewer}"
    "CMAKE=${CMAKE_COMMAND}"
    "CPACK=${CMAKE_CPACK_COMMAND}"
    "CTEST=${CMAKE_CTEST_COMMAND}"
    "SOURCES_LIST=${sources_list}")
  # Raw string literals, so that any path reads as it is.
  list(TRANSFORM paths REPLACE "^([A-Z_]+)=(.*)$" "VIEWER_\\1=R\"path(\\2)path\"")
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/tests/harness/BuildPaths.cpp
    TARGET_DIRECTORY viewer_build_paths APPEND PROPERTY COMPILE_DEFINITIONS ${paths})
endfunction()
