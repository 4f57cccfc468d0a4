# The libraries Quietlight builds on, as interface targets: `quietlight_deps` for the resident
# program, `quietlight_help_deps` for its help viewer (the toolkit's HTML library) and
# `quietlight_update_deps` for the update program (transfers, the document's reader, the
# signature check and the offer's HTML view), which the resident program must not load. Shared
# with the tests' own small builds of the programs.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS html core base)
include(${wxWidgets_USE_FILE})
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(XDEPS REQUIRED IMPORTED_TARGET x11 xext xscrnsaver)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto>=1.1.1)
# Wayland sessions: the compositors' idle notifications, and layer-shell overlays (the library
# only in a module of its own, which the resident program loads where it can use it).
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(LAYER_SHELL REQUIRED IMPORTED_TARGET gtk-layer-shell-0)

if(NOT TARGET quietlight_deps)
  # The toolkit's libraries without its HTML and network libraries, and the HTML one alone (no
  # program uses the network one: the transfers are libcurl's, the single-instance channel is
  # a socket of its own).
  set(quietlight_wx_html ${wxWidgets_LIBRARIES})
  list(FILTER quietlight_wx_html INCLUDE REGEX "_html")
  set(quietlight_wx_plain ${wxWidgets_LIBRARIES})
  list(FILTER quietlight_wx_plain EXCLUDE REGEX "_html|_net")
  add_library(quietlight_deps INTERFACE)
  target_link_libraries(quietlight_deps INTERFACE ${quietlight_wx_plain}
    PkgConfig::GTK3 PkgConfig::XDEPS PkgConfig::GIO PkgConfig::WAYLAND ${CMAKE_DL_LIBS})
  add_library(quietlight_help_deps INTERFACE)
  target_link_libraries(quietlight_help_deps INTERFACE ${quietlight_wx_html} quietlight_deps)
  add_library(quietlight_update_deps INTERFACE)
  target_link_libraries(quietlight_update_deps INTERFACE ${quietlight_wx_html}
    PkgConfig::CURL PkgConfig::TINYXML2 PkgConfig::LIBCRYPTO quietlight_deps)
endif()
