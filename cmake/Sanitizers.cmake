# Sanitized builds: every target, the library included, is compiled and
# linked with AddressSanitizer and UndefinedBehaviorSanitizer, and any
# undefined behaviour stops the program. The fuzz build adds libFuzzer's
# coverage instrumentation. The thread build replaces both with
# ThreadSanitizer, which cannot be combined with them. All need clang; the
# plain build needs none.

if(NOT VEXMOOR_SANITIZE AND NOT VEXMOOR_FUZZ AND NOT VEXMOOR_TSAN)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEXMOOR_SANITIZE, VEXMOOR_TSAN and VEXMOOR_FUZZ need clang (CXX=clang++-14)")
endif()

if(VEXMOOR_TSAN)
    if(VEXMOOR_SANITIZE OR VEXMOOR_FUZZ)
        message(FATAL_ERROR "VEXMOOR_TSAN cannot be combined with VEXMOOR_SANITIZE or VEXMOOR_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    return()
endif()

# clang 14 cannot emit the function-type check for coroutines ("Cannot
# represent a difference across sections"), so that one check is off.
set(VEXMOOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=function
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${VEXMOOR_SANITIZER_FLAGS})
add_link_options(${VEXMOOR_SANITIZER_FLAGS})
if(VEXMOOR_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
