# Small helpers shared by every folder.

# kx_gtest(name [GUI] [SIM] SOURCES ... [LIBS ...] [LABELS ...] [DEPENDS ...]
#          [PROPERTIES prop value ...]):
# a GoogleTest executable; on the Windows builds it runs under wine64 through
# the cross-compiling emulator. PROPERTIES go to every test it holds. GUI tests
# (windows, focus, input, sound) share one display, one wineserver and one
# audio device, so they take the kx_display lock and run one at a time.
# SIM tests start the recorder simulator through tests/support (which knows
# where the build put it): natively they wait for it to be built; under wine
# it is the native build's (KX_NATIVE_BIN), built before the Windows ones.
# DEPENDS names targets that must be built before the tests run.
function(kx_gtest name)
  cmake_parse_arguments(T "GUI;SIM" "" "SOURCES;LIBS;LABELS;DEPENDS;PROPERTIES" ${ARGN})
  if(T_GUI)
    list(APPEND T_PROPERTIES RESOURCE_LOCK kx_display)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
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
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
endfunction()
