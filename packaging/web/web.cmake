# web.cmake: the browser's program (emscripten), its page and the page's single file. The data
# files and the icons come from the Linux build (TARVOLIN_NATIVE_BUILD), as the Windows build
# takes them; Allegro is build-allegro.sh browser's (cmake/allegro.cmake).
include(cmake/native_build.cmake)
set(web_icons)
foreach(size 32 128 256)
  list(APPEND web_icons ${TARVOLIN_NATIVE_BUILD}/icons/${size}x${size}/tarvolin.png)
endforeach()
foreach(name tarvolin-192 tarvolin-512 tarvolin-maskable-512)
  list(APPEND web_icons ${TARVOLIN_NATIVE_BUILD}/icons/web/${name}.png)
endforeach()
require_native_files(${native_data_files} ${web_icons} ${TARVOLIN_NATIVE_BUILD}/background.txt)
set(ALLEGRO_LICENCE ${ALLEGRO_BROWSER_PREFIX}/license.txt)

# The program waits in its own loops (the screens, allegro_message) as on the desktop; ASYNCIFY
# turns each wait into a return to the browser, everywhere (no hand list to keep complete). The
# layer's frame wait is an import that sleeps. The data files lie in the program's file system
# in memory, in the working directory /, which Module.FS reaches (a test can put other files
# there before the program starts, in Module.preRun). The program's exit ends its run (the
# page's ended state).
set(preloads)
foreach(file IN LISTS native_data_files)
  get_filename_component(name ${file} NAME)
  list(APPEND preloads "SHELL:--preload-file ${file}@/${name}")
endforeach()
target_link_options(tarvolin PRIVATE ${preloads}
  -sASYNCIFY -sASYNCIFY_IMPORTS=[browser_wait_frame] -sASYNCIFY_STACK_SIZE=65536
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=[FS])
set_property(TARGET tarvolin APPEND PROPERTY LINK_DEPENDS ${native_data_files})

# The page's folder and its single file, tarvolin.html.
set(TARVOLIN_PAGE_DIR ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page's files go")
set(page_parts index.html page.css manifest.webmanifest sw.js.in assemble.mjs page/page.js
  page/views.js page/text.js page/keys.js page/messages.js page/worker.js)
list(TRANSFORM page_parts PREPEND ${CMAKE_SOURCE_DIR}/packaging/web/ OUTPUT_VARIABLE page_sources)
find_program(NODE node REQUIRED)
add_custom_command(OUTPUT ${TARVOLIN_PAGE_DIR}/index.html ${TARVOLIN_PAGE_DIR}/tarvolin.html
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/packaging/web/assemble.mjs ${TARVOLIN_PAGE_DIR}
    ${CMAKE_SOURCE_DIR}/packaging/web ${CMAKE_BINARY_DIR} ${TARVOLIN_NATIVE_BUILD}/icons
    ${TARVOLIN_NATIVE_BUILD}/background.txt
    "Tarvolin (MIT-Lizenz)=${CMAKE_SOURCE_DIR}/LICENSE"
    "Tarvolin und die Schriften in fonts.dat (DejaVu, Bitstream Vera)=${CMAKE_SOURCE_DIR}/packaging/copyright"
    "Allegro 4.4, im Programm enthalten (Giftware)=${ALLEGRO_LICENCE}"
  DEPENDS tarvolin ${page_sources} ${web_icons} ${TARVOLIN_NATIVE_BUILD}/background.txt
    ${CMAKE_SOURCE_DIR}/LICENSE
    ${CMAKE_SOURCE_DIR}/packaging/copyright ${ALLEGRO_LICENCE}
  VERBATIM)
add_custom_target(page ALL DEPENDS ${TARVOLIN_PAGE_DIR}/index.html)

# The unit tests that need no display, built for node and run there with ctest (tests/), where
# GoogleTest's source is at hand, as the Windows build takes it.
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  option(BUILD_TESTING "Build the unit tests for node" ON)
else()
  option(BUILD_TESTING "Build the unit tests for node" OFF)
endif()
if(BUILD_TESTING)
  enable_testing()
  add_subdirectory(tests)
endif()

# The bench's bare page, linked as this program is (bench/web/).
add_subdirectory(bench/web)
