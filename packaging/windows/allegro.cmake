# allegro.cmake: the static Allegro built by build-allegro.sh, under the name that the Linux
# build's pkg-config gives it, with what a static Allegro needs from Windows.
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
