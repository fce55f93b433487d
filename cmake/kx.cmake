# Small helpers shared by every folder.

# PE tests run in lanes (scripts/wine-env.sh): each lane has a wine prefix, a
# wineserver, an Xvfb display and a network namespace of its own, and CTest
# hands them out as the resource "lanes". A GUI test (windows, focus, input,
# sound, fixed ports) takes every slot of its lane and so has it to itself;
# any other PE test takes one slot. Without wine-env.sh's lanes the spec below
# offers one lane, the environment itself, and the GUI tests take turns.
set(KX_LANE_SLOTS 4)
set(KX_GUI_TEST RESOURCE_GROUPS lanes:${KX_LANE_SLOTS})
set(KX_PE_TEST RESOURCE_GROUPS lanes:1)
if(WIN32 AND KX_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/one-lane.json
    "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"lanes\": [{\"id\": \"0\", \"slots\": ${KX_LANE_SLOTS}}]}]}\n")
  file(WRITE ${CMAKE_BINARY_DIR}/lanes.cmake
    "if(DEFINED ENV{KX_LANES_SPEC})\n"
    "  set(CTEST_RESOURCE_SPEC_FILE \"\$ENV{KX_LANES_SPEC}\")\n"
    "else()\n"
    "  set(CTEST_RESOURCE_SPEC_FILE \"${CMAKE_BINARY_DIR}/one-lane.json\")\n"
    "endif()\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/lanes.cmake)
endif()

# kx_gtest(name [GUI] [SIM] SOURCES ... [LIBS ...] [LABELS ...] [DEPENDS ...] [LOCKS ...]
#          [PROPERTIES prop value ...]):
# a GoogleTest executable; on the Windows builds it runs under wine64 through
# the cross-compiling emulator, in a lane of its own when it is a GUI test.
# PROPERTIES go to every test it holds.
# SIM tests start the recorder simulator through tests/support (which knows
# where the build put it): natively they wait for it to be built; under wine
# it is the native build's (KX_NATIVE_BIN), built before the Windows ones.
# DEPENDS names targets that must be built before the tests run.
# The GUI tests the i686 build makes for its lane (scripts/i686-lane.sh), which
# runs every test that build registers. Under the emulator a few cases of a
# program are what the lane can afford, so an entry `program:filter` makes that
# program with only the cases its GoogleTest filter names registered (e.g.
# `sentova_tests:Sentova.EachReport*`); an entry without a filter registers all
# its cases. The i686 build leaves out the GUI test programs not named here
# rather than build programs nothing runs.
if(NOT DEFINED KX_I686_GUI_CASES)
  # One start-up and main path of every program, and the command mailboxes,
  # whose shared blocks are laid out by the 32-bit build's own rules.
  set(KX_I686_GUI_CASES
    brenvik_host_tests
    brenvik_engine_tests
    korvex_live_tests:korvex_Live.ChannelChosenInTheDialogPlaysLiveOverTcpAndDisconnects
    korvex_tools_tests:korvex_Tools.Mailbox*
    sentova_tests:Sentova.EachReportLandsInItsViewWithItsTexts
    horiq_tests:Horiq.StartSetsEveryRecordersClockAndReportsARefusal
    vidrune_tests:Vidrune.SelectedFilesBecomeAviFilesBesideThem
    dorrak_tests:DorrakTest.OpenedDiskFillsTreePanesAndLists
    brenviker_tests:Brenviker.ThreeFilesPlayInTurnThenTheListStopsAndPlaysAgain
    quillon_control_tests:ControlTest.APlayedFileShowsTheBarsSeeksAndEndsOnce)
endif()

# kx_gui_test_cases(<name> <out>): how this build registers the cases of the
# GUI test program <name>: "ALL", a GoogleTest filter, or "" when it does not
# make the program (on the i686 build, one its lane does not run).
function(kx_gui_test_cases name out)
  set(${out} ALL PARENT_SCOPE)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(${out} "" PARENT_SCOPE)
    foreach(entry IN LISTS KX_I686_GUI_CASES)
      if(entry STREQUAL name)
        set(${out} ALL PARENT_SCOPE)
      elseif(entry MATCHES "^([^:]+):(.+)$" AND CMAKE_MATCH_1 STREQUAL name)
        set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
      endif()
    endforeach()
  endif()
endfunction()

# kx_lane_free(<target>...): programs no test of the i686 lane runs (the main
# job's helper, the benchmarks' programs, demo programs of GUI tests the lane
# leaves out). A PE build's `all` makes them only when a test it makes depends
# on them; the target `lane_free` makes them all. scripts/build.sh makes it on
# win64, after `all`; scripts/test.sh makes it once the win64 tests run, as no
# test waits for it; the i686 build makes them only when asked.
function(kx_lane_free)
  if(WIN32)
    set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL ON)
    if(NOT TARGET lane_free)
      add_custom_target(lane_free)
    endif()
    add_dependencies(lane_free ${ARGN})
  endif()
