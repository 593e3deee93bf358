# Run by "cmake --install": writes hetong.desktop into the program folder,
# pointing at the program and icon installed there.
set(HETONG_DIR "${CMAKE_INSTALL_PREFIX}")
set(_target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/hetong.desktop")
message(STATUS "Installing: ${_target}")
configure_file("${HETONG_DESKTOP_TEMPLATE}" "${_target}" @ONLY)
file(CHMOD "${_target}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
