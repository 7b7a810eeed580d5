# The Debian package, made by CPack from the install rules (`make package`). Its library
# dependencies are found by dpkg-shlibdeps from the programs themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kestrovan)
set(CPACK_PACKAGE_CONTACT "Veltrano Analyzer developers <veltrano@kestrovan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analysis tool for CW radio signal surveys")
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrano Analyzer turns the logs of a CW signal survey into base stations with their positions, \
propagation models and coverage, and exports maps, reports and tables. The desktop application \
veltrano opens workspace files (.vws); the batch program veltrano-cli runs the same analyses \
without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package is written into the build folder.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
