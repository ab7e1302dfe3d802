# zlib and SHA-1 (libmd) as the static libraries that scripts/web-deps and scripts/linux-deps
# build (scripts/lib/zlib-libmd.sh): orvanta_import_zlib_libmd(<deps folder>) makes the targets
# ZLIB::ZLIB and orvanta::libmd of the folder's lib/ and include/.
function(orvanta_import_zlib_libmd deps)
  add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
  set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${deps}/lib/libz.a)
  target_include_directories(ZLIB::ZLIB SYSTEM INTERFACE ${deps}/include)
  add_library(orvanta::libmd STATIC IMPORTED GLOBAL)
  set_target_properties(orvanta::libmd PROPERTIES IMPORTED_LOCATION ${deps}/lib/libmd.a)
  target_include_directories(orvanta::libmd SYSTEM INTERFACE ${deps}/include)
endfunction()
