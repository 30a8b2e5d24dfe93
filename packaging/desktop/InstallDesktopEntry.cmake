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
# Written straight to its place, with nothing shared in the build folder, so two installs at
# once (a test's and a package's) cannot meet.
get_filename_component(_name "${GANTRIX_DESKTOP_TEMPLATE}" NAME_WLE)
file(READ "${GANTRIX_DESKTOP_TEMPLATE}" _template)
string(CONFIGURE "${_template}" _entry @ONLY)
set(_entry_path "${CMAKE_INSTALL_PREFIX}/share/applications/${_name}")
message(STATUS "Installing: $ENV{DESTDIR}${_entry_path}")
file(WRITE "$ENV{DESTDIR}${_entry_path}" "${_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_entry_path}")
