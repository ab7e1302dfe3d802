# zlib and libmd's SHA-1 as static libraries, from Debian's source packages, for the builds
# that link them into their programs (scripts/web-deps, scripts/linux-deps). Sourced after
# lib/common.sh.
#
# SHA-1 comes from libmd, the message digest functions of the BSDs as Debian packages them for
# its own base system: a maintained library whose SHA-1 is one small C file with no dependency,
# where the alternatives (nettle, OpenSSL) would bring a configure step and far more code than
# the one digest the pak format needs.

zlib_libmd_recipe="$(readlink -f "${BASH_SOURCE[0]}")"

# The Debian versions built. zlib is pinned to the version of the main suite, the one the
# desktop build links (the security suite's newer source may be missing from a mirror), so the
# patch archive's deflated bytes are the same everywhere. They name the cache folders, so the
# check for a cache hit needs no apt call.
zlib_version=1:1.2.13.dfsg-1
libmd_version=1.0.4-2

# What fetch_sources takes for both.
zlib_libmd_sources=(zlib="zlib=$zlib_version" libmd="libmd=$libmd_version")

# Stops unless the downloaded sources are the pinned versions.
check_zlib_libmd_versions() {
  local got
  got="$(source_version zlib)"
  [ "$got" = "$zlib_version" ] || die "got zlib $got, this script expects $zlib_version"
  got="$(source_version libmd)"
  [ "$got" = "$libmd_version" ] || die "got libmd $got, this script expects $libmd_version"
}

# Builds both from $scratch/src/zlib and $scratch/src/libmd into OUT:
#   include/      zlib.h zconf.h, and md/sha1.h (libmd's header)
#   lib/          libz.a libmd.a
#   licenses/     zlib/ and libmd/: Debian's copyright files (and libmd's COPYING)
#   build_zlib_libmd CC AR OUT CFLAG...
build_zlib_libmd() {
  local cc="$1" ar="$2" out="$3"
  shift 3
  local src="$scratch/src" obj="$scratch/obj-zlib-libmd"
  mkdir -p "$out/include/md" "$out/lib" "$out/licenses/zlib" "$out/licenses/libmd" "$obj"

  # zlib: the streams and their checksums; the gz* file functions are not used.
  log "building zlib $zlib_version"
  local zobjs=() f
  for f in adler32 crc32 deflate inflate inffast inftrees trees zutil compress uncompr; do
    run_logged "zlib-$f" "$cc" "$@" -c "$src/zlib/$f.c" -o "$obj/z-$f.o"
    zobjs+=("$obj/z-$f.o")
  done
  run_logged zlib-ar "$ar" rcs "$out/lib/libz.a" "${zobjs[@]}"
  cp "$src/zlib/zlib.h" "$src/zlib/zconf.h" "$out/include/"

  # libmd: SHA-1 alone. Its sources include the config.h that configure writes; the one fact
  # sha1.c reads from it is the byte order, and both targets (WebAssembly, x86-64) are
  # little-endian (WORDS_BIGENDIAN stays undefined), so an empty config.h stands in for a
  # configure run.
  log "building libmd $libmd_version (SHA-1)"
  : >"$obj/config.h"
  run_logged libmd-sha1 "$cc" "$@" -I "$obj" -I "$src/libmd/include" \
    -c "$src/libmd/src/sha1.c" -o "$obj/md-sha1.o"
  run_logged libmd-ar "$ar" rcs "$out/lib/libmd.a" "$obj/md-sha1.o"
  cp "$src/libmd/include/sha1.h" "$out/include/md/sha1.h"

  cp "$src/zlib/debian/copyright" "$out/licenses/zlib/debian-copyright"
  cp "$src/libmd/COPYING" "$out/licenses/libmd/COPYING"
  cp "$src/libmd/debian/copyright" "$out/licenses/libmd/debian-copyright"

  for f in include/zlib.h include/zconf.h include/md/sha1.h lib/libz.a lib/libmd.a; do
    [ -s "$out/$f" ] || die "the build left no $f"
  done
}
