# Run by CPack on the staged tree, before it is packed: a Debian package keeps the licence as
# doc/PACKAGE/copyright, carries a changelog.gz and gzipped manual pages; `cmake --install` leaves
# them plain under their own names, as a person installing by hand expects.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "No ${doc} in the staged package")
endif()

file(RENAME "${doc}/LICENSE" "${doc}/copyright")
file(WRITE "${doc}/changelog"
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=low\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_INTRO_PACKAGE_DATE}\n")

# intro's page is vga-intro(1), as intro(1) is the manual's introduction to user commands.
set(overrides "${usr}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(WRITE "${overrides}/${CPACK_PACKAGE_NAME}" "no-manual-page [usr/bin/intro]\n")

file(CHMOD "${doc}/changelog" "${overrides}/${CPACK_PACKAGE_NAME}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB pages "${usr}/share/man/man*/*")
# -n keeps name and time out of the header, so the same tree packs to the same bytes.
foreach(file IN LISTS pages ITEMS "${doc}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
