# Windows resources of the shipped binaries: a version resource whose file
# and product versions are the project's version, and optionally an
# application manifest.
#
#   zef_add_version_resource(TARGET DESCRIPTION "text" [MANIFEST file])
#
# MANIFEST embeds the file as the program's manifest (resource 1 of type
# RT_MANIFEST), read by Windows when the program starts. Does nothing on
# other systems.
function(zef_add_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;MANIFEST" "")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(ZEF_RC_FILE_TYPE VFT_DLL)
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(ZEF_RC_FILE_TYPE VFT_APP)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  get_target_property(prefix ${target} PREFIX)
  if(NOT prefix)
    set(prefix "")
  endif()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(ZEF_RC_INTERNAL_NAME ${prefix}${output_name})
  set(ZEF_RC_FILE_NAME ${prefix}${output_name}${suffix})
  set(ZEF_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(ZEF_RC_EXTRA "")
  if(arg_MANIFEST)
    get_filename_component(manifest "${arg_MANIFEST}" ABSOLUTE)
    # 1 is CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 is RT_MANIFEST.
    set(ZEF_RC_EXTRA "1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(arg_MANIFEST)
    # windres reads the manifest while it compiles the resource file.
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${manifest}")
  endif()
endfunction()
