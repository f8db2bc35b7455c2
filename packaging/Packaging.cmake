# Install rules and the Debian package.
include(GNUInstallDirs)

# The programs install themselves from app/, recorder/ and tools/sender/.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dravik-demo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dravik-demo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Software centres find the program through its metainfo, beside the desktop entry.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dravik-demo.metainfo.xml
        RENAME invalid.dravik_demo.DravikDemo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The recorder's systemd user units. ExecStart names the program where this install puts it, so they are
# made at install time, for the prefix of that install (the package's /usr included).
if(TARGET dravik-recorder)
    set(units ${CMAKE_CURRENT_LIST_DIR}/systemd)
    install(FILES ${units}/dravik-recorder.socket ${units}/dravik-recorder@.socket
            DESTINATION lib/systemd/user)
    install(CODE "
        set(RECORDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dravik-recorder\")
        foreach(unit dravik-recorder.service dravik-recorder@.service)
            configure_file(\"${units}/\${unit}.in\" \"${CMAKE_CURRENT_BINARY_DIR}/units/\${unit}\" @ONLY)
            file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/units/\${unit}\"
                 DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
        endforeach()
    ")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravik-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dravik Demo")
set(CPACK_PACKAGE_CONTACT "Dravik Demo maintainers <maintainers@dravik-demo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor for a text news feed that arrives as UDP datagrams")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A single window that listens on a UDP port, echoes every datagram, scrolls the"
    "feed's bulletins in a ticker above a bulletin history and keeps a traffic log."
    "dravik-feed, a command-line sender, plays a sample feed, feed files, or"
    "generated traffic for load tests. dravik-recorder records the feed without a"
    "window, by hand or run by systemd from the user units it comes with.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; the window's fonts are named in the code, not linked, and
# Qt's platform plugins are loaded at run time: X11 (XWayland in a Wayland session) and native Wayland,
# so neither way to a window is ever missing. The bell's libcanberra is loaded at run time too, and only
# recommended: without it the bell is Qt's beep.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-dejavu-extra, qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-freefont-ttf, libcanberra0, libcanberra-pulse")

include(CPack)
