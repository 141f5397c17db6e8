# The DOS test programs written in assembly: KEYFEED.COM (the key feeder for
# DOSBox) and KEYECHO.COM (its test program), HOSTSTUB.COM (a resident
# stand-in for the host) and CHILD.COM (a driver program that records what it
# was given); sim_run (the screen scenarios on the sim) and the runner
# tests/dosbox/screen_scenarios.py, on the sim alone and in DOSBox. Included
# at the end of the top-level CMakeLists.txt, after the DOSBox tests are
# registered.

find_program(NASM nasm)
set(harness_programs "")
if(NASM)
    foreach(pair IN ITEMS "KEYFEED.COM=tests/dos/keyfeed.asm" "KEYECHO.COM=tests/dos/keyecho.asm"
                          "HOSTSTUB.COM=tests/dos/hoststub.asm" "CHILD.COM=tests/dos/child.asm" "CRITREC.COM=tests/dos/critrec.asm" "CRIT24.COM=tests/dos/crit24.asm"
                          "MEMDUMP.COM=tests/dos/memdump.asm" "BADLOAD.COM=tests/dos/badload.asm"
                          "TSRDRV.COM=tests/dos/tsrdrv.asm" "MCBCHAIN.COM=tests/dos/mcbchain.asm"
                          "XMDRV.COM=tests/dos/xmdrv.asm" "PORTCHK.COM=tests/dos/portchk.asm")
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 com)
        list(GET pair 1 source)
        add_custom_command(
            OUTPUT ${CMAKE_BINARY_DIR}/${com}
            COMMAND ${NASM} -f bin -i ${CMAKE_SOURCE_DIR}/tests/dos/ -o ${CMAKE_BINARY_DIR}/${com} ${CMAKE_SOURCE_DIR}/${source}
            DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/tests/dos/tsr.inc ${CMAKE_SOURCE_DIR}/tests/dos/fast_uart.inc ${CMAKE_SOURCE_DIR}/tests/dos/uart.inc
            VERBATIM)
        list(APPEND harness_programs ${CMAKE_BINARY_DIR}/${com})
    endforeach()
    add_custom_target(harness_programs ALL DEPENDS ${harness_programs})
else()
    message(WARNING "nasm missing: no KEYFEED.COM, HOSTSTUB.COM or CHILD.COM, so the screen and host scenarios cannot run")
endif()

add_executable(sim_run ${CMAKE_SOURCE_DIR}/tests/sim_run/sim_run.cpp)
target_link_libraries(sim_run PRIVATE brindext_sim)
target_compile_options(sim_run PRIVATE ${warnings})

# The screen scenarios' simulated half, against their expect blocks: it
# needs no DOSBox, so a machine without one still checks the sim.
if(Python3_FOUND)
    add_test(NAME sim.screen_scenarios
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dosbox/screen_scenarios.py
                     ${CMAKE_BINARY_DIR} --sim-only)
    set_tests_properties(sim.screen_scenarios PROPERTIES TIMEOUT 300)
endif()

if(DOSBOX AND Python3_FOUND AND NASM)
    set(screen_runner ${CMAKE_SOURCE_DIR}/tests/dosbox/screen_scenarios.py)
    # The glob over tests/dosbox/*_scenarios.py has registered it already.
    if(NOT TEST dosbox.screen_scenarios)
        add_test(NAME dosbox.screen_scenarios
                 COMMAND ${Python3_EXECUTABLE} ${screen_runner} ${CMAKE_BINARY_DIR})
    endif()
    set_tests_properties(dosbox.screen_scenarios PROPERTIES TIMEOUT 300)
endif()
