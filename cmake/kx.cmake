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

# kx_gtest(name [GUI] SOURCES ... [LIBS ...] [LABELS ...] [PROPERTIES prop value ...]):
# a GoogleTest executable; on the Windows builds it runs under wine64 through
# the cross-compiling emulator, in a lane of its own when it is a GUI test.
# PROPERTIES go to every test it holds.
function(kx_gtest name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  if(WIN32 AND T_GUI)
    list(APPEND T_PROPERTIES ${KX_GUI_TEST})
  elseif(WIN32)
    list(APPEND T_PROPERTIES ${KX_PE_TEST})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  # Test discovery flattens the property list: an empty LABELS value would
  # vanish and a list of labels would spill over, shifting every property
  # after it. So one label goes through, and only when there is one.
  if(T_LABELS)
    list(GET T_LABELS 0 label)
    list(PREPEND T_PROPERTIES LABELS ${label})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
endfunction()
