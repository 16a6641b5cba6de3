# Packages of what the install rules put in place: `cpack -G DEB` in a native build makes
# gyrolume_VERSION_ARCH.deb, its dependencies found from the binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME gyrolume)
set(CPACK_PACKAGE_VENDOR "NORVANE")
set(CPACK_PACKAGE_CONTACT "Gyrolume developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QuickTime VR object movies from 3D scenes")
set(CPACK_PACKAGE_DESCRIPTION
  "gyrolume renders a 3D model's views over rows and columns around it with the Gyrolume10 plug-in module and writes them as a QuickTime VR object movie, which its self-contained HTML player turns in any browser.")
# The packages carry no debug information; the build tree keeps it.
set(CPACK_STRIP_FILES ON)

if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The Windows stand-in library is the package's own, beside the module.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
endif()

include(CPack)
