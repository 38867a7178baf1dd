# Sourced by the shell tests. Exit code 77 tells ctest the test was skipped; in CI a skip
# would hide a broken set-up, so there it fails.
skip() {
  if [ "${CI:-}" = "true" ]; then
    echo "FAIL: $* (CI must run this test)"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}
