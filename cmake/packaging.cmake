# The version the program reports, installation, and packages (CPack):
# a .tar.gz and a .deb on Linux, a .zip from the Windows cross build.
# packaging/build-packages builds all three.

# The extraction layer answers --version.
target_compile_definitions(qor_extraction_objects PRIVATE QORTIMES_VERSION="${PROJECT_VERSION}")

set(QOR_MANUAL ${CMAKE_CURRENT_SOURCE_DIR}/doc/qortimes.1)

if(WIN32)
  # One folder: the program beside its README, licence and manual as text.
  install(TARGETS qortimes RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  install(DIRECTORY examples/work DESTINATION examples)
  install(FILES examples/times017.dat DESTINATION examples)
  # The manual as plain text, made by groff on the build machine, with the
  # CR LF line ends of Windows text.
  find_program(QOR_GROFF groff)
  if(QOR_GROFF)
    set(QOR_MANUAL_TEXT ${CMAKE_CURRENT_BINARY_DIR}/qortimes.txt)
    add_custom_command(OUTPUT ${QOR_MANUAL_TEXT}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${QOR_GROFF} -DMANUAL=${QOR_MANUAL} -DOUTPUT=${QOR_MANUAL_TEXT}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/render-manual.cmake
      DEPENDS ${QOR_MANUAL} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/render-manual.cmake
      COMMENT "Rendering the manual as text")
    add_custom_target(qortimes_manual_text ALL DEPENDS ${QOR_MANUAL_TEXT})
    install(FILES ${QOR_MANUAL_TEXT} DESTINATION .)
  else()
    message(WARNING "groff not found: the Windows package will lack the manual as text (qortimes.txt)")
  endif()
else()
  include(GNUInstallDirs)
  install(TARGETS qortimes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QOR_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples/work DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES examples/times017.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME qortimes)
set(CPACK_PACKAGE_VENDOR "the qortimes developers")
set(CPACK_PACKAGE_CONTACT "the qortimes developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qortimes-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  find_program(QOR_DPKG dpkg)
  if(QOR_DPKG)
    execute_process(COMMAND ${QOR_DPKG} --print-architecture
      OUTPUT_VARIABLE QOR_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    set(QOR_DEB_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(CPACK_PACKAGE_FILE_NAME qortimes-${PROJECT_VERSION}-linux-${QOR_DEB_ARCHITECTURE})
  # The .tar.gz unpacks to one folder holding bin/ and share/.
  set(CPACK_ARCHIVE_TGZ_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QOR_DEB_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The synopsis is the summary; this is the text below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qortimes reads a control file (qor.inp) in its working directory, finds the
raw data file it names and writes a times file with one fixed-field record
per data block. It reimplements a legacy console utility: file formats,
diagnostics and exit statuses are the ones existing scripts depend on.")
  # The libraries' packages, found by dpkg-shlibdeps (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
