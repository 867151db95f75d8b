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
  # What Debian asks of a package's documents, in every Linux installation:
  # the manual page and the changelog compressed (gzip -n, so that the
  # bytes do not depend on the time of the build), and the copyright file
  # in the machine-readable format, made from LICENSE.
  find_program(QOR_GZIP gzip REQUIRED)
  set(QOR_DOCS_DIR ${CMAKE_CURRENT_BINARY_DIR}/installed-docs)
  add_custom_command(OUTPUT ${QOR_DOCS_DIR}/qortimes.1.gz ${QOR_DOCS_DIR}/changelog.gz ${QOR_DOCS_DIR}/copyright
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOR_DOCS_DIR}
    COMMAND ${QOR_GZIP} -9 -n -c ${QOR_MANUAL} > ${QOR_DOCS_DIR}/qortimes.1.gz
    COMMAND ${QOR_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${QOR_DOCS_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE -DOUTPUT=${QOR_DOCS_DIR}/copyright
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-copyright.cmake
    DEPENDS ${QOR_MANUAL} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
      ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-copyright.cmake
    COMMENT "Compressing the manual page and the changelog, writing the copyright file")
  add_custom_target(qortimes_installed_docs ALL
    DEPENDS ${QOR_DOCS_DIR}/qortimes.1.gz ${QOR_DOCS_DIR}/changelog.gz ${QOR_DOCS_DIR}/copyright)
  install(TARGETS qortimes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QOR_DOCS_DIR}/qortimes.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE ${QOR_DOCS_DIR}/copyright ${QOR_DOCS_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples/work DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES examples/times017.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME qortimes)
set(CPACK_PACKAGE_VENDOR "the qortimes developers")
# Debian's Maintainer field needs an address: give the real one with
# -DQOR_PACKAGE_CONTACT when building packages to hand out.
set(QOR_PACKAGE_CONTACT "the qortimes developers <qortimes@example.org>" CACHE STRING
  "The packages' contact, a name and an address in angle brackets")
set(CPACK_PACKAGE_CONTACT "${QOR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
if(WIN32)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qortimes-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  # The symbol table is not needed: the traceback gives image names and
  # addresses only, from the dynamic symbols and unwind tables strip keeps.
  set(CPACK_STRIP_FILES ON)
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
