# What `cpack` makes of a build (run in the build folder). Natively: `cpack -G DEB` makes
# gyrolume_VERSION_ARCH.deb of what the install rules put in place, its dependencies found from
# the binaries by dpkg-shlibdeps. For Windows: a zip of the module with the compiler's two
# runtime DLLs beside it and a note on installing it.
set(CPACK_PACKAGE_VENDOR Gyrolume)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a 3D scene into a QuickTime VR object movie")

if(WIN32)
  set(CPACK_PACKAGE_NAME Gyrolume10)
  install(TARGETS gyrolume_module LIBRARY DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/libgcc_s_dw2-1.dll ${CMAKE_BINARY_DIR}/libstdc++-6.dll DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows_package.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Gyrolume10-${PROJECT_VERSION}-win32)
  add_test(NAME package.windows_zip
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/tests/package/check_windows_zip.cmake)
  set_tests_properties(package.windows_zip PROPERTIES TIMEOUT 120)
else()
  set(CPACK_PACKAGE_NAME gyrolume)
  set(CPACK_PACKAGE_CONTACT "Gyrolume developers")
  set(CPACK_PACKAGE_DESCRIPTION
    "gyrolume renders a 3D model's views over rows and columns around it with the Gyrolume10 plug-in module and writes them as a QuickTime VR object movie, which its self-contained HTML player turns in any browser.")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The package carries no debug information; the build tree keeps it.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The Windows stand-in library is the package's own, beside the module.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
endif()

include(CPack)
