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
# Tk's cursors, bitmaps and dialog templates, compiled into the windowed program.
set(ORVANTA_GUI_RESOURCES ${CMAKE_SOURCE_DIR}/app/orvanta-randomizer.rc)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I ${orvanta_deps}/rc")
enable_language(RC)

# Programs need no DLL beyond Windows' own.
add_link_options(-static -static-libgcc -static-libstdc++)
