# The Windows build's libraries. zlib comes from Debian's MinGW package; the header-only
# libraries are the host's own headers, staged into the build tree (host-headers.cmake);
# Tcl/Tk are the static libraries that scripts/windows-deps builds from Debian's sources.
# SHA-1 uses Windows' own cryptography, so no OpenSSL is linked.

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/host-headers.cmake)
orvanta_stage_host_headers(nlohmann_json::nlohmann_json=nlohmann CLI11::CLI11=CLI)

set(ORVANTA_WINDOWS_DEPS "" CACHE PATH "The folder that scripts/windows-deps prints")
if(NOT EXISTS "${ORVANTA_WINDOWS_DEPS}/lib/tcl8.6/init.tcl")
  message(FATAL_ERROR "ORVANTA_WINDOWS_DEPS must name the folder that scripts/windows-deps "
                      "prints (got '${ORVANTA_WINDOWS_DEPS}')")
endif()
set(orvanta_deps ${ORVANTA_WINDOWS_DEPS})

add_library(orvanta::tk INTERFACE IMPORTED)
target_include_directories(orvanta::tk SYSTEM INTERFACE ${orvanta_deps}/include)
target_compile_definitions(orvanta::tk INTERFACE STATIC_BUILD)
target_link_libraries(orvanta::tk INTERFACE
    ${orvanta_deps}/lib/libtk86.a ${orvanta_deps}/lib/libtkstub86.a
    ${orvanta_deps}/lib/libtcl86.a ${orvanta_deps}/lib/libtclstub86.a
    netapi32 userenv ws2_32 gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32
    advapi32 user32)
# Each program's resources (app/resources.rc.in): the icon, rendered into ORVANTA_ICON_FILE
# by the rule in CMakeLists.txt, the application manifest and the version information, from
# the release the programs print. The windowed program adds Tk's cursors, bitmaps and dialog
# templates, and gives Tk its icon in place of Tk's own.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I ${orvanta_deps}/rc")
enable_language(RC)
find_program(ORVANTA_ICOTOOL icotool)
if(NOT ORVANTA_ICOTOOL)
  message(FATAL_ERROR "icotool writes the programs' icon: run scripts/bootstrap windows")
endif()
set(release_header ${CMAKE_SOURCE_DIR}/src/support/release.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${release_header})
file(STRINGS ${release_header} release_line REGEX "RELEASE\\[\\] = \"")
if(NOT release_line MATCHES "= \"(([0-9]+)\\.([0-9]+)\\.([0-9]+)[^\"]*)\"")
  message(FATAL_ERROR "${release_header} holds no release of the form N.N.N")
endif()
set(ORVANTA_RELEASE ${CMAKE_MATCH_1})
set(ORVANTA_VERSION_WORDS "${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4},0")
set(ORVANTA_VERSION_DOTS "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}.0")

set(ORVANTA_ICON_FILE ${CMAKE_BINARY_DIR}/icon/orvanta.ico)
set(ORVANTA_MANIFEST_FILE ${CMAKE_BINARY_DIR}/generated/orvanta.manifest)
configure_file(${CMAKE_SOURCE_DIR}/app/orvanta.manifest.in ${ORVANTA_MANIFEST_FILE} @ONLY)
function(orvanta_resources program description icon_name tail out)
  set(ORVANTA_PROGRAM ${program})
  set(ORVANTA_FILE_DESCRIPTION ${description})
  set(ORVANTA_ICON_NAME ${icon_name})
  set(ORVANTA_RESOURCES_TAIL ${tail})
  set(rc ${CMAKE_BINARY_DIR}/generated/${program}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/app/resources.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES
      OBJECT_DEPENDS "${ORVANTA_ICON_FILE};${ORVANTA_MANIFEST_FILE}")
  set(${out} ${rc} PARENT_SCOPE)
endfunction()
orvanta_resources(orvanta-cli "Orvanta Randomizer (command line)" orvanta "" ORVANTA_CLI_RESOURCES)
orvanta_resources(orvanta-randomizer "Orvanta Randomizer" tk
    "\n// Tk's own resources, without its icon.\n#define BASE_NO_TK_ICON\n#include \"tk_base.rc\"\n"
    ORVANTA_GUI_RESOURCES)

# Programs need no DLL beyond Windows' own.
add_link_options(-static -static-libgcc -static-libstdc++)
