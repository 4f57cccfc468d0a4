# quietlight_import_libraries(TOP_LIBRARY ROOT VENDOR): the program's libraries as a build of the
# same sources already made them (the top one given, libquietlight_app.a, every other beside
# it; cmake/FolderLibraries.cmake names them and their links), so that a release or a test
# builds a version in seconds.
include(${CMAKE_CURRENT_LIST_DIR}/FolderLibraries.cmake)

function(quietlight_import_libraries top root vendor)
  get_filename_component(folder ${top} DIRECTORY)
  foreach(name IN LISTS QUIETLIGHT_LIBRARIES)
    add_library(quietlight_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(quietlight_${name} PROPERTIES
      IMPORTED_LOCATION ${folder}/libquietlight_${name}.a)
    target_link_libraries(quietlight_${name} INTERFACE ${quietlight_${name}_links})
  endforeach()
  target_include_directories(quietlight_base INTERFACE ${root})
  target_compile_definitions(quietlight_base INTERFACE QUIETLIGHT_VENDOR_NAME="${vendor}")
endfunction()
