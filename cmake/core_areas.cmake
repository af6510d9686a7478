# core_area(NAME [USES area...] [LINKS target...] [FACE header...])
#
# One business area of the core (or a shared piece below the areas): a static
# library loomaris-NAME of every .cpp under core/NAME. Its own sources see the
# whole of core/NAME, the layers below the areas and the faces of the areas
# it USES, nothing else: an include of an area it does not list, or of a
# header another area keeps inside, fails to build.
#
# FACE names the headers (relative to core/NAME) other areas may include;
# without it the whole folder is the face. A face header that includes a
# header of its own area needs that one in the face too, and one that
# includes another area's header makes its users list that area.
#
# Every area is recorded in the global property LOOMARIS_AREA_GRAPH as
# "NAME: used used ...", which core_areas_write_graph() writes out for the
# graph test.
function(core_area name)
  cmake_parse_arguments(AREA "" "" "USES;LINKS;FACE" ${ARGN})
  set(inside ${CMAKE_BINARY_DIR}/core-include/inside/${name})
  set(face ${CMAKE_BINARY_DIR}/core-include/face/${name})
  file(MAKE_DIRECTORY ${inside})
  if(NOT EXISTS ${inside}/${name})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/core/${name} ${inside}/${name} SYMBOLIC)
  endif()
  # The face is made anew at every configure, so a header taken out of it
  # stops being reachable at once.
  file(REMOVE_RECURSE ${face})
  file(MAKE_DIRECTORY ${face})
  if(AREA_FACE)
    foreach(header ${AREA_FACE})
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/core/${name}/${header})
        message(FATAL_ERROR "core area ${name}: face header ${header} does not exist")
      endif()
      get_filename_component(dir ${face}/${name}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/core/${name}/${header} ${face}/${name}/${header} SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/core/${name} ${face}/${name} SYMBOLIC)
  endif()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/${name}/*.cpp)
  add_library(loomaris-${name} STATIC ${sources})
  target_include_directories(loomaris-${name} PRIVATE ${inside} INTERFACE ${face})
  # The layers below are there for every area; the areas it uses are linked
  # privately, so their faces reach this area and not its users.
  target_link_libraries(loomaris-${name} PUBLIC loomaris-store PRIVATE ${AREA_LINKS})
  foreach(used ${AREA_USES})
    if(NOT TARGET loomaris-${used})
      message(FATAL_ERROR "core area ${name} uses ${used}, which is not declared before it")
    endif()
    target_link_libraries(loomaris-${name} PRIVATE loomaris-${used})
  endforeach()
  list(JOIN AREA_USES " " uses_text)
  set_property(GLOBAL APPEND PROPERTY LOOMARIS_AREA_GRAPH "${name}: ${uses_text}")
  set_property(GLOBAL APPEND PROPERTY LOOMARIS_AREAS ${name})
  set_property(GLOBAL APPEND PROPERTY LOOMARIS_AREA_INSIDE_ROOTS ${inside})
endfunction()

# Writes the declared graph of areas, one "NAME: used ..." line each in
# declaration order, to FILE.
function(core_areas_write_graph file)
  get_property(graph GLOBAL PROPERTY LOOMARIS_AREA_GRAPH)
  list(JOIN graph "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
