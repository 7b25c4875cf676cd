# The file version the console carries, set in one place: the top project()
# line (PROJECT_VERSION), or
# -DTALLYRA_FILE_VERSION=... when configuring. Every executable that carries a
# version gets it from tallyra_stamp_file_version below.
set(TALLYRA_FILE_VERSION "${PROJECT_VERSION}" CACHE STRING "file version stamped into the executable")

# tallyra_stamp_file_version(target version)
# Gives target its fixed file-information record:
#  - on Windows a real version resource (VS_VERSIONINFO), compiled by the
#    resource compiler (windres or rc) from cmake/version_resource.rc.in;
#  - elsewhere a generated source that lays the same record out in a section
#    of the executable (cmake/file_version.c.in), where the version reader
#    finds it exactly as it would in a PE file.
function(tallyra_stamp_file_version target version)
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts n)
  if(NOT n EQUAL 4)
    message(FATAL_ERROR "file version must have four parts: ${version}")
  endif()
  foreach(p IN LISTS parts)
    if(NOT p MATCHES "^[0-9]+$" OR p GREATER 65535)
      message(FATAL_ERROR "file version parts are numbers from 0 to 65535: ${version}")
    endif()
  endforeach()
  list(GET parts 0 V_MAJOR)
  list(GET parts 1 V_MINOR)
  list(GET parts 2 V_PATCH)
  list(GET parts 3 V_TWEAK)
  if(WIN32)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version_resource.rc.in" "${out}" @ONLY)
  else()
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_file_version.c")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/file_version.c.in" "${out}" @ONLY)
  endif()
  target_sources(${target} PRIVATE "${out}")
endfunction()
