# The fast codecs. ISA-L (libisal) inflates and computes CRC-32 on every
# read path; libdeflate compresses entries of up to 1 MiB, and the 1 MiB
# blocks of longer ones, in one call each. Each
# is AUTO (used when pkg-config finds it), ON (required) or OFF; without one,
# zlib takes its role. The Windows cross build has neither (Debian ships no
# MinGW builds of them), so AUTO means OFF there.
set(ZEF_WITH_ISAL AUTO CACHE STRING "Inflate and CRC-32 with ISA-L: AUTO, ON or OFF")
set(ZEF_WITH_LIBDEFLATE AUTO CACHE STRING "Whole-entry deflate with libdeflate: AUTO, ON or OFF")
set_property(CACHE ZEF_WITH_ISAL PROPERTY STRINGS AUTO ON OFF)
set_property(CACHE ZEF_WITH_LIBDEFLATE PROPERTY STRINGS AUTO ON OFF)

find_package(PkgConfig QUIET)

set(ZEF_CODEC_LIBRARIES ZLIB::ZLIB)
set(ZEF_CODEC_DEFINITIONS "")

# zef_find_codec(VAR MODULE): sets ZEF_VAR_FOUND and the target PkgConfig::VAR,
# adds the target to ZEF_CODEC_LIBRARIES when found, and ZEF_WITH_VAR=1 or 0
# to ZEF_CODEC_DEFINITIONS.
function(zef_find_codec var module)
  set(choice ${ZEF_WITH_${var}})
  set(found FALSE)
  if(choice STREQUAL "AUTO" AND (WIN32 OR CMAKE_CROSSCOMPILING))
    set(choice OFF)
  endif()
  if(NOT choice STREQUAL "OFF" AND PKG_CONFIG_FOUND)
    pkg_check_modules(${var} QUIET IMPORTED_TARGET GLOBAL ${module})
    set(found ${${var}_FOUND})
  endif()
  if(choice STREQUAL "ON" AND NOT found)
    message(FATAL_ERROR "ZEF_WITH_${var}=ON but pkg-config does not find ${module}")
  endif()
  set(ZEF_${var}_FOUND ${found} PARENT_SCOPE)
  if(found)
    set(ZEF_CODEC_LIBRARIES ${ZEF_CODEC_LIBRARIES} PkgConfig::${var} PARENT_SCOPE)
    set(ZEF_CODEC_DEFINITIONS ${ZEF_CODEC_DEFINITIONS} ZEF_WITH_${var}=1 PARENT_SCOPE)
  else()
    set(ZEF_CODEC_DEFINITIONS ${ZEF_CODEC_DEFINITIONS} ZEF_WITH_${var}=0 PARENT_SCOPE)
  endif()
endfunction()

zef_find_codec(ISAL libisal)
zef_find_codec(LIBDEFLATE libdeflate)
message(STATUS "Codecs: ISA-L ${ZEF_ISAL_FOUND}, libdeflate ${ZEF_LIBDEFLATE_FOUND} (zlib for every role without one)")
