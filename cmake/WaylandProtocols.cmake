# Client code for the Wayland protocols the idle watch and window activation speak, generated
# with wayland-scanner from the protocol descriptions that Debian's wayland-protocols and
# plasma-wayland-protocols install.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(PLASMA_WAYLAND_PROTOCOLS_DIR /usr/share/plasma-wayland-protocols CACHE PATH
    "Folder of plasma-wayland-protocols' descriptions (idle.xml)")

# wayland_client_protocol(XML NAME OUT_SOURCES): NAME-client-protocol.h and NAME-protocol.c in
# the build folder; the C file is appended to OUT_SOURCES.
function(wayland_client_protocol xml name out_sources)
  set(dir ${CMAKE_BINARY_DIR}/wayland)
  set(header ${dir}/${name}-client-protocol.h)
  set(code ${dir}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} ${header} VERBATIM)
  set(${out_sources} ${${out_sources}} ${code} ${header} PARENT_SCOPE)
endfunction()

set(WAYLAND_PROTOCOL_SOURCES)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
wayland_client_protocol(${WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml
                        ext-idle-notify-v1 WAYLAND_PROTOCOL_SOURCES)
wayland_client_protocol(${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml kde-idle WAYLAND_PROTOCOL_SOURCES)
# Bringing the help viewer's window forward.
wayland_client_protocol(${WAYLAND_PROTOCOLS_DIR}/staging/xdg-activation/xdg-activation-v1.xml
                        xdg-activation-v1 WAYLAND_PROTOCOL_SOURCES)

# The layer-shell module's own overlay surfaces: the layer shell (the part of it this program
# speaks is described in protocols/, as no Debian package installs the protocol), the viewporter
# and single-pixel buffers. The layer shell's popups name xdg-shell's, so its code comes too.
set(LAYER_SURFACE_PROTOCOL_SOURCES)
wayland_client_protocol(${CMAKE_SOURCE_DIR}/protocols/overlay-layer-shell.xml
                        overlay-layer-shell LAYER_SURFACE_PROTOCOL_SOURCES)
wayland_client_protocol(${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
                        xdg-shell LAYER_SURFACE_PROTOCOL_SOURCES)
wayland_client_protocol(${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
                        viewporter LAYER_SURFACE_PROTOCOL_SOURCES)
wayland_client_protocol(
  ${WAYLAND_PROTOCOLS_DIR}/staging/single-pixel-buffer/single-pixel-buffer-v1.xml
  single-pixel-buffer-v1 LAYER_SURFACE_PROTOCOL_SOURCES)
