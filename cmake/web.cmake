# The web build: the library compiled to WebAssembly with Debian's Emscripten, configured as
#   emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
#         -DORVANTA_WEB_DEPS="$(scripts/web-deps)"
# (scripts/web-build does that and builds the engine). zlib and SHA-1 (libmd) are the static
# libraries that scripts/web-deps builds from Debian's source packages; Emscripten's own ports
# would download them. nlohmann's header is the host's, staged (host-headers.cmake).

set(ORVANTA_WEB_DEPS "" CACHE PATH "The folder that scripts/web-deps prints")
if(NOT EXISTS "${ORVANTA_WEB_DEPS}/lib/libz.a" OR NOT EXISTS "${ORVANTA_WEB_DEPS}/lib/libmd.a")
  message(FATAL_ERROR "ORVANTA_WEB_DEPS must name the folder that scripts/web-deps prints "
                      "(got '${ORVANTA_WEB_DEPS}')")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/zlib-libmd.cmake)
orvanta_import_zlib_libmd(${ORVANTA_WEB_DEPS})

include(${CMAKE_CURRENT_LIST_DIR}/host-headers.cmake)
orvanta_stage_host_headers(nlohmann_json::nlohmann_json=nlohmann)

# The engine reports every failure as an exception. Emscripten leaves catching them off by
# default; WebAssembly's own exception handling (every current browser has it) costs far less
# than catching them through JavaScript.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
