# windows.cmake: the Windows program's resources and links, the tests that run under Wine, and
# its installer and zip.
include(cmake/native_build.cmake)
# The Linux build's target windows_icon makes it.
set(TARVOLIN_ICON ${TARVOLIN_NATIVE_BUILD}/tarvolin.ico)
require_native_files(${TARVOLIN_ICON} ${native_data_files})

enable_language(RC)
configure_file(src/app/tarvolin.rc.in tarvolin.rc @ONLY)
target_sources(tarvolin PRIVATE ${CMAKE_BINARY_DIR}/tarvolin.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/tarvolin.rc PROPERTIES OBJECT_DEPENDS ${TARVOLIN_ICON})
# A window program: no console opens beside it.
target_link_options(tarvolin PRIVATE -mwindows -s)

# The test programs marked WINDOWS in the tests' folders, as console programs, so that their
# report reaches Wine's standard output.
add_subdirectory(tests)

# The licence of the program and that of the fonts' glyphs, as the notice packaging/copyright
# words the latter, for the installer's licence page, the install folder and the zip.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE PROGRAM_LICENCE)
string(STRIP "${PROGRAM_LICENCE}" PROGRAM_LICENCE)
file(READ ${CMAKE_SOURCE_DIR}/packaging/copyright copyright)
string(REGEX MATCH "\nLicense: bitstream-vera\n(( [^\n]*\n)+)" fonts "${copyright}")
string(REPLACE "\n .\n" "\n\n" FONTS_LICENCE "\n${CMAKE_MATCH_1}")
string(REPLACE "\n " "\n" FONTS_LICENCE "${FONTS_LICENCE}")
string(STRIP "${FONTS_LICENCE}" FONTS_LICENCE)
# The exe holds Allegro, linked statically: its licence ships with it.
file(READ ${ALLEGRO_WINDOWS_PREFIX}/license.txt ALLEGRO_LICENCE)
string(STRIP "${ALLEGRO_LICENCE}" ALLEGRO_LICENCE)
set(licence ${CMAKE_BINARY_DIR}/LICENSE.txt)
configure_file(packaging/windows/licence.txt.in ${licence} @ONLY)

# The installer and the zip, made into TARVOLIN_PACKAGE_DIR from the exe and the Linux build's
# data files.
set(TARVOLIN_PACKAGE_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Where the installer and the zip go")
set(stage ${CMAKE_BINARY_DIR}/stage)
set(setup ${TARVOLIN_PACKAGE_DIR}/tarvolin-${PROJECT_VERSION}-win64-setup.exe)
set(zip ${TARVOLIN_PACKAGE_DIR}/tarvolin-${PROJECT_VERSION}-win64.zip)
add_custom_command(OUTPUT ${setup} ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${setup} ${zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/Tarvolin
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarvolin> ${native_data_files} ${licence}
    ${stage}/Tarvolin
  COMMAND ${CMAKE_COMMAND} -E copy ${TARVOLIN_ICON} ${stage}
  COMMAND makensis -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}/Tarvolin
    -DICON=${stage}/tarvolin.ico -DLICENCE=${licence} -DOUTFILE=${setup}
    ${CMAKE_SOURCE_DIR}/packaging/windows/tarvolin.nsi
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage} zip -q -X -r ${zip} Tarvolin
  DEPENDS tarvolin ${native_data_files} ${licence} ${TARVOLIN_ICON} packaging/windows/tarvolin.nsi
  VERBATIM)
add_custom_target(packages ALL DEPENDS ${setup} ${zip})
# Reads a message box's place and text and the foreground window for the tests of the installed
# program.
add_executable(wine_probe tests/windows/wine_probe.cpp)
