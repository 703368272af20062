# allegro.cmake: where Allegro 4.4 comes from, as the target PkgConfig::ALLEGRO: Debian's library,
# or a static one built by allegro-from-source/build-allegro.sh, with the sanitizers, for
# Windows or for the browser.
if(WIN32)
  # Cross-built for Windows, with what a static Allegro needs from Windows.
  set(ALLEGRO_WINDOWS_PREFIX "" CACHE PATH "Where build-allegro.sh installed Allegro for Windows")
  set(ALLEGRO_WINDOWS_LIBRARY ${ALLEGRO_WINDOWS_PREFIX}/lib/liballeg.a)
  if(NOT EXISTS ${ALLEGRO_WINDOWS_LIBRARY})
    message(FATAL_ERROR "no ${ALLEGRO_WINDOWS_LIBRARY}: run "
      "allegro-from-source/build-allegro.sh windows")
  endif()
  add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
  target_include_directories(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_WINDOWS_PREFIX}/include)
  # Without ALLEGRO_STATICLINK the headers ask for the DLL's __imp_ symbols.
  target_compile_definitions(PkgConfig::ALLEGRO INTERFACE ALLEGRO_STATICLINK)
  target_link_libraries(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_WINDOWS_LIBRARY}
    kernel32 user32 gdi32 comdlg32 ole32 dinput ddraw dxguid winmm dsound)
  # One exe that needs only the system's DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
elseif(EMSCRIPTEN)
  # Built for the browser with emscripten, with its own platform layer.
  set(ALLEGRO_BROWSER_PREFIX "" CACHE PATH "Where build-allegro.sh installed Allegro for the browser")
  set(ALLEGRO_BROWSER_LIBRARY ${ALLEGRO_BROWSER_PREFIX}/lib/liballeg.a)
  if(NOT EXISTS ${ALLEGRO_BROWSER_LIBRARY})
    message(FATAL_ERROR "no ${ALLEGRO_BROWSER_LIBRARY}: run "
      "allegro-from-source/build-allegro.sh browser")
  endif()
  add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
  target_include_directories(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_BROWSER_PREFIX}/include)
  target_link_libraries(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_BROWSER_LIBRARY})
elseif(TARVOLIN_SANITIZE)
  # The sanitizers see into the library too: a static Allegro built with them, under the name
  # that Debian's Allegro has otherwise.
  find_package(PkgConfig REQUIRED)
  set(ALLEGRO_SANITIZED_PREFIX ${CMAKE_BINARY_DIR}/allegro/install
    CACHE PATH "Where build-allegro.sh installed the sanitized Allegro")
  if(NOT EXISTS ${ALLEGRO_SANITIZED_PREFIX}/lib/liballeg.a)
    message(FATAL_ERROR "no ${ALLEGRO_SANITIZED_PREFIX}/lib/liballeg.a: run "
      "allegro-from-source/build-allegro.sh sanitize")
  endif()
  set(ENV{PKG_CONFIG_PATH} ${ALLEGRO_SANITIZED_PREFIX}/lib/pkgconfig)
  pkg_check_modules(ALLEGRO REQUIRED allegro)
  # By its path, so that a rebuilt library relinks what uses it; then what it needs itself.
  list(REMOVE_ITEM ALLEGRO_STATIC_LIBRARIES alleg)
  add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
  target_include_directories(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_STATIC_INCLUDE_DIRS})
  target_link_libraries(PkgConfig::ALLEGRO INTERFACE ${ALLEGRO_SANITIZED_PREFIX}/lib/liballeg.a
    ${ALLEGRO_STATIC_LIBRARIES})
  unset(ENV{PKG_CONFIG_PATH})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
endif()
