# The demo of transfer mode and the DOS release. Included after
# tests/harness.cmake, which finds nasm and builds HOSTSTUB.COM.
#   demo      build/demo/: what ./run.sh --demo copies into its scratch folder
#   release   build/BRINDEXT.ZIP: the program, its guide as BRINDEXT.TXT,
#             FILE_ID.DIZ and the demo in DEMO\

if(NASM AND Python3_FOUND)
    set(demo_driver ${CMAKE_BINARY_DIR}/DEMODRV.COM)
    add_custom_command(
        OUTPUT ${demo_driver}
        COMMAND ${NASM} -Werror -f bin -o ${demo_driver} ${CMAKE_SOURCE_DIR}/demo/demodrv.asm
        DEPENDS ${CMAKE_SOURCE_DIR}/demo/demodrv.asm
        VERBATIM)

    set(demo_inputs ${demo_driver} ${CMAKE_BINARY_DIR}/HOSTSTUB.COM ${CMAKE_BINARY_DIR}/XMDRV.COM ${com_file}
        ${CMAKE_SOURCE_DIR}/demo/demo.py ${CMAKE_SOURCE_DIR}/tests/lib/config_images.py)
    set(demo_stamp ${CMAKE_BINARY_DIR}/demo/BRINDEXT.DAT)
    add_custom_command(
        OUTPUT ${demo_stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/demo
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/demo/demo.py ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/demo
        DEPENDS ${demo_inputs} brindext_com harness_programs
        VERBATIM)
    add_custom_target(demo ALL DEPENDS ${demo_stamp})

    set(release_zip ${CMAKE_BINARY_DIR}/BRINDEXT.ZIP)
    add_custom_command(
        OUTPUT ${release_zip}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/release.py ${CMAKE_BINARY_DIR} ${release_zip}
        DEPENDS ${demo_inputs} ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/scripts/release.py
                ${CMAKE_SOURCE_DIR}/scripts/guide_text.py ${CMAKE_BINARY_DIR}/CMakeCache.txt
                brindext_com harness_programs
        VERBATIM)
    add_custom_target(release ALL DEPENDS ${release_zip})
else()
    message(WARNING "nasm or python3 missing: no demo and no BRINDEXT.ZIP")
endif()
