# Run by `cmake --install`: writes the menu entry with the full path of the installed intro,
# which is known only once the prefix is (`cmake --install --prefix` chooses it then), and
# installs it. Set by the caller: desktop_template, desktop_work, desktop_bindir,
# desktop_datadir and INTRO_PACKAGE_NAME.
set(program "${desktop_bindir}/intro")
cmake_path(ABSOLUTE_PATH program BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)

# The Exec key's own rules: a path with a space or another reserved character goes in double
# quotes, with " ` $ and \ escaped in them; % is doubled; then the value escapes backslashes.
set(desktop_exec "${program}")
string(REPLACE "%" "%%" desktop_exec "${desktop_exec}")
if(desktop_exec MATCHES "[^A-Za-z0-9_./+,:@=%-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" desktop_exec "${desktop_exec}")
  set(desktop_exec "\"${desktop_exec}\"")
endif()
string(REPLACE "\\" "\\\\" desktop_exec "${desktop_exec}")

# Concurrent installs into other prefixes must not share the file, hence a folder per prefix.
string(MD5 prefix_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${desktop_work}/${prefix_key}/${INTRO_PACKAGE_NAME}.desktop")
configure_file("${desktop_template}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${desktop_datadir}/applications" TYPE FILE
     FILES "${entry}")