endfunction()

# kx_cores(<out>): the cores this process may run on (its affinity, as nproc).
function(kx_cores out)
  execute_process(COMMAND nproc OUTPUT_VARIABLE n OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT n MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT n QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

function(kx_gtest name)
  cmake_parse_arguments(T "GUI;SIM" "" "SOURCES;LIBS;LABELS;DEPENDS;PROPERTIES;LOCKS" ${ARGN})
  set(filter)
  if(T_GUI)
    kx_gui_test_cases(${name} cases)
    if(cases STREQUAL "")
      return()
    elseif(NOT cases STREQUAL "ALL")
      set(filter TEST_FILTER ${cases})
    endif()
  endif()
  if(WIN32 AND T_GUI)
    list(APPEND T_PROPERTIES ${KX_GUI_TEST})
    # Under the i686 lane's emulation a GUI case's waits stretch
    # (KX_WAIT_FACTOR, scripts/i686-env.sh), and so does its limit.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      list(APPEND T_PROPERTIES TIMEOUT 600)
    endif()
  elseif(WIN32)
    list(APPEND T_PROPERTIES ${KX_PE_TEST})
  endif()
  add_executable(${name} ${T_SOURCES})
  if(WIN32)
    target_link_libraries(${name} PRIVATE ${T_LIBS} kx_gtest_main GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  endif()
  if(T_SIM)
    target_link_libraries(${name} PRIVATE testsupport)
    if(NOT WIN32)
      list(APPEND T_DEPENDS recsim)
    endif()
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # Test discovery flattens the property list: an empty LABELS value would
  # vanish and a list of labels would spill over, shifting every property
  # after it. So one label goes through, and only when there is one.
  if(T_LABELS)
    list(GET T_LABELS 0 label)
    list(PREPEND T_PROPERTIES LABELS ${label})
    # Sound is played and heard in real time: a test of it holds as many lanes
    # as the machine has cores, so a run with twice as many lanes as cores
    # cannot starve the audio path while it listens. The cores are those this
    # build may run on, as for the lanes' number (scripts/wine-prefix.sh):
    # under taskset the machine's count would have the test hold every slot
    # and run alone.
    if(label STREQUAL "audio")
      kx_cores(cores)
      list(APPEND T_PROPERTIES PROCESSORS ${cores})
    endif()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter}
                       PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
  # The resource locks are a list too, which discovery would flatten into
  # the properties after them: they are set once the cases are known, on the
  # list of them discovery leaves.
  if(T_LOCKS)
    string(JOIN ";" locks ${T_LOCKS})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${locks}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# kx_ordinal_import(<target> DLL <name.dll> DEF <file.def>): an import library
# (an INTERFACE target to link) that binds the DLL's functions by ordinal. The
# .def lists each function NONAME at its ordinal, under the name the importer
# declares. A __stdcall function is written with its 32-bit decoration
# (`Name@12 @3 NONAME`): the i686 build keeps it, x86_64 has no decoration and
# the build drops it.
function(kx_ordinal_import target)
  cmake_parse_arguments(O "" "DLL;DEF" "" ${ARGN})
  if(NOT O_DLL OR NOT O_DEF)
    message(FATAL_ERROR "kx_ordinal_import(${target}): DLL and DEF are both needed")
  endif()
  get_filename_component(def ${O_DEF} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(machine i386:x86-64)
    file(READ ${def} text)
    string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    file(GENERATE OUTPUT ${def} CONTENT "${text}")
  else()
    set(machine i386)
  endif()
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} -m ${machine} -D ${O_DLL} -d ${def} -l ${lib}
    DEPENDS ${def} VERBATIM)
  add_custom_target(${target}_gen DEPENDS ${lib})
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${lib})
  add_dependencies(${target} ${target}_gen)
