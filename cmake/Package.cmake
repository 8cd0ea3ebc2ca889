# `make package` (the `package` target): the release artifacts, from one install tree.
#   tallywise_<version>_<arch>.deb               installs under /usr, updated by the package manager
#   tallywise-<version>-linux-<arch>.tar.gz      one top folder, unpacked anywhere by the user;
#                                                 the app replaces that folder when it updates
# The application id com.northfen.tallywise names the desktop entry, the AppStream component
# and the icon, as it names the GApplication.
set(TALLYWISE_APP_ID com.northfen.tallywise)

install(TARGETS tallywise RUNTIME DESTINATION bin COMPONENT app)
install(FILES packaging/linux/${TALLYWISE_APP_ID}.desktop DESTINATION share/applications COMPONENT app)
# The day of the build (SOURCE_DATE_EPOCH, when set, makes it reproducible).
string(TIMESTAMP TALLYWISE_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(packaging/linux/${TALLYWISE_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${TALLYWISE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TALLYWISE_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT app)
foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES icons/${file} DESTINATION share/icons/hicolor/${size}/apps RENAME ${TALLYWISE_APP_ID}.png COMPONENT app)
endforeach()
# Debian keeps changelogs and manual pages compressed (gzip -n: no name or time inside).
foreach(page IN ITEMS changelog tallywise.1)
  execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/linux/${page}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/linux/${page})
endforeach()
install(FILES packaging/linux/copyright ui/fonts/OFL.txt ui/fonts/OFL-NotoSansSymbols2.txt ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/tallywise COMPONENT app)
install(FILES ${CMAKE_BINARY_DIR}/tallywise.1.gz DESTINATION share/man/man1 COMPONENT app)
# Only the tarball carries the marker that lets the app replace its own folder, and the record
# of its version that an update checks against the version its signature names.
install(FILES packaging/linux/tarball-install DESTINATION share/tallywise COMPONENT tarball)
file(WRITE ${CMAKE_BINARY_DIR}/tarball-version "${PROJECT_VERSION}\n")
install(FILES ${CMAKE_BINARY_DIR}/tarball-version DESTINATION share/tallywise RENAME version COMPONENT tarball)

set(CPACK_PACKAGE_NAME tallywise)
set(CPACK_PACKAGE_VENDOR Northfen)
set(CPACK_PACKAGE_CONTACT "Northfen <tallywise@northfen.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Claude Code token coach")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallywise reads Claude Code's transcripts, prices each session's token\nusage, grades its token hygiene and explains concrete findings. While\nClaude Code runs, it warns before the prompt cache expires or the\ncontext window fills.")
set(CPACK_PACKAGE_FILE_NAME tallywise-${PROJECT_VERSION}-${TALLYWISE_PLATFORM})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at the first request, so no link records it for the shared-library scan.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://northfen.com/tallywise)
# The .deb packs the app component only: see CPackOptions.cmake.in.
configure_file(cmake/CPackOptions.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
include(CPack)
