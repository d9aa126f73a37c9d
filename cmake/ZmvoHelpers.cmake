# Shared CMake helpers: subfolder discovery and test registration.

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, in name order.
function(zmvo_add_subfolders)
    file(GLOB children CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# zmvo_add_gtest(<name> LABEL unit|gl|e2e SOURCES ... [LIBS ...] [TIMEOUT s] [RESOURCE_LOCK name])
# One GoogleTest executable registered as one ctest test with the given label.
# Tests with label gl or e2e need an X display; scripts/test provides one, and they take the x_display lock without
# being asked. LIBS platform_internal gives a test the layer's own headers; tests/ is always on the include path.
function(zmvo_add_gtest name)
    cmake_parse_arguments(T "" "LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        set(T_LABEL unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "ZMVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZMVO_BINARY_DIR=${CMAKE_BINARY_DIR}")
    # Tests on the shared X server take turns: input they inject, pointer places and full-screen windows
    # would otherwise land on one another's windows.
    if(T_LABEL STREQUAL "gl" OR T_LABEL STREQUAL "e2e")
        list(APPEND T_RESOURCE_LOCK x_display)
    endif()
    if(T_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
endfunction()