endfunction()

# kx_pch(): called once, after every folder is added. A unit spends most of
# its time on the same text as every other: on the Windows builds windows.h
# and the standard library, in the test units GoogleTest too. So one target
# builds the tests' precompiled header (with the tests' own options) and, on
# the Windows builds, one more builds the platform's; every C++ target of
# this tree reuses one of them: the test programs the tests' one, the rest on
# Windows the platform's. On the native and sanitize builds only the test
# programs have one, and targets built with the fuzzers' instrumentation read
# the headers' text. A unit whose options do not fit the header the compiler
# made reads the header's text instead: slower, never different.
function(kx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kx_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# kx_compiled_targets(<out>): the targets of this tree that compile units.
function(kx_compiled_targets out)
  kx_collect_targets(${PROJECT_SOURCE_DIR} all)
  set(compiled)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND compiled ${t})
    endif()
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# kx_links_gtest(<target> <out>): whether the target links GoogleTest itself
# (and so has its definitions).
function(kx_links_gtest t out)
  get_target_property(libs ${t} LINK_LIBRARIES)
  if("${libs}" MATCHES "GTest::")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

function(kx_pch)
  set(empty ${CMAKE_BINARY_DIR}/kx_pch_empty.cpp)
  file(WRITE ${empty} "// The precompiled headers' owner.\n")
  set(owners)
  if(WIN32)
    add_library(kx_pch_win STATIC ${empty})
    target_precompile_headers(kx_pch_win PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/windows.h)
    list(APPEND owners kx_pch_win)
  endif()
  if(KX_TESTS)
    add_library(kx_pch_tests STATIC ${empty})
    target_link_libraries(kx_pch_tests PRIVATE GTest::gtest)
    # The tests' header is made with the tests' own optimisation (below).
    target_compile_options(kx_pch_tests PRIVATE ${KX_TEST_OPTIMISATION})
    if(WIN32)
      target_precompile_headers(kx_pch_tests PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/tests.h)
    else()
      target_precompile_headers(kx_pch_tests PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/portable_tests.h)
    endif()
    list(APPEND owners kx_pch_tests)
  endif()
  kx_compiled_targets(targets)
  foreach(t ${targets})
    if(t IN_LIST owners)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    set(cxx OFF)
    foreach(s ${sources})
      if(s MATCHES "\\.(cpp|cc|cxx)$")
        set(cxx ON)
      endif()
    endforeach()
    if(NOT cxx)
      continue()
    endif()
    kx_links_gtest(${t} gtest)
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(KX_TESTS AND gtest AND NOT "${options}" MATCHES "fuzzer")
      target_precompile_headers(${t} REUSE_FROM kx_pch_tests)
    elseif(WIN32)
      target_precompile_headers(${t} REUSE_FROM kx_pch_win)
    endif()
  endforeach()
endfunction()

# kx_test_optimisation(): called once, after every folder is added. The test
# programs are the dearest units to compile (large GoogleTest files) and the
# least to run: what they time is the product, which keeps the build's own
# optimisation. So every target that links GoogleTest compiles at -Og, which
# takes a fifth less time than -O2 over the test units (a third for the
# largest) and keeps the code a debugger can follow. The sanitize build
# compiles its tests as it compiles everything.
# On 32-bit x86 the tests also keep their frame pointers: the stack of a case
# that runs long (tests/support/stallreport.h) is walked by them there.
set(KX_TEST_OPTIMISATION)
if(NOT KX_SANITIZE)
  set(KX_TEST_OPTIMISATION -Og)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND KX_TEST_OPTIMISATION -fno-omit-frame-pointer)
  endif()
endif()
function(kx_test_optimisation)
  if(NOT KX_TESTS OR NOT KX_TEST_OPTIMISATION)
    return()
  endif()
  kx_compiled_targets(targets)
  foreach(t ${targets})
    kx_links_gtest(${t} gtest)
    if(gtest)
      target_compile_options(${t} PRIVATE ${KX_TEST_OPTIMISATION})
    endif()
  endforeach()
endfunction()
