# Each library sees only its own layer and the layers below it: the include
# roots are folders of symbolic links, one per layer, so an include that
# crosses a layer upward does not compile.

# Designated initializers leave fields at their defaults on purpose.
set(VEXMOOR_WARNINGS -Wall -Wextra -Wpedantic -Wfloat-conversion -Wno-missing-field-initializers)
if(VEXMOOR_WERROR)
    list(APPEND VEXMOOR_WARNINGS -Werror)
endif()

# vexmoor_layer_root(<layer> <folder>...): an include root holding links to
# the given source folders.
function(vexmoor_layer_root layer)
    set(root "${CMAKE_BINARY_DIR}/include/${layer}")
    file(MAKE_DIRECTORY "${root}")
    foreach(folder IN LISTS ARGN)
        if(NOT EXISTS "${root}/${folder}")
            file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

# vexmoor_system_libraries(<variable> <library>...): the libraries as link
# items that a program with the property VEXMOOR_LOADS_SYSTEM_LIBRARIES set
# leaves out: it opens them itself when one of their functions is first
# called (the tool, which needs them for a few commands only).
function(vexmoor_system_libraries variable)
    set(items "")
    foreach(library IN LISTS ARGN)
        list(APPEND items "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:VEXMOOR_LOADS_SYSTEM_LIBRARIES>>>:${library}>")
    endforeach()
    set(${variable} ${items} PARENT_SCOPE)
endfunction()

# vexmoor_library(<target> <folder> [LINKS ...] [EXCLUDE <regex>...]): a
# static library of every source below <folder>, less those matching an
# EXCLUDE pattern (backends whose system library is missing).
function(vexmoor_library target folder)
    cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    # Platform backends are chosen per platform: only linux/ is built here.
    list(FILTER sources EXCLUDE REGEX "/macos/")
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    add_library(${target} STATIC ${sources})
    vexmoor_layer_root(${folder} ${folder})
    target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/include/${folder}")
    target_compile_options(${target} PRIVATE ${VEXMOOR_WARNINGS})
    # Scores are compared to the last digit: no fused multiply-add may round
    # differently from the written operations on any target.
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    # Files of one folder share most of their headers: compiled in batches
    # they are parsed once per batch.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()
