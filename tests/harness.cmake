# The DOS test programs written in assembly (tests/dos/*.asm): among them
# KEYFEED.COM (the key feeder) and KEYECHO.COM (its test program),
# HOSTSTUB.COM (a resident stand-in for the host), CHILD.COM (a driver
# program that records what it was given) and the runners' own tools;
# sim_run (the screen scenarios on the sim) and
# tests/world_scenarios/screen_scenarios.py on the sim alone. Included at
# the end of the top-level CMakeLists.txt, after the DOS worlds' tests are
# registered.

set(harness_programs "")
if(NASM)
    # Every tests/dos/NAME.asm is NAME.COM in the build (NAME.exe.asm: NAME.EXE).
    file(GLOB harness_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/*.asm)
    file(GLOB harness_includes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/*.inc)
    foreach(source IN LISTS harness_sources)
        get_filename_component(name ${source} NAME_WE)
        get_filename_component(extension ${source} EXT)
        string(TOUPPER ${name} com)
        if(extension STREQUAL ".exe.asm")
            string(APPEND com .EXE)
        else()
            string(APPEND com .COM)
        endif()
        add_custom_command(
            OUTPUT ${CMAKE_BINARY_DIR}/${com}
            COMMAND ${NASM} -Werror -f bin -i ${CMAKE_SOURCE_DIR}/tests/dos/ -o ${CMAKE_BINARY_DIR}/${com} ${source}
            DEPENDS ${source} ${harness_includes}
            VERBATIM)
        list(APPEND harness_programs ${CMAKE_BINARY_DIR}/${com})
    endforeach()
    add_custom_target(harness_programs ALL DEPENDS ${harness_programs})
endif()

add_executable(sim_run ${CMAKE_SOURCE_DIR}/tests/sim_run/sim_run.cpp)
target_link_libraries(sim_run PRIVATE brindext_sim)
target_compile_options(sim_run PRIVATE ${warnings})

# The screen scenarios' simulated half, against their expect blocks: it
# needs no DOSBox, so a machine without one still checks the sim.
if(Python3_FOUND)
    add_test(NAME sim.screen_scenarios
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/world_scenarios/screen_scenarios.py
                     ${CMAKE_BINARY_DIR} --sim-only)
    set_tests_properties(sim.screen_scenarios PROPERTIES TIMEOUT 300)
endif()
