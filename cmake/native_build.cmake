# native_build.cmake: the Windows build and the browser's take the data files and the icons from
# the Linux build (TARVOLIN_NATIVE_BUILD), which makes them with its own generators: their
# paths, and a check that each one named is there.
set(TARVOLIN_NATIVE_BUILD "" CACHE PATH "The Linux build that made the data files and icons")
set(native_data_files ${TARVOLIN_NATIVE_BUILD}/fonts.dat ${TARVOLIN_NATIVE_BUILD}/hilf.bmp)
function(require_native_files)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "no ${file}: build the Linux program first (make build)")
    endif()
  endforeach()
endfunction()
