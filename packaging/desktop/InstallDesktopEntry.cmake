# Runs at install time: writes the desktop entry with the Exec of the binary under the prefix
# being installed to, then installs it. GANTRIX_DESKTOP_TEMPLATE names the configured template.
set(_program "${CMAKE_INSTALL_PREFIX}/bin/gantrix-app")
if(_program MATCHES "^[A-Za-z0-9_./+-]+$")
  set(GANTRIX_EXEC "${_program}")
else()
  # A quoted argument: percent signs doubled, the four specials escaped, then the backslashes
  # of the escapes doubled again as the desktop entry's string rule asks.
  string(REPLACE "%" "%%" _quoted "${_program}")
  string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
  string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
  string(REPLACE "`" "\\`" _quoted "${_quoted}")
  string(REPLACE "$" "\\$" _quoted "${_quoted}")
  string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
  set(GANTRIX_EXEC "\"${_quoted}\"")
endif()
get_filename_component(_name "${GANTRIX_DESKTOP_TEMPLATE}" NAME_WLE)
get_filename_component(_dir "${GANTRIX_DESKTOP_TEMPLATE}" DIRECTORY)
configure_file("${GANTRIX_DESKTOP_TEMPLATE}" "${_dir}/install/${_name}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${_dir}/install/${_name}")
