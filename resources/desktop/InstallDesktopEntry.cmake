# Run at install time: writes the desktop entry with Exec holding the installed executable's
# full path, quoted by the Desktop Entry rules (so a prefix with blanks works).
set(exe "${CMAKE_INSTALL_PREFIX}/${QL_BINDIR}/quietlight")
if(NOT IS_ABSOLUTE "${exe}")
  get_filename_component(exe "${exe}" ABSOLUTE)
endif()
# Inside the quotes, \ " ` $ are escaped with a backslash; then the string value itself
# escapes each backslash once more.
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${exe}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(QUIETLIGHT_EXEC "\"${quoted}\"")
set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QL_DATADIR}/applications")
configure_file("${QL_ENTRY_TEMPLATE}" "${dest}/${QL_ENTRY_NAME}" @ONLY)
message(STATUS "Installing: ${dest}/${QL_ENTRY_NAME}")
