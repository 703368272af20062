# allegro.cmake: where Allegro 4.4 comes from, as the target PkgConfig::ALLEGRO: Debian's library,
# the static one built with the sanitizers, or the static one cross-built for Windows.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/packaging/windows/allegro.cmake)
elseif(TARVOLIN_SANITIZE)
  # The sanitizers see into the library too: a static Allegro built with them by
  # allegro-from-source/build-allegro.sh, under the name that Debian's Allegro has otherwise.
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
