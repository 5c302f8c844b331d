# prasket_bundle(<Name> CLASS <principal class> SOURCES ... [RESOURCES ...] [DESTINATION <folder>]
#                [INFO_PLIST <template>] [DEFINITIONS ...] [NO_INSTALL])
#
# Builds the bundle folder <DESTINATION>/<Name>.plugin (the build tree's Plug-Ins folder unless
# DESTINATION is given): Contents/Info.plist from the template (NSPrincipalClass, the executable
# and identifier filled in), Contents/Linux/<Name>.so linked with the bundle kit, and
# Contents/Resources/ with the listed files. `cmake --install` puts the same folder into
# <prefix>/lib/prasket/Plug-Ins unless NO_INSTALL is given.
#
# The shared object hides every symbol but the SDK's entry, so the kit and classes each bundle
# compiles in never meet another bundle's copies.
set(PRASKET_BUNDLE_INFO_PLIST "${CMAKE_CURRENT_LIST_DIR}/BundleInfo.plist.in")

function(prasket_bundle name)
  cmake_parse_arguments(ARG "NO_INSTALL" "CLASS;DESTINATION;INFO_PLIST" "SOURCES;RESOURCES;DEFINITIONS" ${ARGN})
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION "${PRASKET_BUILD_PLUGINS}")
  endif()
  if(NOT ARG_INFO_PLIST)
    set(ARG_INFO_PLIST "${PRASKET_BUNDLE_INFO_PLIST}")
  endif()
  set(bundle "${ARG_DESTINATION}/${name}.plugin")
  set(target "bundle_${name}")

  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE prasket_plugin_kit)
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/Linux"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")

  set(PLUGIN_CLASS "${ARG_CLASS}")
  set(PLUGIN_EXECUTABLE "${name}")
  set(PLUGIN_IDENTIFIER "org.prasket.plugin.${name}")
  configure_file("${ARG_INFO_PLIST}" "${bundle}/Contents/Info.plist" @ONLY)
  set(resources "")
  foreach(resource IN LISTS ARG_RESOURCES)
    get_filename_component(file "${resource}" NAME)
    configure_file("${resource}" "${bundle}/Contents/Resources/${file}" COPYONLY)
    list(APPEND resources "${bundle}/Contents/Resources/${file}")
  endforeach()

  if(NOT ARG_NO_INSTALL)
    set(installed "${CMAKE_INSTALL_LIBDIR}/prasket/Plug-Ins/${name}.plugin/Contents")
    install(TARGETS ${target} LIBRARY DESTINATION "${installed}/Linux")
    install(FILES "${bundle}/Contents/Info.plist" DESTINATION "${installed}")
    if(resources)
      install(FILES ${resources} DESTINATION "${installed}/Resources")
    endif()
  endif()
endfunction()
