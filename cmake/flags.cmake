# flags.cmake: the compiler and linker flags of every target: warnings, the sanitizers, Debian's
# hardening, and what makes the build reproducible.
add_compile_options(-Wall -Wextra)
if(TARVOLIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The build is hardened as Debian hardens its packages (dpkg-buildflags with hardening=+all):
# stack protector, fortified calls, format checks, RELRO with BIND_NOW, PIE. A distributor's
# package build, which passes its own flags (dpkg-buildflags), turns this off.
option(TARVOLIN_HARDENING "Add the stack protector, fortified calls, RELRO and BIND_NOW" ON)
if(TARVOLIN_HARDENING AND NOT TARVOLIN_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# Reproducible builds: no folder of the build in the objects, and every date that the build
# writes taken from SOURCE_DATE_EPOCH, which defaults to the last commit's date (the
# changelog's outside a git checkout).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT source_date_epoch)
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT source_date_epoch)
  execute_process(COMMAND dpkg-parsechangelog -l ${CMAKE_SOURCE_DIR}/packaging/changelog
    -STimestamp OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
