#!/usr/bin/env bash
# vk-builder killed with SIGKILL on the host, as a crash or a power cut of the program
# alone would end it. In the compile step: nothing the run started (CMake, Ninja, the
# compilers) is left running, and the next run builds. In the installation, at each
# point where the installation's test hold (VK_INSTALL_HOLD) stops it: the next normal
# run installs, leaves no staging folder behind and keeps every save of the player.
# Usage: vk_builder_kill.sh VK_BUILDER DISCS_DIR WORK_DIR
set -uo pipefail
builder=$1 discs=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export VK_BUILDER_CACHE=$work/cache
out=$work/saida
marker=$work/hold
failures=0

fail() {
    echo "FALHA: $*"
    failures=$((failures + 1))
}

# The builder, in the work folder: every process a run starts works below it. It
# replaces the shell it runs in (always a subshell: `(build ...)` or `build ... &`), so
# a background build's $! is the builder's pid.
build() { # log file, then environment NAME=VALUE...
    local log=$1
    shift
    cd "$work" && exec env "$@" "$builder" --disc "$discs/disco1.cdi" --disc2 "$discs/disco2.cdi" \
        --out "$out" "${options[@]}" >"$log" 2>&1
}

. "$(cd "$(dirname "$0")" && pwd)/leftovers.sh"

# Starts a build in the background, waits until its hold has begun (the marker exists)
# and kills the builder alone with SIGKILL. The marker stays: whatever of the run is left
# goes on waiting on it. Arguments: case name, then the build's extra environment. False
# when the hold was never reached.
kill_at_hold() {
    local name=$1
    shift
    rm -f "$marker"
    build "$work/$name.txt" "$@" &
    local pid=$! waited=0
    until [ -e "$marker" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 6000 ]; then
            fail "$name: a execucao nao chegou a espera ($marker)"
            kill -KILL "$pid" 2>/dev/null
            wait "$pid"
            tail -20 "$work/$name.txt"
            return 1
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    if grep -q '^instalado: ' "$work/$name.txt"; then
        fail "$name: o builder terminou antes do kill"
        return 1
    fi
}

# A normal run after a kill: it must install.
rerun() { # case name
    (build "$work/$1-rerun.txt")
    local rc=$?
    [ "$rc" -eq 0 ] || { fail "$1: a execucao seguinte saiu com $rc"; tail -20 "$work/$1-rerun.txt"; }
}

options=()
echo "== primeira compilacao"
(build "$work/first.txt")
rc=$?
[ "$rc" -eq 0 ] || { cat "$work/first.txt"; echo "FALHA: a primeira compilacao saiu com $rc"; exit 1; }

echo "== kill -9 na compilacao"
holder=$(cd "$(dirname "$0")" && pwd)/hold-then-run
mkdir -p "$work/bin"
printf '#!/usr/bin/env bash\ncase "$*" in *cmTC_*) exec "$@" ;; esac\nexec "%s" "%s" "$@"\n' \
    "$holder" "$marker" >"$work/bin/compile"
chmod +x "$work/bin/compile"
options=(--clean)
if kill_at_hold compilacao CMAKE_CXX_COMPILER_LAUNCHER="$work/bin/compile"; then
    # The watcher ends the tree at once; ten seconds is only the bound of the wait (the
    # holds themselves give up after VK_HOLD_SECONDS).
    deadline=$((SECONDS + 10))
    left=$(leftovers)
    while [ -n "$left" ] && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.05
        left=$(leftovers)
    done
    if [ -n "$left" ]; then
        fail "compilacao: processos da execucao morta ainda rodando:"$'\n'"$left"
        kill -KILL $(cut -d: -f1 <<<"$left") 2>/dev/null
    fi
    rm -f "$marker"
    rerun compilacao
fi
options=()

# The player's saves: files of the installation that are not the package's, carried
# into every new installation one copy at a time.
mkdir -p "$out/Varnok/saves"
for i in 1 2 3 4 5; do
    head -c 4096 /dev/urandom >"$out/Varnok/saves/cartao$i.vmu"
done
(cd "$out/Varnok/saves" && sha256sum -- *) >"$work/saves.txt"

# Where the installation is held (KIND:N of its file system's calls), and whether the
# kill leaves a staging folder behind. In order: the package list, the third save's
# copy, the swap journal, the old installation's move aside, the new one's move into
# place (no installation at all then), the journal's removal, the archive's move.
points=(
    "write:1 sim" "copy:3 sim" "write:3 sim" "rename:1 sim" "rename:2 sim"
    "remove:1 nao" "rename:3 nao"
)
for point in "${points[@]}"; do
    read -r hold staged <<<"$point"
    name=instalacao-${hold/:/-}
    echo "== kill -9 na instalacao ($hold)"
    kill_at_hold "$name" VK_INSTALL_HOLD="$hold:$marker" || continue
    rm -f "$marker"
    if [ "$staged" = sim ]; then
        compgen -G "$out/Varnok.new-*" >/dev/null || fail "$name: nenhuma pasta de pacote deixada"
    fi
    if [ "$hold" = rename:2 ] && [ -e "$out/Varnok" ]; then
        fail "$name: a instalacao ainda esta no lugar"
    fi
    rerun "$name"
    compgen -G "$out/Varnok.new-*" >/dev/null && fail "$name: pasta de pacote deixada: $(ls "$out")"
    if [ "$staged" = sim ]; then
        grep -q "^pacote abandonado removido: $out/Varnok.new-" "$out/.vk-build/builder.log" ||
            fail "$name: builder.log nao registra a pasta removida"
    fi
    (cd "$out/Varnok/saves" && sha256sum -c --quiet "$work/saves.txt") ||
        fail "$name: os saves mudaram"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures falha(s)"
    exit 1
fi
echo "ok"
rm -rf "$work"
