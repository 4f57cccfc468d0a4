include_guard(GLOBAL)
# Each folder of the source tree is a static library of its own, linking only the libraries of
# the floors below it (include-floors.txt): the programs then link them in the floors' order, and
# each library has a link check (quietlight_link_check) that fails on a call up a floor or
# sideways. Every library is made in the top of the build folder, so that a build from prebuilt
# libraries (cmake/PrebuiltLibraries.cmake) finds them side by side.

# The libraries, from the ground up, and what each links. The Wayland protocols' client code is
# generated (cmake/WaylandProtocols.cmake) and sits below the ground; the help viewer's parts
# (help) are ui/'s files that only the help viewer and the tests take.
set(QUIETLIGHT_LIBRARIES wayland_protocols base net dimmer ui help update tray app)
set(quietlight_wayland_protocols_links PkgConfig::WAYLAND)
set(quietlight_base_links quietlight_deps)
set(quietlight_net_links quietlight_update_deps)
set(quietlight_dimmer_links quietlight_base quietlight_wayland_protocols)
set(quietlight_ui_links quietlight_base quietlight_wayland_protocols)
set(quietlight_help_links quietlight_ui quietlight_base quietlight_help_deps)
set(quietlight_update_links quietlight_net quietlight_ui quietlight_base quietlight_update_deps)
set(quietlight_tray_links quietlight_ui quietlight_base)
set(quietlight_app_links quietlight_tray quietlight_dimmer quietlight_ui quietlight_base)

# The folder each library's files are in, for the floors.
set(quietlight_help_folder ui)

# The floor of each folder of include-floors.txt, from 0 at the ground, as quietlight_floor_<folder>.
function(quietlight_read_floors)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../include-floors.txt lines)
  set(floor 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    # A floor's line is one name and its folders; "platforms dimmer:" and "makers dimmer:" lines
    # say what lies inside one folder, not a floor.
    if(NOT line MATCHES "^[ \t]*[A-Za-z_]+:")
      continue()
    endif()
    string(REGEX REPLACE "^[^:]*:" "" folders "${line}")
    separate_arguments(folders)
    foreach(folder IN LISTS folders)
      set(quietlight_floor_${folder} ${floor} PARENT_SCOPE)
    endforeach()
    math(EXPR floor "${floor} + 1")
  endforeach()
endfunction()
quietlight_read_floors()

# The folder of library NAME (without its quietlight_ prefix) in OUT.
function(quietlight_library_folder name out)
  if(DEFINED quietlight_${name}_folder)
    set(${out} ${quietlight_${name}_folder} PARENT_SCOPE)
  else()
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()

# The table above held to the floors: a library of the project links only libraries of lower
# floors (or, for the help viewer's parts, of its own folder). The generated protocols' code is
# below the ground.
foreach(name IN LISTS QUIETLIGHT_LIBRARIES)
  quietlight_library_folder(${name} folder)
  set(floor -1)
  if(DEFINED quietlight_floor_${folder})
    set(floor ${quietlight_floor_${folder}})
  endif()
  foreach(link IN LISTS quietlight_${name}_links)
    if(link MATCHES "_deps$" OR NOT link MATCHES "^quietlight_(.*)$")
      continue()
    endif()
    quietlight_library_folder(${CMAKE_MATCH_1} link_folder)
    set(link_floor -1)
    if(DEFINED quietlight_floor_${link_folder})
      set(link_floor ${quietlight_floor_${link_folder}})
    endif()
    if(NOT link_folder STREQUAL folder AND NOT link_floor LESS floor)
      message(FATAL_ERROR "quietlight_${name} may not link ${link}: it is not on a lower floor (include-floors.txt)")
    endif()
  endforeach()
endforeach()

# quietlight_library(NAME SOURCES...): the static library quietlight_NAME of these sources,
# linking what the table gives it.
function(quietlight_library name)
  add_library(quietlight_${name} STATIC ${ARGN})
  set_target_properties(quietlight_${name} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Files are included by their path from the top of the tree ("base/settings.h").
  target_include_directories(quietlight_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quietlight_${name} PUBLIC ${quietlight_${name}_links})
endfunction()

# quietlight_link_check(NAME [SOURCES...]): a program of every file of quietlight_NAME and only
# the libraries that one links (with SOURCES, which the programs compile themselves): it links
# only while no file of the library calls into a higher floor or a folder beside its own. The
# programs alone would not always tell: a function of a higher floor that they use anyway is
# there to be found however the files call each other. Never run, only linked.
function(quietlight_link_check name)
  set(check quietlight_${name}_link_check)
  add_executable(${check} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link_check_main.cpp ${ARGN})
  target_link_libraries(${check} PRIVATE -Wl,--whole-archive quietlight_${name} -Wl,--no-whole-archive)
  quietlight_version_definition(${check} "${QUIETLIGHT_VERSION}")
  set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-checks)
endfunction()
