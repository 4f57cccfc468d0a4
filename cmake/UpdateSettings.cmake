# The update settings: where updates come from and how they are trusted.

# Refuses settings that would weaken the update: the site must be HTTPS, the bundle a file,
# the key 32 bytes of base64.
function(quietlight_check_update_settings)
  if(NOT QUIETLIGHT_UPDATE_URL MATCHES "^https://[^/ \"\\\\]+/([^ \"\\\\]*/)?$")
    message(FATAL_ERROR
      "QUIETLIGHT_UPDATE_URL must be an HTTPS URL ending in /, got '${QUIETLIGHT_UPDATE_URL}'")
  endif()
  if(NOT QUIETLIGHT_CA_BUNDLE STREQUAL "" AND NOT IS_ABSOLUTE "${QUIETLIGHT_CA_BUNDLE}")
    message(FATAL_ERROR "QUIETLIGHT_CA_BUNDLE must be an absolute path, got '${QUIETLIGHT_CA_BUNDLE}'")
  endif()
  if(QUIETLIGHT_CA_BUNDLE MATCHES "[\"\\\\]")
    message(FATAL_ERROR "QUIETLIGHT_CA_BUNDLE holds a quote or a backslash")
  endif()
  string(LENGTH "${QUIETLIGHT_UPDATE_PUBKEY}" key_length)
  if(NOT QUIETLIGHT_UPDATE_PUBKEY STREQUAL "" AND
     (NOT key_length EQUAL 44 OR NOT QUIETLIGHT_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=$"))
    message(FATAL_ERROR
      "QUIETLIGHT_UPDATE_PUBKEY must be the base64 of a 32-byte Ed25519 key (44 characters)")
  endif()
  if(DEFINED QUIETLIGHT_VERSION AND NOT QUIETLIGHT_VERSION MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)( (Beta|RC1|RC2|RC3))?$")
    message(FATAL_ERROR "QUIETLIGHT_VERSION must be major.minor.patch, optionally followed by a blank "
      "and Beta, RC1, RC2 or RC3, got '${QUIETLIGHT_VERSION}'")
  endif()
  if(QUIETLIGHT_UPDATE_PUBKEY STREQUAL "")
    message(STATUS "QUIETLIGHT_UPDATE_PUBKEY is empty: this build will never start an installer")
  endif()
endfunction()

# quietlight_update_definitions(TARGET URL CA_BUNDLE PUBKEY): compiles update/update_settings.cpp
# of TARGET with these values, and with QUIETLIGHT_PACKAGED as the caller has it (a system
# package's updates come from its package manager).
function(quietlight_update_definitions target url ca key)
  if(QUIETLIGHT_PACKAGED)
    set(packaged 1)
  else()
    set(packaged 0)
  endif()
  target_compile_definitions(${target} PRIVATE
    QUIETLIGHT_UPDATE_URL="${url}" QUIETLIGHT_CA_BUNDLE="${ca}" QUIETLIGHT_UPDATE_PUBKEY="${key}"
    QUIETLIGHT_PACKAGED=${packaged})
endfunction()

# quietlight_version_definition(TARGET VERSION): links into TARGET base/app_version.cpp compiled
# with VERSION, as an object library of its own, so that a new version recompiles that one file
# (a definition on a file of TARGET itself would change the flags of all of TARGET's files).
function(quietlight_version_definition target version)
  get_filename_component(root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
  add_library(${target}_version OBJECT ${root}/base/app_version.cpp)
  target_include_directories(${target}_version PRIVATE ${root})
  target_compile_definitions(${target}_version PRIVATE QUIETLIGHT_VERSION="${version}")
  target_link_libraries(${target}_version PRIVATE quietlight_deps)
  target_link_libraries(${target} PRIVATE ${target}_version)
endfunction()

# quietlight_update_program(TARGET URL CA_BUNDLE PUBKEY VERSION): the update program with these
# update settings and this version, from the update library (quietlight_update).
function(quietlight_update_program target url ca key version)
  get_filename_component(root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
  add_executable(${target} ${root}/update/update_program.cpp ${root}/update/update_settings.cpp)
  target_include_directories(${target} PRIVATE ${root})
  quietlight_update_definitions(${target} ${url} "${ca}" "${key}")
  quietlight_version_definition(${target} "${version}")
  target_link_libraries(${target} PRIVATE quietlight_update)
endfunction()
