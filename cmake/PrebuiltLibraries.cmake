# quietlight_import_libraries(CORE_LIBRARY ROOT VENDOR): the program's three libraries as a build
# of the same sources already made them (the core given, the help and update libraries beside
# it), so that a release or a test builds a version in seconds.
function(quietlight_import_libraries core root vendor)
  get_filename_component(folder ${core} DIRECTORY)
  add_library(quietlight_core STATIC IMPORTED GLOBAL)
  set_target_properties(quietlight_core PROPERTIES IMPORTED_LOCATION ${core})
  target_include_directories(quietlight_core INTERFACE ${root})
  target_compile_definitions(quietlight_core INTERFACE QUIETLIGHT_VENDOR_NAME="${vendor}")
  target_link_libraries(quietlight_core INTERFACE quietlight_deps)
  add_library(quietlight_help STATIC IMPORTED GLOBAL)
  set_target_properties(quietlight_help PROPERTIES IMPORTED_LOCATION ${folder}/libquietlight_help.a)
  target_link_libraries(quietlight_help INTERFACE quietlight_core quietlight_help_deps)
  add_library(quietlight_update STATIC IMPORTED GLOBAL)
  set_target_properties(quietlight_update PROPERTIES
    IMPORTED_LOCATION ${folder}/libquietlight_update.a)
  target_link_libraries(quietlight_update INTERFACE quietlight_core quietlight_update_deps)
endfunction()
