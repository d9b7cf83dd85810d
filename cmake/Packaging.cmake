# Install rules (the three programs, desktop entry, icons, AppStream metadata, manual pages, bash
# completion) and the Debian package built from them by `cpack -G DEB`.
include(GNUInstallDirs)

set(HDV_APP_ID com.morva.hdvistrel)
set(HDV_PACKAGE_MAINTAINER "HDVistrel maintainers <maintainers@users.noreply.c-seed-510729c7.example>"
    CACHE STRING "Name and e-mail address for the Debian package's Maintainer field and changelog")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

# The release date printed in the manual pages, the metadata and the changelog: the last commit's, so
# that the same tree always makes the same package; SOURCE_DATE_EPOCH wins, and outside a git checkout
# the day of the build stands in.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_failed ERROR_QUIET)
    if(NOT git_failed AND commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
      set(epoch_from_git TRUE)
    endif()
  endif()
endif()
string(TIMESTAMP HDV_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP HDV_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(epoch_from_git)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

find_program(GZIP_EXECUTABLE gzip REQUIRED)
# Compressed the way Debian wants: best compression, no name or time stamp inside.
function(hdv_gzip file)
  execute_process(COMMAND ${GZIP_EXECUTABLE} -9nkf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

# Programs
install(TARGETS hdvistrel hdvistrel-emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET hdvistrel-cli)
  install(TARGETS hdvistrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Desktop menu, icons and software-centre metadata
install(FILES ${packaging}/${HDV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${HDV_APP_ID}.metainfo.xml.in ${generated}/${HDV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${HDV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/icons/hdvistrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${packaging}/icons/hdvistrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME hdvistrel.png)
endforeach()

# The headless service as a systemd user unit, installed but not enabled.
set(HDV_INSTALLED_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(${packaging}/systemd/hdvistrel.service.in ${generated}/hdvistrel.service @ONLY)
install(FILES ${generated}/hdvistrel.service DESTINATION lib/systemd/user)

# Manual pages
foreach(page hdvistrel hdvistrel-cli hdvistrel-emulator)
  configure_file(${packaging}/man/${page}.1.in ${generated}/man/${page}.1 @ONLY)
  hdv_gzip(${generated}/man/${page}.1)
  install(FILES ${generated}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Bash completion: one script for the three programs, found by bash-completion under each name.
set(completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${packaging}/completion/hdvistrel-cli DESTINATION ${completions})
foreach(alias hdvistrel hdvistrel-emulator)
  install(CODE "file(CREATE_LINK hdvistrel-cli \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${completions}/${alias}\" SYMBOLIC)")
endforeach()

# What a Debian package carries besides: the copyright file and a changelog.
set(HDV_PACKAGE_VERSION ${PROJECT_VERSION})
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
hdv_gzip(${generated}/changelog)
install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/hdvistrel)

# Debian package: cpack -G DEB in the build folder gives hdvistrel_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hdvistrel)
set(CPACK_PACKAGE_VENDOR Morva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${HDV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator's program for broadcast video logo generators")
# The long description; CPack puts the summary above it.
file(READ ${packaging}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HDV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, out of dpkg-shlibdeps' sight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
