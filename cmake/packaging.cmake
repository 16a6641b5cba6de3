# What `cpack` makes of a build (run in the build folder). For Windows: a zip of the module
# with the compiler's two runtime DLLs beside it and a note on installing it.
set(CPACK_PACKAGE_NAME Gyrolume10)
set(CPACK_PACKAGE_VENDOR Gyrolume)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a 3D scene into a QuickTime VR object movie")

if(WIN32)
  install(TARGETS gyrolume_module LIBRARY DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/libgcc_s_dw2-1.dll ${CMAKE_BINARY_DIR}/libstdc++-6.dll DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows_package.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Gyrolume10-${PROJECT_VERSION}-win32)
  add_test(NAME package.windows_zip
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/tests/package/check_windows_zip.cmake)
  set_tests_properties(package.windows_zip PROPERTIES TIMEOUT 120)
endif()

include(CPack)
