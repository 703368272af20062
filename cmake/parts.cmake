# parts.cmake: holds the direction of the includes between the parts under src/. A part's files
# name another part's header without a path ("app.h"), which only the include folders of the
# parts that it links to provide: an include of a part above it, or of one it does not link to,
# does not build. check_includes_without_paths refuses, at configure time, an include with a
# path anywhere under a folder, which would get round that.
function(check_includes_without_paths folder)
  file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
    if(includes)
      message(FATAL_ERROR "${file} includes by a path: ${includes}; name the part's header, "
        "which the part's target provides")
    endif()
  endforeach()
endfunction()
