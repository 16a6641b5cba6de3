# What `cpack` makes of a build (run in the build folder). Natively: `cpack -G DEB` makes
# gyrolume_VERSION_ARCH.deb of what the install rules put in place, with the licence and the
# changelog, its dependencies found from the binaries by dpkg-shlibdeps. For Windows: a zip of the module with the compiler's two
# runtime DLLs beside it and a note on installing it.
set(CPACK_PACKAGE_VENDOR Gyrolume)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a 3D scene or a turntable's photos into a QuickTime VR object movie")

if(WIN32)
  set(CPACK_PACKAGE_NAME Gyrolume10)
  # The zip carries stripped copies of the module and its runtime: the build keeps their
  # symbols and debug information for Wine's backtraces.
  set(stripped ${CMAKE_BINARY_DIR}/stripped)
  set(packed)
  foreach(dll Gyrolume10.dll libgcc_s_dw2-1.dll libstdc++-6.dll)
    add_custom_command(OUTPUT ${stripped}/${dll}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stripped}
      COMMAND ${CMAKE_STRIP} -o ${stripped}/${dll} ${CMAKE_BINARY_DIR}/${dll}
      DEPENDS gyrolume_module
      VERBATIM)
    list(APPEND packed ${stripped}/${dll})
  endforeach()
  add_custom_target(gyrolume_stripped_dlls ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION .)
  # The note in Windows' line endings, so that Notepad of any age shows its lines.
  file(READ ${PROJECT_SOURCE_DIR}/docs/windows_package.txt note)
  string(REPLACE "\n" "\r\n" note "${note}")
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${note}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows_package.txt)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Gyrolume10-${PROJECT_VERSION}-win32)
  add_test(NAME package.windows_zip
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION} -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/tests/package/check_windows_zip.cmake)
  set_tests_properties(package.windows_zip PROPERTIES TIMEOUT 120)
else()
  set(CPACK_PACKAGE_NAME gyrolume)
  # The .invalid domain is reserved: it names the developers without an address that reaches anyone.
  set(CPACK_PACKAGE_CONTACT "Gyrolume developers <developers@gyrolume.invalid>")
  # The extended description, in lines of at most 80 characters; cpack puts the summary before it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "gyrolume renders a 3D model's views over rows and columns around it with the
Gyrolume10 plug-in module, or takes a turntable's photos (JPEG, PNG, HEIC),
and writes them as a QuickTime VR object movie, which its self-contained HTML
player, or a web folder of frames at the web's sizes, turns in any browser.")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The package carries no debug information; the build tree keeps it.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # The dependencies are found from the binaries by dpkg-shlibdeps when cpack runs
  # (debian_dependencies.cmake): Depends from what every command maps, Recommends from what
  # model reading links, Suggests from what the decoding libraries link: Debian's libavcodec
  # stack is some 200 MB before its own Recommends (Mesa's video drivers, libllvm15) and serves
  # only legacy codecs, other picture formats and the odd movie; libheif brings four codec
  # libraries (x265, aom, dav1d, de265) for phones' HEIC photos alone. cpack's own search would
  # put all of them in Depends.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_GYROLUME_BUILD_DIR ${PROJECT_BINARY_DIR})
  set(CPACK_GYROLUME_EVERY_COMMAND gyrolume Gyrolume10.so libgyrolume_win32.so)
  set(CPACK_GYROLUME_RECOMMENDED libgyrolume_model_reading.so gyrolume-model-reader)
  set(CPACK_GYROLUME_SUGGESTED libgyrolume_decoding.so libgyrolume_heif.so)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/debian_dependencies.cmake)

  # The licence, as Debian's machine-readable copyright file, and the changelog, compressed as
  # Debian keeps them (-n: no time stamp, for equal builds).
  # The licence's text after its title and copyright line, each line indented, blank lines as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(FIND "${license}" "Permission is hereby granted" grant)
  string(SUBSTRING "${license}" ${grant} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " LICENSE_TEXT " ${license}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    VERBATIM)
  add_custom_target(gyrolume_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
