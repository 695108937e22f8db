# Sourced by the console's end-to-end scripts. leftovers lists the processes working in
# the folder $work (compilers, Ninja, the game), with their command lines; an ended
# process not yet reaped has no folder and is not listed.
leftovers() {
    local p cwd
    for p in /proc/[0-9]*; do
        cwd=$(readlink "$p/cwd" 2>/dev/null) || continue
        case "$cwd" in
        "$work" | "$work"/*) echo "${p#/proc/}: $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)" ;;
        esac
    done
}
