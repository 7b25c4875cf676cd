# The Windows build of the Qt-free layer (windows/CMakeLists.txt), made as part
# of this build with Debian's MinGW-w64:
#  - build/windows:      64-bit, its test programs registered with this CTest
#                        (names windows/..., label windows) and run under Wine;
#  - build/windows-i686: 32-bit, compiled and linked only, as the 32-bit
#                        console would be (32-bit programs cannot run here).
# Both are configured with TALLYRA_FILE_VERSION of this build, so the version
# resource and the ELF stamp carry the same version.
if(WIN32)
  return() # building on Windows itself: nothing to cross-build
endif()
include(ExternalProject)

option(TALLYRA_WINDOWS_BUILD "Cross-build the Qt-free layer for Windows and test it under Wine" ON)
find_program(TALLYRA_MINGW64_CXX x86_64-w64-mingw32-g++-posix)
find_program(TALLYRA_MINGW32_CXX i686-w64-mingw32-g++-posix)

set(windows_build "${CMAKE_BINARY_DIR}/windows")
set(windows_i686_build "${CMAKE_BINARY_DIR}/windows-i686")

if(NOT TALLYRA_WINDOWS_BUILD)
  return()
endif()

if(NOT TALLYRA_MINGW64_CXX OR NOT TALLYRA_MINGW32_CXX)
  # Not a reason to stop the Linux build, but no silent pass either.
  message(WARNING "MinGW-w64 (-posix) not found: the Windows build is left out (scripts/install-deps.sh installs it)")
  add_test(NAME windows/toolchain
           COMMAND sh -c "echo 'MinGW-w64 not found: run scripts/install-deps.sh and configure again'; exit 1")
  set_tests_properties(windows/toolchain PROPERTIES LABELS windows)
  return()
endif()

foreach(width IN ITEMS x86_64 i686)
  if(width STREQUAL "x86_64")
    set(name tallyra_windows)
    set(dir "${windows_build}")
    set(run_tests ON)
  else()
    set(name tallyra_windows_i686)
    set(dir "${windows_i686_build}")
    set(run_tests OFF)
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/windows"
    BINARY_DIR "${dir}"
    CMAKE_ARGS
      "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64-${width}.cmake"
      -DCMAKE_BUILD_TYPE=Release
      "-DTALLYRA_FILE_VERSION=${TALLYRA_FILE_VERSION}"
      -DTALLYRA_WINDOWS_TESTS=${run_tests}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endforeach()

# The whole console for Windows, from this project's own CMake: a build of
# this very source tree with the MinGW-w64 toolchain and the Windows Qt of
# scripts/windows-sdk.sh (build/windows-console: TallyraAuth.exe,
# tallyra-release.exe, the driver plugin, deploy/ and the NSIS installer).
# Only where that SDK has been built; the test command builds it first.
set(windows_console_build "${CMAKE_BINARY_DIR}/windows-console")
execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/windows-sdk.sh" --print-prefix
                OUTPUT_VARIABLE TALLYRA_WINDOWS_SDK OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE sdk_missing ERROR_QUIET)
if(sdk_missing)
  message(STATUS "No Windows SDK built (bash scripts/windows-sdk.sh): the Windows console is left out")
  set(TALLYRA_WINDOWS_SDK "")
