# The Linux release's libraries, configured as
#   cmake -S . -B build-linux -DCMAKE_BUILD_TYPE=Release -DORVANTA_LINUX_DEPS="$(scripts/linux-deps)"
# (scripts/package-linux does that). Tcl/Tk, zlib and SHA-1 (libmd) are the static libraries
# that scripts/linux-deps builds from Debian's source packages, and the C++ runtime is linked
# in too, so that the programs need nothing beyond what every Linux desktop has: the C library,
# X11's client libraries and the font libraries. The header-only libraries are the host's.

if(NOT EXISTS "${ORVANTA_LINUX_DEPS}/lib/libtk8.6.a" OR NOT EXISTS "${ORVANTA_LINUX_DEPS}/libs.txt")
  message(FATAL_ERROR "ORVANTA_LINUX_DEPS must name the folder that scripts/linux-deps prints "
                      "(got '${ORVANTA_LINUX_DEPS}')")
endif()
set(orvanta_deps ${ORVANTA_LINUX_DEPS})

include(${CMAKE_CURRENT_LIST_DIR}/zlib-libmd.cmake)
orvanta_import_zlib_libmd(${orvanta_deps})

# Tk calls Tcl through the stub table even when both are linked in; Tcl's zlib commands use the
# zlib above. libs.txt names the system libraries both were configured with.
file(READ ${orvanta_deps}/libs.txt orvanta_tk_system_libs)
separate_arguments(orvanta_tk_system_libs UNIX_COMMAND "${orvanta_tk_system_libs}")
add_library(orvanta::tk INTERFACE IMPORTED)
target_include_directories(orvanta::tk SYSTEM INTERFACE ${orvanta_deps}/include)
target_link_libraries(orvanta::tk INTERFACE
    ${orvanta_deps}/lib/libtk8.6.a ${orvanta_deps}/lib/libtkstub8.6.a
    ${orvanta_deps}/lib/libtcl8.6.a ${orvanta_deps}/lib/libtclstub8.6.a ZLIB::ZLIB
    ${orvanta_tk_system_libs})

add_link_options(-static-libgcc -static-libstdc++)
