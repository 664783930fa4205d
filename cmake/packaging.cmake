# What `cpack` puts in the Debian package: the program, its menu entry and icon, and AppStream
# metadata. Dependencies are read off the binary (dpkg-shlibdeps), so apt brings them.
include(GNUInstallDirs)
# The package needs only the program: installing does not first build every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

install(TARGETS ploverly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/org.ploverly.farm.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/public/ploverly.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.ploverly.farm.svg)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/org.ploverly.farm.metainfo.xml
               ${PROJECT_BINARY_DIR}/org.ploverly.farm.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/org.ploverly.farm.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ploverly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ploverly")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Farm records on your own computer")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps the records of one or more farms in a single file: accounts, farms, crops, stock,\n"
    "sales and invoices, livestock, workers and tasks, equipment and expenses. Offline.")
set(CPACK_PACKAGE_CONTACT "Ploverly maintainers <maintainers@ploverly.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Browser mode opens the page through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
