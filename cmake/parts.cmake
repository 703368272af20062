# parts.cmake: holds the direction of the includes between the parts under src/. A part's files
# name another part's header without a path ("app.h"), which only the include folders of the
# parts that it links to provide: an include of a part above it, or of one it does not link to,
# does not build. The tools, tests and benchmarks reach the parts the same way, through their
# targets. check_includes_without_paths refuses, at configure time, an include with a path in
# any file under the folders, and a folder of src/ named in their CMake files, either of which
# would get round that.
function(check_includes_without_paths)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
      if(includes)
        message(FATAL_ERROR "${file} includes by a path: ${includes}; name the part's header, "
          "which the part's target provides")
      endif()
    endforeach()
    if(folder STREQUAL "src")
      continue()
    endif()
    file(GLOB_RECURSE cmake_files ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cmake)
    foreach(file IN LISTS cmake_files)
      file(STRINGS ${file} reaches REGEX "SOURCE_DIR}/src/")
      if(reaches)
        message(FATAL_ERROR "${file} reaches into src/: ${reaches}; link the part's target")
      endif()
    endforeach()
  endforeach()
endfunction()
