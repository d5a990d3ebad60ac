# Sourced by the scripts that build.
#
# configure_preset PRESET BUILD_DIR [CMAKE_ARGUMENTS...]: configures BUILD_DIR from one of the
# configure presets of CMakePresets.json (BUILD_DIR replaces the preset's own folder, so that
# the scripts' PLUIE_*_DIR variables still work). A folder that was configured before with
# another generator (the presets use Ninja) is configured afresh rather than refused.
configure_preset() {
    local preset=${1:?configure_preset PRESET BUILD_DIR} dir=${2:?configure_preset PRESET BUILD_DIR}
    shift 2
    local root generator args
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    args=(-S "$root" -B "$dir" --preset "$preset")
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
    if [ -n "$generator" ] && [ "$generator" != Ninja ]; then
        echo "$dir was configured for $generator: configuring it afresh for Ninja"
        args+=(--fresh)
    fi
    cmake "${args[@]}" "$@"
}
