# The release tests' checks (scripts/test-windows, scripts/test-linux). Sourced; a test calls
# check for each of its checks and ends with checks_summary.

passed=0
failed=0
check_log="$(mktemp "${TMPDIR:-/tmp}/check.XXXXXX")"
trap 'rm -f "$check_log"' EXIT  # a test that sets its own trap removes it there

# check NAME COMMAND...: runs the command, counts and reports its outcome, with its output when
# it failed.
check() {
  local name="$1"
  shift
  # Not inside "if": there bash ignores errexit in the whole command, functions included.
  set +e
  (set -e; "$@") >"$check_log" 2>&1
  local status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok      $name"
  else
    failed=$((failed + 1))
    echo "FAILED  $name"
    sed 's/^/    /' "$check_log"
  fi
}

# The closing line, "PLATFORM: N passed, N failed"; fails when a check failed.
checks_summary() {
  rm -f "$check_log"
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# settings.json of two runs agree on everything but the game folder they record.
same_settings() {
  python3 - "$1" "$2" <<'PY'
import json, sys
a, b = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:])
a.pop("rom"); b.pop("rom")
if list(a.items()) != list(b.items()):
    sys.exit(f"settings differ:\n{a}\n{b}")
PY
}

# Two runs' output folders hold the same files, byte for byte, apart from the game folder that
# settings.json records.
same_output() {
  diff <(cd "$1" && find . | sort) <(cd "$2" && find . | sort)
  local f
  for f in $(cd "$1" && find . -type f ! -name settings.json); do cmp "$1/$f" "$2/$f"; done
  same_settings "$1/settings.json" "$2/settings.json"
}
