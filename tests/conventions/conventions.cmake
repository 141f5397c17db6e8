# The conventions the tree keeps, checked by CTest: C++ as .clang-format
# has it, Python without the faults pyflakes finds, commit subjects of at
# most 72 characters. A checker that is missing skips its test on a
# developer's machine, with a line that says so, and fails it in CI ($CI set).
find_program(PYFLAKES NAMES pyflakes3 pyflakes)
find_program(GIT git)
function(add_convention_check name tool)
    if(${tool})
        add_test(NAME conventions.${name} COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    elseif(DEFINED ENV{CI})
        add_test(NAME conventions.${name} COMMAND sh -c "echo '${tool} is missing in CI'; exit 1")
    else()
        message(STATUS "${tool} missing: conventions.${name} is not checked on this machine")
    endif()
endfunction()

execute_process(COMMAND git ls-files "*.py" WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE python_files OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" python_files "${python_files}")
add_convention_check(python_lint PYFLAKES ${PYFLAKES} ${python_files})
add_convention_check(commit_subjects GIT sh ${CMAKE_SOURCE_DIR}/tests/conventions/commit_subjects.sh)
# Every C++ file as .clang-format has it (Debian's clang-format 14).
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
add_convention_check(format CLANG_FORMAT env CLANG_FORMAT=${CLANG_FORMAT} sh ${CMAKE_SOURCE_DIR}/scripts/format.sh --check)