else()
  message(STATUS "Windows console: Qt for Windows from ${TALLYRA_WINDOWS_SDK}")
  # The self-update test's release key (made once by this build's release
  # tool; the secret half stays in this build folder): the Windows build links
  # this release and the next one trusting it (update-test/).
  set(update_test_key "${CMAKE_BINARY_DIR}/update-test-key")
  # Made only when missing (no dependency on the tool's file): a new pair at
  # every relink of the tool would no longer match the consoles built before.
  add_custom_command(OUTPUT "${update_test_key}/public"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${update_test_key}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${update_test_key}"
    COMMAND "$<TARGET_FILE:tallyra-release>" keygen "${update_test_key}/secret" "${update_test_key}/public"
    COMMENT "Making the self-update test's release key"
    VERBATIM)
  add_custom_target(tallyra_update_test_key DEPENDS "${update_test_key}/public")
  add_dependencies(tallyra_update_test_key tallyra-release)
  ExternalProject_Add(tallyra_windows_console
    DEPENDS tallyra_update_test_key
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${windows_console_build}"
    CMAKE_ARGS
      "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake"
      "-DTALLYRA_WINDOWS_SDK=${TALLYRA_WINDOWS_SDK}"
      "-DQt6_DIR=${TALLYRA_WINDOWS_SDK}/lib/cmake/Qt6"
      -DQT_HOST_PATH=/usr
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
      -DCMAKE_BUILD_TYPE=Release
      "-DTALLYRA_FILE_VERSION=${TALLYRA_FILE_VERSION}"
      "-DTALLYRA_RELEASE_PUBLIC_KEY_FILE=${TALLYRA_RELEASE_PUBLIC_KEY_FILE}"
      "-DTALLYRA_UPDATE_TEST_PUBLIC_KEY_FILE=${update_test_key}/public"
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  # The package installed, checked against the stand-in, shown and uninstalled
  # under Wine (tests/windows/console_under_wine.sh says what it leaves out).
  add_test(NAME windows/console
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                   bash "${PROJECT_SOURCE_DIR}/tests/windows/console_under_wine.sh"
                   "${CMAKE_BINARY_DIR}" "${windows_console_build}"
                   "${windows_console_build}/TallyraAuth-${TALLYRA_FILE_VERSION}-setup.exe"
                   "${windows_console_build}/screenshots")
  # In parallel runs: the longest test, so it starts first (COST, seconds); Wine,
  # Xvfb and the stand-in keep about two cores busy (PROCESSORS). xvfb-run -a
  # picks the first free display number without holding it, so two of its runs
  # starting together can pick the same one: every test under xvfb-run -a takes
  # the lock xvfb.
  set_tests_properties(windows/console PROPERTIES LABELS windows TIMEOUT 600
                       COST 100 PROCESSORS 2 RESOURCE_LOCK xvfb)

  # A Firebird client for Wine, as a test aid: Debian has no fbclient.dll, so
  # a Wine builtin of that name hands the Windows console's client calls to
  # Debian's Linux client (tests/windows/fbclient_bridge). Built with Wine's
  # own tools where they exist; never part of the package.
  find_program(TALLYRA_WINEGCC winegcc PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(TALLYRA_WINEGCC winegcc)
  find_program(TALLYRA_WINEBUILD winebuild PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(TALLYRA_WINEBUILD winebuild)
  find_library(TALLYRA_LINUX_FBCLIENT NAMES fbclient)
  set(fbclient_src "${PROJECT_SOURCE_DIR}/tests/windows/fbclient_bridge")
  set(fbclient_dir "${windows_console_build}/wine-fbclient")
  if(TALLYRA_WINEGCC AND TALLYRA_WINEBUILD AND TALLYRA_LINUX_FBCLIENT)
    # fbclient.dll.so is the builtin itself; fbclient.dll the placeholder a
    # Windows folder holds so that Wine loads the builtin of that name.
    set(fbclient_exports "${fbclient_src}/fbclient.def")
    add_custom_command(
      OUTPUT "${fbclient_dir}/fbclient.dll.so" "${fbclient_dir}/fbclient.dll"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${fbclient_dir}/placeholder"
      COMMAND "${TALLYRA_WINEGCC}" -m64 -shared -O2 -Wall -Werror
              -o "${fbclient_dir}/fbclient.dll"
              "${fbclient_src}/fbclient_bridge.c" "${fbclient_exports}"
              "${TALLYRA_LINUX_FBCLIENT}"
      COMMAND "${TALLYRA_WINEBUILD}" -m64 --dll --fake-module -E "${fbclient_exports}"
              -F fbclient.dll -o "${fbclient_dir}/placeholder/fbclient.dll"
      COMMAND ${CMAKE_COMMAND} -E rename "${fbclient_dir}/placeholder/fbclient.dll" "${fbclient_dir}/fbclient.dll"
      DEPENDS "${fbclient_src}/fbclient_bridge.c" "${fbclient_exports}"
      COMMENT "Firebird client for Wine (fbclient.dll onto Debian's libfbclient)"
      VERBATIM)
    add_custom_target(tallyra_wine_fbclient ALL
                      DEPENDS "${fbclient_dir}/fbclient.dll.so" "${fbclient_dir}/fbclient.dll")
    # The calls one by one, from a Windows program (the client's header from
    # firebird-dev, the import library the Windows Qt was linked with).
    find_program(TALLYRA_MINGW64_CC NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
    find_path(TALLYRA_IBASE_INCLUDE ibase.h)
    if(TALLYRA_MINGW64_CC AND TALLYRA_IBASE_INCLUDE)
      # Only ibase.h: the rest of /usr/include is Linux's.
      configure_file("${TALLYRA_IBASE_INCLUDE}/ibase.h" "${fbclient_dir}/include/ibase.h" COPYONLY)
      add_custom_command(
        OUTPUT "${fbclient_dir}/client_calls.exe"
        COMMAND "${TALLYRA_MINGW64_CC}" -O1 -Wall -Werror -I "${fbclient_dir}/include"
                -o "${fbclient_dir}/client_calls.exe" "${fbclient_src}/client_calls.c"
                "${TALLYRA_WINDOWS_SDK}/lib/libfbclient.dll.a"
        DEPENDS "${fbclient_src}/client_calls.c"
        COMMENT "client_calls.exe (the Firebird client calls, from Windows)"
        VERBATIM)
      add_custom_target(tallyra_wine_fbclient_calls ALL DEPENDS "${fbclient_dir}/client_calls.exe")
      add_test(NAME windows/fbclient
               COMMAND bash "${PROJECT_SOURCE_DIR}/tests/windows/fbclient_under_wine.sh"
                       "${fbclient_dir}" "${fbclient_dir}/client_calls.exe")
      set_tests_properties(windows/fbclient PROPERTIES LABELS windows TIMEOUT 300)
    endif()
    # One install command of the installed console under Wine, against the
    # machine's Firebird server through that client, read back everywhere.
    add_test(NAME windows/command
             COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                     bash "${PROJECT_SOURCE_DIR}/tests/windows/command_under_wine.sh"
                     "${CMAKE_BINARY_DIR}" "${windows_console_build}"
                     "${windows_console_build}/TallyraAuth-${TALLYRA_FILE_VERSION}-setup.exe"
                     "${fbclient_dir}" "${windows_console_build}/screenshots/command")
    # It points the server's alias at its own database and logs in to it.
    set_tests_properties(windows/command PROPERTIES LABELS windows TIMEOUT 600
                         COST 90 PROCESSORS 2 RESOURCE_LOCK "firebird-aliases;xvfb")
  else()
    message(STATUS "winegcc, winebuild or libfbclient missing: no Firebird client for Wine, "
                   "no command test under Wine")
  endif()
  # The self-update end to end: the installed console finds, fetches, checks
  # and switches to the next release and starts as it.
  add_test(NAME windows/update
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                   bash "${PROJECT_SOURCE_DIR}/tests/windows/update_under_wine.sh"
                   "${CMAKE_BINARY_DIR}" "${windows_console_build}"
                   "${windows_console_build}/TallyraAuth-${TALLYRA_FILE_VERSION}-setup.exe"
                   "${windows_console_build}/screenshots")
  set_tests_properties(windows/update PROPERTIES LABELS windows TIMEOUT 600
                       COST 80 PROCESSORS 2 RESOURCE_LOCK xvfb)
endif()

# The Windows tests are defined in the Windows build's own test file; CTest
# here reads it when it exists, so `ctest` in this folder lists and runs them.
file(WRITE "${CMAKE_BINARY_DIR}/WindowsTests.cmake" "
if(EXISTS \"${windows_build}/CTestTestfile.cmake\")
  include(\"${windows_build}/CTestTestfile.cmake\")
else()
  add_test(windows/not_built \"${CMAKE_COMMAND}\" -E false)
  set_tests_properties(windows/not_built PROPERTIES LABELS windows)
endif()
")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/WindowsTests.cmake")

# Both widths produced Windows programs of their kind: PE32+ for x86-64,
# PE32 for i386.
add_test(NAME windows/pe_format
         COMMAND ${CMAKE_COMMAND}
           "-DFILES=${windows_build}/registry_conformance.exe=PE32+ x86-64|${windows_i686_build}/registry_conformance.exe=PE32 i386"
           -P "${PROJECT_SOURCE_DIR}/cmake/CheckPeFormat.cmake")
set_tests_properties(windows/pe_format PROPERTIES LABELS windows)
