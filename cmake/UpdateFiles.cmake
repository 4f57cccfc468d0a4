# The update site's two files, named here only: the program fetches them from the site's
# download folder, the installer calls itself by the first in what it says, and the release tool
# writes both.
set(QUIETLIGHT_INSTALLER_NAME "QuietlightSetup.run")
set(QUIETLIGHT_UPDATE_DOCUMENT_NAME "QuietlightUpdate.xml")

# quietlight_update_file_names(TARGET): the two names as string macros for TARGET's update code
# and for what links TARGET.
function(quietlight_update_file_names target)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_compile_definitions(${target} ${scope}
    QUIETLIGHT_INSTALLER_NAME="${QUIETLIGHT_INSTALLER_NAME}"
    QUIETLIGHT_UPDATE_DOCUMENT_NAME="${QUIETLIGHT_UPDATE_DOCUMENT_NAME}")
endfunction()

# quietlight_release_files(): what a release takes from this build besides the program.
# - update-files.json in the build folder: the two names, for the release tool.
# - the installer's header (tools/installer/setup-header.sh) with its name filled in, installed
#   as share/quietlight-release/setup-header.sh: tools/installer/make-installer.sh makes the
#   installer of an installed tree from the header that tree's build made, and leaves that folder
#   out of the payload.
function(quietlight_release_files)
  get_filename_component(root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
  file(WRITE "${CMAKE_BINARY_DIR}/update-files.json"
    "{\"installer\": \"${QUIETLIGHT_INSTALLER_NAME}\", \"document\": \"${QUIETLIGHT_UPDATE_DOCUMENT_NAME}\"}\n")
  set(template "${root}/tools/installer/setup-header.sh")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${template}")
  file(READ "${template}" header)
  # Only this placeholder is filled here; the others are the installer's version and payload,
  # filled when it is made.
  string(REPLACE "@INSTALLER_NAME@" "${QUIETLIGHT_INSTALLER_NAME}" header "${header}")
  file(WRITE "${CMAKE_BINARY_DIR}/installer/setup-header.sh" "${header}")
  # A system package is never made into an installer: it carries none of it.
  if(NOT QUIETLIGHT_PACKAGED)
    install(FILES "${CMAKE_BINARY_DIR}/installer/setup-header.sh" DESTINATION share/quietlight-release)
  endif()
endfunction()
