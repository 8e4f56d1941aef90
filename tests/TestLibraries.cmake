# The helper libraries of the tests, in a file of their own so that the
# fuzz programs, built without the tests, can use the engine's test kit too.
# Needs GTest and X11 found and VEXMOOR_TEST_BATCH set.

# Shared helpers of the tests (temporary folders, fixture lookup).
add_library(VexmoorTestSupport STATIC ${CMAKE_CURRENT_LIST_DIR}/support/TestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/support/HostSimulator.cpp)
target_include_directories(VexmoorTestSupport PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_compile_definitions(VexmoorTestSupport PRIVATE
    VEXMOOR_FIXTURES_DIR="${VEXMOOR_FIXTURES_DIR}"
    VEXMOOR_TEST_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures"
    VEXMOOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(VexmoorTestSupport PUBLIC GTest::gtest)
target_compile_options(VexmoorTestSupport PRIVATE ${VEXMOOR_WARNINGS})

# The services tests' own helpers (temporary home and XDG folders, turning
# a run loop until a condition holds, a private X server with a client that
# presses keys, a table standing in for another application's Accessibility
# interface, a control-socket server on a thread of its own, a listener
# that plays a server from a script) and their main, which makes broken
# invariants throw. No program of the product links them.
set(services_support ServicesTestSupport XvfbServer FakeAccessibility CLIServerThread ScriptedServer)
list(TRANSFORM services_support PREPEND "${CMAKE_CURRENT_LIST_DIR}/support/")
list(TRANSFORM services_support APPEND ".cpp")
add_library(VexmoorServicesTestSupport STATIC ${services_support})
if(NOT X11_Xtst_FOUND)
    message(FATAL_ERROR "libXtst is missing: run scripts/bootstrap")
endif()
target_link_libraries(VexmoorServicesTestSupport PUBLIC PaletteServices VexmoorTestSupport GTest::gtest
    X11::X11 X11::Xtst)
target_compile_options(VexmoorServicesTestSupport PRIVATE ${VEXMOOR_WARNINGS})
# The engine's test kit: a fake of every service the engine is built from,
# on virtual time (kit/EngineTestKit.hpp). Linked by the services tests.
file(GLOB kit_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/kit/*.cpp")
add_library(PaletteServicesTesting STATIC ${kit_sources})
target_link_libraries(PaletteServicesTesting PUBLIC VexmoorServicesTestSupport PaletteServices GTest::gtest)
target_compile_options(PaletteServicesTesting PRIVATE ${VEXMOOR_WARNINGS})
set_target_properties(PaletteServicesTesting PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEXMOOR_TEST_BATCH})
target_compile_options(PaletteServicesTesting PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
add_library(VexmoorServicesTestMain STATIC ${CMAKE_CURRENT_LIST_DIR}/support/ServicesTestMain.cpp)
target_link_libraries(VexmoorServicesTestMain PUBLIC PaletteServices GTest::gtest)
target_compile_options(VexmoorServicesTestMain PRIVATE ${VEXMOOR_WARNINGS})
