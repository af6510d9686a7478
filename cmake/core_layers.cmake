# core_layer(NAME FOLDERS folder... LINKS target...)
#
# One layer of the core: a static library loomaris-NAME of every .cpp under the
# named folders of core/. Its headers are reached as "folder/file.hpp" through
# an include root of its own that holds only its folders (links into core/), so
# a layer sees its own headers and those of the layers it links, and no others.
function(core_layer name)
  cmake_parse_arguments(LAYER "" "" "FOLDERS;LINKS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/core-include/${name})
  file(MAKE_DIRECTORY ${root})
  set(sources)
  foreach(folder ${LAYER_FOLDERS})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/core/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(loomaris-${name} STATIC ${sources})
  target_include_directories(loomaris-${name} PUBLIC ${root})
  target_link_libraries(loomaris-${name} PUBLIC ${LAYER_LINKS})
endfunction()
