# shellcheck shell=bash
# Sourced by the check scripts: `check NAME COMMAND...` counts COMMAND's
# success or reports NAME; `summary LABEL` prints the count in the form the
# CI reads and fails when any check failed.
passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else echo "FAILED: $name"; failed=$((failed + 1)); fi
}
summary() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
