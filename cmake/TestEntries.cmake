# Read by CTest, not by the build: registers one test program's entries from
# the suites it really holds. A program lists its suites the first time CTest
# runs after it was linked; the list is kept beside it until the next link.
# Every special suite prefix the program uses gets an entry of its own
# (<target>.<label>) and the rest run under <target>, so no entry exists
# whose filter selects nothing. An entry that still runs no test (a suite
# renamed since the list was made) fails rather than passing empty.
#
# Set by the including file: entry_target, entry_executable, entry_label,
# entry_suites (Prefix=label pairs), entry_cache, entry_cmake,
# entry_properties (extra test properties for every entry).

set(entry_ran_nothing "Running 0 tests from")

if(NOT EXISTS "${entry_executable}")
    add_test("${entry_target}_NOT_BUILT" "${entry_target}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${entry_cache}" OR "${entry_executable}" IS_NEWER_THAN "${entry_cache}")
    # Listing starts the program's main; leaks at its exit are no finding.
    execute_process(
        COMMAND "${entry_cmake}" -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
                "${entry_executable}" --gtest_list_tests
        OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE listed TIMEOUT 60)
    set(suites "")
    if(listed EQUAL 0)
        string(REPLACE ";" "," listing "${listing}")
        string(REPLACE "\n" ";" lines "${listing}")
        set(suite "")
        foreach(line IN LISTS lines)
            if(line MATCHES "^([^ .][^.]*)\\.")
                set(suite "${CMAKE_MATCH_1}")
            elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
                # Disabled tests are listed but never run.
                if(NOT suite MATCHES "^DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
                    list(APPEND suites "${suite}")
                endif()
            endif()
        endforeach()
        list(REMOVE_DUPLICATES suites)
        if(NOT suites)
            set(suites "-")
        endif()
    else()
        # A program that cannot list runs whole, so its failure shows.
        set(suites "!")
    endif()
    file(WRITE "${entry_cache}" "${suites}")
endif()
file(READ "${entry_cache}" suites)

if(suites STREQUAL "!")
    add_test("${entry_target}" "${entry_executable}")
    set_tests_properties("${entry_target}" PROPERTIES LABELS "${entry_label}" ${entry_properties})
    return()
endif()

set(excluded "")
set(plain FALSE)
foreach(suite IN LISTS suites)
    set(special FALSE)
    foreach(pair IN LISTS entry_suites)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 prefix)
        string(FIND "${suite}" "${prefix}" at)
        if(at EQUAL 0)
            set(special TRUE)
        endif()
    endforeach()
    if(NOT special AND NOT suite STREQUAL "-")
        set(plain TRUE)
    endif()
endforeach()

foreach(pair IN LISTS entry_suites)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 prefix)
    list(GET pair 1 label)
    string(APPEND excluded ":${prefix}*")
    set(used FALSE)
    foreach(suite IN LISTS suites)
        string(FIND "${suite}" "${prefix}" at)
        if(at EQUAL 0)
            set(used TRUE)
        endif()
    endforeach()
    if(used)
        add_test("${entry_target}.${label}" "${entry_executable}" "--gtest_filter=${prefix}*")
        set_tests_properties("${entry_target}.${label}" PROPERTIES LABELS "${entry_label};${label}"
            FAIL_REGULAR_EXPRESSION "${entry_ran_nothing}" ${entry_properties})
    endif()
endforeach()

if(plain)
    string(SUBSTRING "${excluded}" 1 -1 excluded)
    add_test("${entry_target}" "${entry_executable}" "--gtest_filter=-${excluded}")
    set_tests_properties("${entry_target}" PROPERTIES LABELS "${entry_label}"
        FAIL_REGULAR_EXPRESSION "${entry_ran_nothing}" ${entry_properties})
endif()
