# garvel_library(name SOURCES ... LIBS ...): the static library of one folder.
function(garvel_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${GARVEL_INCLUDE_ROOTS})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()
