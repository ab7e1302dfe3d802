# The engine module of the web page (app/web_main.cpp), linked twice from the same objects:
#  - orvanta-engine.js, for the page: one file holding its WebAssembly (it works from file://),
#    run in a Web Worker, the player's files mounted with WORKERFS, its output in memory (MEMFS).
#  - orvanta-engine-node.js, the same engine under node with the machine's own file system
#    (NODERAWFS), for testing it without a browser (tests/web/).
# The page's carries the program's json/ folder at /app/json, the module's own folder. Under
# NODERAWFS nothing can be embedded: the node engine finds json/ in its working directory, as
# the program finds a player's own reference data there first.
# The memory grows by 4 MiB at a time (not by a fifth of its size), so that it stays close to
# what the engine uses: WebAssembly memory never shrinks. The stack holds 2 MiB, four times the
# deepest a run, a check and the deepest settings file go (measured with a 512 KiB stack and
# -sSTACK_OVERFLOW_CHECK=2); texts reach the engine through its heap (_malloc), not its stack.
set(orvanta_engine_options
    -sMODULARIZE=1 -sEXPORT_NAME=createOrvanta -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=4GB -sMEMORY_GROWTH_LINEAR_STEP=4MB -sTOTAL_STACK=2MB
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,FS,lengthBytesUTF8,stringToUTF8 -sEXIT_RUNTIME=0)

add_executable(orvanta-engine ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
target_compile_options(orvanta-engine PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(orvanta-engine PRIVATE orvanta)
target_link_options(orvanta-engine PRIVATE ${orvanta_engine_options}
                    -sENVIRONMENT=worker -lworkerfs.js
                    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/json@/app/json")
set_target_properties(orvanta-engine PROPERTIES LINK_DEPENDS "${ORVANTA_JSON}")

add_executable(orvanta-engine-node ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
target_compile_options(orvanta-engine-node PRIVATE ${ORVANTA_WARNINGS})
target_link_libraries(orvanta-engine-node PRIVATE orvanta)
target_link_options(orvanta-engine-node PRIVATE ${orvanta_engine_options}
                    -sENVIRONMENT=node -sNODERAWFS=1)
set_target_properties(orvanta-engine-node PROPERTIES LINK_DEPENDS "${ORVANTA_JSON}")

# The engine's test under node compares its output with the desktop program's: it needs a
# desktop build of this tree (its orvanta-cli and far-game).
set(ORVANTA_DESKTOP_BUILD "" CACHE PATH "A desktop build of this tree, for the engine's test")
if(ORVANTA_DESKTOP_BUILD)
  enable_testing()
  add_test(NAME engine-node
           COMMAND node ${CMAKE_SOURCE_DIR}/tests/web/engine_test.js
                   $<TARGET_FILE:orvanta-engine-node> ${ORVANTA_DESKTOP_BUILD}/orvanta-cli
                   ${ORVANTA_DESKTOP_BUILD}/far-game ${CMAKE_SOURCE_DIR})
endif()
