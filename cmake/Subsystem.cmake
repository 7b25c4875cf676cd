# tallyra_subsystem_library(<name>)
# The library tallyra_<name> of one subsystem folder: every .cpp/.h/.ui in it,
# include paths from the repository root, Qt SQL and Widgets over the support
# components. A folder with no sources yet gives an interface library.
function(tallyra_subsystem_library name)
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
  if(srcs)
    add_library(tallyra_${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(tallyra_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(tallyra_${name} ${scope} "${PROJECT_SOURCE_DIR}")
  target_link_libraries(tallyra_${name} ${scope} tallyra_support Qt6::Sql Qt6::Widgets)
endfunction()
