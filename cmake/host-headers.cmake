# Header-only libraries taken from the host's own headers in a cross build. They are staged into
# the build tree so that the cross compiler never searches the host's /usr/include (its C library
# headers would shadow the target's). orvanta_stage_host_headers(<target>=<folder> ...) makes each
# <target> an imported interface library whose include path holds the host's <folder>.
set(ORVANTA_HOST_INCLUDE /usr/include CACHE PATH
    "Where the host's nlohmann/ and CLI/ header folders are")
function(orvanta_stage_host_headers)
  set(staged ${CMAKE_BINARY_DIR}/staged-include)
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 target)
    list(GET pair 1 dir)
    if(NOT EXISTS ${ORVANTA_HOST_INCLUDE}/${dir})
      message(FATAL_ERROR "${ORVANTA_HOST_INCLUDE}/${dir} is missing: run scripts/bootstrap")
    endif()
    file(COPY ${ORVANTA_HOST_INCLUDE}/${dir} DESTINATION ${staged})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE ${staged})
  endforeach()
endfunction()
