# The libraries Quietlight builds on, as one interface target `quietlight_deps`. Shared with the
# tests' own small builds of the program.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS html net core base)
include(${wxWidgets_USE_FILE})
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(XDEPS REQUIRED IMPORTED_TARGET x11 xext xscrnsaver)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto>=1.1.1)
# Wayland sessions: layer-shell overlays and the compositors' idle notifications.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client gtk-layer-shell-0)

if(NOT TARGET quietlight_deps)
  add_library(quietlight_deps INTERFACE)
  target_link_libraries(quietlight_deps INTERFACE ${wxWidgets_LIBRARIES}
    PkgConfig::GTK3 PkgConfig::XDEPS PkgConfig::GIO PkgConfig::CURL PkgConfig::TINYXML2
    PkgConfig::LIBCRYPTO PkgConfig::WAYLAND)
endif()
