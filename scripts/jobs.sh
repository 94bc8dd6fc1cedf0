# Sourced by the build scripts: "build_tree DIR [cmake --build options...]"
# builds DIR on JOBS cores, or, when a make that shares its job slots started
# the script (scripts/test.sh builds its trees side by side so), in the slots
# of that make, so that the trees together never run more than its jobs.
build_tree() {
    local tree=$1
    shift
    if [[ ${MAKEFLAGS-} == *--jobserver-auth* ]]; then
        cmake --build "$tree" "$@"
    else
        cmake --build "$tree" -j"${JOBS:-8}" "$@"
    fi
}
