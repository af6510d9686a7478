# Every area of the core in declaration order: an area comes after the areas
# it uses, so the graph has no cycle. Each folder's area.cmake says what it uses.
set(LOOMARIS_AREA_ORDER
  frame
  imaging
  pdf
  flats
  http
  people
  service
  seasons
  vendors
  ai
  lab
  costing
  rfq
  exports
  stock
  production
  dispatch
  sales
  rnd
  marketing
  workspace
  social
  approvals)
foreach(area ${LOOMARIS_AREA_ORDER})
  include(${CMAKE_CURRENT_LIST_DIR}/${area}/area.cmake)
endforeach()
