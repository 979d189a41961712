# What `cmake --install` puts in place for hosts: the shared library with its SONAME link, the C
# headers, a pkg-config file, a CMake package with the imported target Zenta::zenta, and the udev
# rule that lets the user at the seat open the instrument.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# udev reads its packaged rules from lib/udev/rules.d whatever the library folder is called.
set(ZENTA_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Folder of the udev rule, relative to the prefix")
set(ZENTA_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Zenta")

if(TARGET zenta)
    # The package's version is the library's, which the host also reads as option "SDKVersion".
    get_target_property(ZENTA_LIBRARY_VERSION zenta VERSION)
    target_include_directories(zenta PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    set_target_properties(zenta PROPERTIES EXPORT_NAME zenta)

    install(TARGETS zenta EXPORT ZentaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zenta DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development FILES_MATCHING PATTERN "*.h")

    install(EXPORT ZentaTargets NAMESPACE Zenta:: DESTINATION ${ZENTA_CMAKE_PACKAGE_DIR}
        COMPONENT Development)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/ZentaConfig.cmake.in
        ${PROJECT_BINARY_DIR}/packaging/ZentaConfig.cmake INSTALL_DESTINATION ${ZENTA_CMAKE_PACKAGE_DIR})
    write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/ZentaConfigVersion.cmake
        VERSION ${ZENTA_LIBRARY_VERSION} COMPATIBILITY SameMajorVersion)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/ZentaConfig.cmake
                  ${PROJECT_BINARY_DIR}/packaging/ZentaConfigVersion.cmake
        DESTINATION ${ZENTA_CMAKE_PACKAGE_DIR} COMPONENT Development)

    # The prefix is found from the file's own place, so that the copy also serves when installed
    # with --prefix or moved.
    file(RELATIVE_PATH ZENTA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" ZENTA_PC_TO_PREFIX "${ZENTA_PC_TO_PREFIX}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/zenta.pc.in ${PROJECT_BINARY_DIR}/packaging/zenta.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/zenta.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)

    install(FILES ${PROJECT_SOURCE_DIR}/packaging/70-zenta.rules DESTINATION ${ZENTA_UDEV_RULES_DIR}
        COMPONENT Runtime)

    if(BUILD_TESTING)
        # Installs into a fresh folder and builds two C99 hosts against that copy alone, one through
        # pkg-config and one through find_package, then runs them.
        add_test(NAME Install.CHostsBuildAndRunAgainstTheInstalledCopy
            COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/tests/Install -DWORK_DIR=${PROJECT_BINARY_DIR}/install-check
                    -DC_COMPILER=${CMAKE_C_COMPILER} -DGENERATOR=${CMAKE_GENERATOR}
                    -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DUDEV_DIR=${ZENTA_UDEV_RULES_DIR}
                    -DSANITIZE=${ZENTA_SANITIZE}
                    -P ${PROJECT_SOURCE_DIR}/tests/Install/CheckInstall.cmake)
        set_tests_properties(Install.CHostsBuildAndRunAgainstTheInstalledCopy PROPERTIES TIMEOUT 300)
    endif()
endif()
