# parts.cmake: holds the direction of the includes between the parts under src/. A part's files
# name another part's header without a path ("app.h"), which only the include folders of the
# parts that it links to provide: an include of a part above it, or of one it does not link to,
# does not build. check_part_includes refuses, at configure time, an include with a path, which
# would get round that.
function(check_part_includes)
  foreach(part IN LISTS ARGN)
    get_target_property(folder ${part} INCLUDE_DIRECTORIES)
    file(GLOB files ${folder}/*.cpp ${folder}/*.h)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
      if(includes)
        message(FATAL_ERROR "${file} includes by a path: ${includes}; name the part's header, "
          "which the part's target provides")
      endif()
    endforeach()
  endforeach()
endfunction()
