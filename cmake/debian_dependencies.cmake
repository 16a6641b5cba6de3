# Run by cpack: the package's Depends from the binaries every command maps, its Recommends and
# Suggests from the libraries loaded at first need, each found by dpkg-shlibdeps. The libraries of our own
# sit beside the module, outside the linker's path, and need no entry.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# dpkg-shlibdeps reads the source package's name from a control file in the folder it runs in.
set(work ${CPACK_GYROLUME_BUILD_DIR}/debian/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: gyrolume\n\nPackage: gyrolume\nArchitecture: any\n")

function(shlibdeps out)
  list(TRANSFORM ARGN PREPEND ${CPACK_GYROLUME_BUILD_DIR}/)
  execute_process(COMMAND dpkg-shlibdeps -O -l${CPACK_GYROLUME_BUILD_DIR} ${ARGN}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE failed OUTPUT_VARIABLE found ERROR_VARIABLE said)
  if(failed OR NOT found MATCHES "^shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${said}")
  endif()
  string(REPLACE ", " ";" entries "${CMAKE_MATCH_1}")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

shlibdeps(depends ${CPACK_GYROLUME_EVERY_COMMAND})
shlibdeps(recommended ${CPACK_GYROLUME_RECOMMENDED})
shlibdeps(suggested ${CPACK_GYROLUME_SUGGESTED})

# The entries of `wanted` whose package no list of `held` names already.
function(beyond out wanted)
  set(kept)
  foreach(entry IN LISTS wanted)
    string(REGEX REPLACE " .*" "" package "${entry}")
    set(named FALSE)
    foreach(list IN LISTS ARGN)
      list(TRANSFORM ${list} REPLACE " .*" "" OUTPUT_VARIABLE packages)
      if(package IN_LIST packages)
        set(named TRUE)
      endif()
    endforeach()
    if(NOT named)
      list(APPEND kept "${entry}")
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

beyond(recommends "${recommended}" depends)
beyond(suggests "${suggested}" depends recommended)
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
list(JOIN suggests ", " CPACK_DEBIAN_PACKAGE_SUGGESTS)
