# allegro.cmake: where Allegro 4.4 comes from, as the target PkgConfig::ALLEGRO: Debian's library,
# or a static one built by allegro-from-source/build-allegro.sh, with the sanitizers, for
# Windows or for the browser.
# The library that build-allegro.sh TARGET installed into PREFIX, in the variable `library`.
macro(require_built_allegro target prefix)
  set(library ${prefix}/lib/liballeg.a)
  if(NOT EXISTS ${library})
    message(FATAL_ERROR "no ${library}: run allegro-from-source/build-allegro.sh ${target}")
  endif()
endmacro()

# A static Allegro that build-allegro.sh TARGET installed into the prefix of the cache variable
# PREFIX_VARIABLE, as the target PkgConfig::ALLEGRO, with what it needs beside it.
function(static_allegro target prefix_variable)
  set(${prefix_variable} "" CACHE PATH "Where build-allegro.sh installed Allegro (${target})")
  require_built_allegro(${target} ${${prefix_variable}})
  add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED GLOBAL)
  target_include_directories(PkgConfig::ALLEGRO INTERFACE ${${prefix_variable}}/include)
  target_link_libraries(PkgConfig::ALLEGRO INTERFACE ${library} ${ARGN})
endfunction()

if(WIN32)
  # Cross-built for Windows, with what a static Allegro needs from Windows.
  static_allegro(windows ALLEGRO_WINDOWS_PREFIX
    kernel32 user32 gdi32 comdlg32 ole32 dinput ddraw dxguid winmm dsound)
  # Without ALLEGRO_STATICLINK the headers ask for the DLL's __imp_ symbols.
  target_compile_definitions(PkgConfig::ALLEGRO INTERFACE ALLEGRO_STATICLINK)
  # One exe that needs only the system's DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
elseif(EMSCRIPTEN)
  # Built for the browser with emscripten, with its own platform layer.
  static_allegro(browser ALLEGRO_BROWSER_PREFIX)
elseif(TARVOLIN_SANITIZE)
  # The sanitizers see into the library too: a static Allegro built with them, under the name
  # that Debian's Allegro has otherwise.
  find_package(PkgConfig REQUIRED)
  set(ALLEGRO_SANITIZED_PREFIX ${CMAKE_BINARY_DIR}/allegro/install
    CACHE PATH "Where build-allegro.sh installed the sanitized Allegro")
  require_built_allegro(sanitize ${ALLEGRO_SANITIZED_PREFIX})
  set(ENV{PKG_CONFIG_PATH} ${ALLEGRO_SANITIZED_PREFIX}/lib/pkgconfig)
  pkg_check_modules(ALLEGRO REQUIRED allegro)
  # By its path, so that a rebuilt library relinks what uses it; then what it needs itself.
  list(REMOVE_ITEM ALLEGRO_STATIC_LIBRARIES alleg)
  add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
  target_include_directories(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_STATIC_INCLUDE_DIRS})
  target_link_libraries(PkgConfig::ALLEGRO INTERFACE ${library} ${ALLEGRO_STATIC_LIBRARIES})
  unset(ENV{PKG_CONFIG_PATH})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
endif()

# The 4.0 text calls (text_mode, textprintf, textout_centre) are deprecated in 4.4.
set_property(TARGET PkgConfig::ALLEGRO APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
  -Wno-deprecated-declarations)
