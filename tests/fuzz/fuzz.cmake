# Fuzz targets, one per input that comes from outside the program
# (tests/fuzz/*_fuzz.cpp). Each is built twice:
#   NAME_replay    g++, with the host tests' sanitizers: replays the seeds and
#                  every input that ever found a fault (CTest fuzz_replay.NAME)
#   fuzz/NAME      clang's libFuzzer, in its own build dir (build/fuzz): CTest
#                  set_up.fuzz runs it once over the same inputs (-runs=0);
#                  random fuzzing is CTest fuzz.NAME, BRINDEXT_FUZZ_SECONDS
#                  (60) each, outside the default run (ctest -C fuzzing -L fuzzing),
#                  and scripts/fuzz.sh for as long as one likes
# Included at the end of the top-level CMakeLists.txt.

set(fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz)
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${fuzz_dir}/*_fuzz.cpp)
# The fuzzed PC and the replaying main, built once for every target.
add_library(fuzz_replay_support STATIC ${fuzz_dir}/fuzz_pc.cpp ${fuzz_dir}/replay_main.cpp)
target_link_libraries(fuzz_replay_support PUBLIC brindext_sim)
target_compile_options(fuzz_replay_support PRIVATE ${warnings})
foreach(source IN LISTS fuzz_sources)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name}_replay ${source})
    target_link_libraries(${name}_replay PRIVATE fuzz_replay_support)
    target_compile_options(${name}_replay PRIVATE ${warnings})
    add_test(NAME fuzz_replay.${name}
             COMMAND ${name}_replay ${fuzz_dir}/corpus/${name} ${fuzz_dir}/regressions/${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz_replay)
endforeach()

find_program(FUZZ_CXX NAMES clang++-14 clang++)
if(FUZZ_CXX)
    include(ExternalProject)
    ExternalProject_Add(fuzz_targets
        SOURCE_DIR ${fuzz_dir}
        BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
        CMAKE_ARGS -DCMAKE_CXX_COMPILER=${FUZZ_CXX} -DBRINDEXT_TOP=${CMAKE_SOURCE_DIR}
                   -DBRINDEXT_VERSION=${PROJECT_VERSION}
        CMAKE_CACHE_ARGS "-DBRINDEXT_SOURCES:STRING=${program_sources};${sim_sources}"
                         "-DBRINDEXT_WARNINGS:STRING=${program_warnings}"
        BUILD_ALWAYS ON
        INSTALL_COMMAND "")
    # Random, so never in the default run: only under ctest -C fuzzing.
    set(BRINDEXT_FUZZ_SECONDS 60 CACHE STRING "seconds each fuzz.NAME test fuzzes")
    foreach(source IN LISTS fuzz_sources)
        get_filename_component(name ${source} NAME_WE)
        add_test(NAME fuzz.${name} CONFIGURATIONS fuzzing
                 COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh ${BRINDEXT_FUZZ_SECONDS} ${name})
        math(EXPR limit "${BRINDEXT_FUZZ_SECONDS} + 60")
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzzing TIMEOUT ${limit}
                             ENVIRONMENT BRINDEXT_BUILD=${CMAKE_BINARY_DIR})
    endforeach()
else()
    world_not_here(fuzz "no clang++: the fuzz targets are not built, only their inputs replayed")
endif()
