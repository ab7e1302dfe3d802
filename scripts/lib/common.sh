# The build scripts' shared steps, sourced (never run) after setting `tool`, the name that
# prefixes their messages:
#   tool=windows-deps; source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/common.sh"
#
# - The cache: folders in $cache_root (~/.cache/orvanta, or ORVANTA_CACHE), each named by what
#   it holds and complete once it holds .complete (cache_hash, open_cache, publish_cache).
# - Packages: install_missing installs the Debian packages that are not installed, waiting for
#   apt's lock when another package manager holds it.
# - Sources: fetch_sources downloads Debian source packages through scripts/debian-sources.
# - Scratch: make_scratch makes a folder in the temp folder, removed on exit, and run_logged
#   runs a step with its output in a log file there.
# Progress and errors go to stderr, so that a deps script's stdout is the cache folder alone.

scripts_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache_root="${ORVANTA_CACHE:-$HOME/.cache/orvanta}"
# Build steps run this many jobs at once; a machine shared between builds may ask for fewer.
jobs="${ORVANTA_JOBS:-$(nproc)}"

log() { printf '%s: %s\n' "$tool" "$*" >&2; }
die() { log "error: $*"; exit 1; }

# --- The cache -----------------------------------------------------------------------------------

cached() { [ -f "$1/.complete" ]; }

# The hash part of a cache folder's name: eight hex digits of the recipe (the files given) and
# of the exact versions of the toolchain packages, so that editing the recipe or upgrading the
# compiler builds a new folder. Fails when a package is not installed yet.
#   cache_hash "RECIPE_FILE..." PACKAGE...
cache_hash() {
  local recipe="$1"
  shift
  local toolchain=""
  if [ $# -gt 0 ]; then
    toolchain="$(dpkg-query -W -f='${Package}=${Version}\n' "$@")" || return 1
  fi
  # shellcheck disable=SC2086  # the recipe files are a list
  { cat $recipe; printf '%s\n' "$toolchain"; } | sha256sum | cut -c1-8
}

# The start of a deps script: when the cache folder NAME-$(cache_key) is complete, prints it
# and ends the script, touching nothing else (no apt, no network). Otherwise installs the
# packages given, sets $dest to the folder to build and makes the scratch folder. cache_key is
# the caller's: it prints the folder's key, and may fail while the toolchain is not installed.
#   open_cache NAME PACKAGE...
open_cache() {
  local name="$1" key
  shift
  if key="$(cache_key 2>/dev/null)" && cached "$cache_root/$name-$key"; then
    echo "$cache_root/$name-$key"
    exit 0
  fi
  install_missing "$@"
  key="$(cache_key)"
  dest="$cache_root/$name-$key"
  if cached "$dest"; then
    echo "$dest"
    exit 0
  fi
  log "building $dest"
  make_scratch
}

# The end of a deps script: marks the built folder complete, copies it next to $dest and
# renames it (the rename is atomic within the cache folder, so the final name never shows a
# half-copied tree), and prints $dest. When another run finished the same build first, its
# folder stays (ours goes with the scratch).
#   publish_cache BUILT_DIR
publish_cache() {
  local built="$1"
  date -u +%Y-%m-%dT%H:%M:%SZ >"$built/.complete"
  mkdir -p "$cache_root"
  partial="$(mktemp -d "$cache_root/.$(basename "$dest").XXXXXX")"
  cp -a "$built/." "$partial/"
  chmod 755 "$partial"
  if mv -T "$partial" "$dest" 2>/dev/null; then
    partial=""
  else
    cached "$dest" || die "could not move the build into $dest"
  fi
  log "done"
  echo "$dest"
}

# --- Packages ------------------------------------------------------------------------------------

# Installs the packages given that are not installed. A fresh machine's package manager may be
# installing its updates: apt waits for its lock (ORVANTA_APT_LOCK_WAIT seconds) rather than
# failing at once.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local lock_wait="${ORVANTA_APT_LOCK_WAIT:-600}"
  log "waiting up to ${lock_wait} s for apt's lock if another package manager holds it"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$lock_wait" update -qq >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$lock_wait" install -y -qq "${missing[@]}" >&2
}

# --- Scratch -------------------------------------------------------------------------------------

# Makes $scratch, a folder in the temp folder that goes on exit with any half-published cache
# folder. It lies in the temp folder rather than in the cache because apt, run as root,
# downloads as the unprivileged _apt user, who must be able to reach it ($HOME is usually
# private).
partial=""
make_scratch() {
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/$tool.XXXXXX")"
  trap common_cleanup EXIT
  chmod 755 "$scratch"
}
common_cleanup() {
  rm -rf "$scratch"
  if [ -n "$partial" ]; then rm -rf "$partial"; fi
}

# Runs a build step with its output in a log file; on failure shows the end of that log.
#   run_logged NAME COMMAND...
run_logged() {
  local name="$1"
  shift
  if ! "$@" >"$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log" >&2
    die "$name failed (the lines above are the end of its log)"
  fi
}

# --- Sources -------------------------------------------------------------------------------------

# Downloads Debian source packages into $scratch/download (scripts/debian-sources: a private
# sources list, the machine's apt configuration untouched; apt checks every file against the
# archive's signed index) and unpacks each into $scratch/src/NAME.
#   fetch_sources NAME=PACKAGE[=VERSION]...
fetch_sources() {
  local specs=() pair
  for pair in "$@"; do specs+=("${pair#*=}"); done
  "$scripts_dir/debian-sources" "$scratch/apt" "$scratch/download" "${specs[@]}"
  mkdir -p "$scratch/src"
  # dpkg-source warns that it cannot check the .dsc signature itself (no Debian developer
  # keyring here); its log keeps that.
  local name package
  for pair in "$@"; do
    name="${pair%%=*}"
    package="${pair#*=}"
    package="${package%%=*}"
    run_logged "unpack-$name" dpkg-source -x "$scratch/download/${package}"_*.dsc "$scratch/src/$name"
  done
}

# The Debian version of a downloaded source package.
source_version() { sed -n 's/^Version: //p' "$scratch/download/$1"_*.dsc; }

# --- Releases ------------------------------------------------------------------------------------

# The release the programs print, from src/support/release.h.
release_of() {
  local release
  release="$(sed -n 's/.*RELEASE\[\] = "\(.*\)";/\1/p' "$scripts_dir/../src/support/release.h")"
  [ -n "$release" ] || die "no release in src/support/release.h"
  printf '%s\n' "$release"
}

# Puts the checksum of a release file into SHA256SUMS beside it (the format "sha256sum -c"
# reads), in place of its old line; the lines of the other release files stay.
#   record_checksum FILE
record_checksum() {
  local dir name
  dir="$(dirname "$1")"
  name="$(basename "$1")"
  (
    cd "$dir"
    {
      if [ -f SHA256SUMS ]; then awk -v name="$name" '$2 != name && $2 != "*" name' SHA256SUMS; fi
      sha256sum "$name"
    } | LC_ALL=C sort -k2 >SHA256SUMS.new
    mv SHA256SUMS.new SHA256SUMS
  )
}
