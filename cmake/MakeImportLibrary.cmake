# Makes the module-definition file and the import library of the C entry
# points from the DLL's own export table, so that both list exactly what the
# DLL exports with C linkage (the C++ entry points, whose names are
# type-decorated, are for MinGW hosts and stay out).
#   cmake -DDLL=zefarchiver.dll -DOBJDUMP=... -DDLLTOOL=... -DDEF_FILE=... -DLIBRARY=...
#     -P MakeImportLibrary.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" table "${dump}")
string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" rows "${table}")
get_filename_component(dll_name ${DLL} NAME)
set(def "; The entry points of ${dll_name} with C linkage, for an import library\n")
string(APPEND def "; that Microsoft's linker reads (lib /def: makes one from this file).\n")
string(APPEND def "; The C++ entry points are for MinGW-w64 hosts (libzefarchiver.dll.a).\n")
string(APPEND def "LIBRARY ${dll_name}\nEXPORTS\n")
set(count 0)
foreach(row IN LISTS rows)
  if(row MATCHES "^[ \t]*\\[ *[0-9]+\\] ([A-Za-z_][A-Za-z0-9_]*)$")
    set(symbol ${CMAKE_MATCH_1})
    # Itanium-mangled C++ names start with _Z.
    if(NOT symbol MATCHES "^_Z")
      string(APPEND def "    ${symbol}\n")
      math(EXPR count "${count} + 1")
    endif()
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no C entry points found in the export table of ${DLL}")
endif()
file(WRITE ${DEF_FILE} "${def}")
execute_process(COMMAND ${DLLTOOL} -m i386:x86-64 -d ${DEF_FILE} -l ${LIBRARY}
  COMMAND_ERROR_IS_FATAL ANY)
