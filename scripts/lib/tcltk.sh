# Tcl and Tk 8.6 from Debian's source packages, for the builds that link them statically
# (scripts/windows-deps, scripts/linux-deps). Sourced after lib/common.sh.

tcltk_recipe="$(readlink -f "${BASH_SOURCE[0]}")"

# The upstream versions Debian 12 ships. They name the cache folders, so the check for a cache
# hit needs no apt call; the build stops if the archive hands over anything else.
tcl_version=8.6.13
tk_version=8.6.13

# What fetch_sources takes for both (unpacked into $scratch/src/tcl and src/tk).
tcltk_sources=(tcl=tcl8.6 tk=tk8.6)

check_tcltk_versions() {
  local got
  patch_level() { sed -n "s/^#define $1[[:space:]]*\"\(.*\)\"/\1/p" "$2"; }
  got="$(patch_level TCL_PATCH_LEVEL "$scratch/src/tcl/generic/tcl.h")"
  [ "$got" = "$tcl_version" ] ||
    die "the archive has Tcl $got, this script expects $tcl_version: update tcl_version"
  got="$(patch_level TK_PATCH_LEVEL "$scratch/src/tk/generic/tk.h")"
  [ "$got" = "$tk_version" ] ||
    die "the archive has Tk $got, this script expects $tk_version: update tk_version"
}

# Tcl's and Tk's license.terms and Debian's copyright files, in OUT/licenses/tcl and tk.
copy_tcltk_licenses() {
  local out="$1" name
  for name in tcl tk; do
    mkdir -p "$out/licenses/$name"
    cp "$scratch/src/$name/license.terms" "$out/licenses/$name/license.terms"
    cp "$scratch/src/$name/debian/copyright" "$out/licenses/$name/debian-copyright"
  done
}

# Checks the headers, the script libraries and the licences in OUT before it may count as a
# cache hit.
check_tcltk_libraries() {
  local out="$1" f
  for f in include/tcl.h include/tclDecls.h include/tclPlatDecls.h include/tk.h include/tkDecls.h \
           include/tkPlatDecls.h \
           lib/tcl8.6/init.tcl lib/tcl8.6/encoding/cp1252.enc lib/tcl8.6/msgs/de.msg \
           lib/tcl8/8.5/msgcat-1.6.1.tm lib/tk8.6/tk.tcl lib/tk8.6/ttk/ttk.tcl \
           licenses/tcl/license.terms licenses/tk/license.terms; do
    [ -s "$out/$f" ] || die "the build left no $f"
  done
}
