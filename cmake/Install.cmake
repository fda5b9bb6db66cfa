# Installation: headers, the versioned shared library with its SONAME links,
# the zef tool, a CMake package (find_package(zefarchiver) gives
# zefarchiver::zefarchiver) and the pkg-config file zefarchiver.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZEF_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zefarchiver)

install(TARGETS zefarchiver EXPORT zefarchiverTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zefarchiver
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
if(TARGET zef)
  install(TARGETS zef RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(WIN32)
  # For hosts built with Microsoft's tools: the C entry points' import
  # library and the module-definition file it was made from.
  install(FILES ${ZEF_MSVC_IMPORT_LIBRARY} ${ZEF_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  # What is shipped carries no debug information nor symbol table (the
  # exports stay); the build tree keeps both.
  set(zef_shipped zefarchiver)
  if(TARGET zef)
    list(APPEND zef_shipped zef)
  endif()
  foreach(target IN LISTS zef_shipped)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

install(EXPORT zefarchiverTargets
  NAMESPACE zefarchiver::
  FILE zefarchiverTargets.cmake
  DESTINATION ${ZEF_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zefarchiverConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zefarchiverConfig.cmake
  INSTALL_DESTINATION ${ZEF_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zefarchiverConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/zefarchiverConfig.cmake
  ${PROJECT_BINARY_DIR}/zefarchiverConfigVersion.cmake
  DESTINATION ${ZEF_CMAKE_PACKAGE_DIR})

# The .pc file finds its prefix from where it lies, so that an install with
# cmake --install --prefix elsewhere stays right.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZEF_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  set(ZEF_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH zef_pc_up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" zef_pc_up "${zef_pc_up}")
  set(ZEF_PC_PREFIX "\${pcfiledir}/${zef_pc_up}")
  set(ZEF_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZEF_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(ZEF_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zefarchiver.pc.in
  ${PROJECT_BINARY_DIR}/zefarchiver.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zefarchiver.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
