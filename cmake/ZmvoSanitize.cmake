# The sanitizer build (ZMVO_SANITIZE): its compile and link flags, and the runtime defaults every executable carries.
#
# The defaults are compiled into each executable rather than set in the environment, so that the asset generator
# run by the build, the tests, the program the end-to-end tests start and a run by hand all see the same options and
# the same leak suppressions.

if(ZMVO_SANITIZE)
    # A sanitizer build checks the layer's own invariants (PLATFORM_ASSERT) and the GL errors too, whatever the
    # build type: NDEBUG is taken out of the optimised types' flags.
    foreach(type RELEASE RELWITHDEBINFO MINSIZEREL)
        foreach(language C CXX)
            string(REPLACE "-DNDEBUG" "" CMAKE_${language}_FLAGS_${type} "${CMAKE_${language}_FLAGS_${type}}")
        endforeach()
    endforeach()
    list(JOIN ZMVO_SANITIZE "," zmvo_sanitizers)
    add_compile_options(-fsanitize=${zmvo_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${zmvo_sanitizers})
    # GCC's flow warnings run over the sanitizers' instrumentation and warn about code the normal build proves
    # sound (std::regex's functions, bounded copies); the normal build keeps them, as errors in CI.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized -Wno-stringop-truncation -Wno-format-truncation)
    endif()
    # The suppressions are read at configure time and embedded as text; editing the list reconfigures.
    set(zmvo_suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitize/lsan.supp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zmvo_suppressions})
    file(READ ${zmvo_suppressions} zmvo_suppression_text)
    set(zmvo_sanitize_generated ${CMAKE_BINARY_DIR}/sanitize)
    file(WRITE ${zmvo_sanitize_generated}/lsan_suppressions.inc.new
         "R\"zmvo_supp(${zmvo_suppression_text})zmvo_supp\"\n")
    # Written only when changed, so that a reconfigure does not relink every executable.
    file(COPY_FILE ${zmvo_sanitize_generated}/lsan_suppressions.inc.new ${zmvo_sanitize_generated}/lsan_suppressions.inc
         ONLY_IF_DIFFERENT)
endif()

# Adds the sanitizer defaults to every executable defined under `dir` (call it once, at the end of the top folder).
function(zmvo_add_sanitizer_defaults dir)
    if(NOT ZMVO_SANITIZE)
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/sanitize/sanitizer_defaults.cpp)
            set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/sanitize/sanitizer_defaults.cpp
                DIRECTORY ${dir} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/sanitize)
        endif()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        zmvo_add_sanitizer_defaults(${child})
    endforeach()
endfunction()

# zmvo_gtk_leak_stacks(<test>...): GTK's accessibility bridge leaks from its start through GLib's and D-Bus's
# allocators, so only full stacks (slow, but these tests allocate little) show the bridge's frames that the leak
# suppressions name. The processes a test starts inherit the option.
function(zmvo_gtk_leak_stacks)
    if("address" IN_LIST ZMVO_SANITIZE)
        set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=fast_unwind_on_malloc=0")
    endif()
endfunction()
