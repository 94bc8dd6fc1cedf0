# Sourced by the check scripts: "check NAME COMMAND..." runs COMMAND and
# names the check when it fails; "checks_done TITLE" prints the tally and
# fails when any check did.
passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else echo "FAILED: $name"; failed=$((failed + 1)); fi
}
checks_done() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
