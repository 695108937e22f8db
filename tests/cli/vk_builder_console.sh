#!/usr/bin/env bash
# vk-builder end to end on the host, as a user runs it from a terminal: a full build
# from the two demo discs, then Ctrl-C (SIGINT) during each long step (disc data, boot
# test, compile) ends with "falhou em", the log line and exit code 3 while the previous
# installation stays byte for byte and still runs; then the film-only mode on the
# prepared data, with and without FFmpeg on PATH.
# Usage: vk_builder_console.sh VK_BUILDER DISCS_DIR WORK_DIR
set -uo pipefail
builder=$1 discs=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export VK_BUILDER_CACHE=$work/cache
out=$work/saida
failures=0

fail() {
    echo "FALHA: $*"
    failures=$((failures + 1))
}
expect_line() { # file, exact line
    grep -qxF -- "$2" "$1" || fail "sem a linha '$2' em $1"
}
picture() { # the installation, file by file
    (cd "$out/Varnok" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
game_runs() {
    (cd "$out/Varnok" && ./Varnok --headless --vblanks 10 --rtc 1700000000) >"$work/game.txt" 2>&1 &&
        head -1 "$work/game.txt" | grep -qxF "Varnok demo (disco 1)"
}

echo "== primeira compilacao"
"$builder" --disc "$discs/disco1.cdi" --disc2 "$discs/disco2.cdi" --out "$out" >"$work/first.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$work/first.txt"; echo "FALHA: a primeira compilacao saiu com $rc"; exit 1; }
expect_line "$work/first.txt" "instalado: $out/Varnok/Varnok"
expect_line "$work/first.txt" "[progresso] 0% conferindo as entradas"
expect_line "$work/first.txt" "[progresso] 100% concluido"
expect_line "$work/first.txt" "== compilando"
grep -q '^> ' "$work/first.txt" && fail "linhas de comando mostradas sem VK_BUILDER_VERBOSE"
picture >"$work/before.txt"

. "$(cd "$(dirname "$0")" && pwd)/leftovers.sh"

# Each long step is held where it is known to be under way (hold-then-run beside this
# script): the step creates the marker and waits, and the signal is sent only once the
# marker is there, however loaded the machine is. The disc step is held in its films
# (an FFmpeg behind the hold), the boot test by the stand-in game's own hold
# (VK_GAME_HOLD) and the compile step in its first compiler (a launcher behind the
# hold; CMake's own compiler checks in the configure step pass straight through).
holder=$(cd "$(dirname "$0")" && pwd)/hold-then-run
marker=$work/hold
mkdir -p "$work/bin"
printf '#!/usr/bin/env bash\nexec "%s" "%s" ffmpeg "$@"\n' "$holder" "$marker" >"$work/bin/ffmpeg"
printf '#!/usr/bin/env bash\ncase "$*" in *cmTC_*) exec "$@" ;; esac\nexec "%s" "%s" "$@"\n' \
    "$holder" "$marker" >"$work/bin/compile"
chmod +x "$work/bin/ffmpeg" "$work/bin/compile"
# The films' step runs the ffprobe beside the FFmpeg it is given.
ln -s "$(command -v ffprobe)" "$work/bin/ffprobe"

# Runs a build in the background with the log shown, sends SIGINT to its process group
# once the step's hold has begun (as Ctrl-C in a terminal does), and checks the end:
# nothing it started is left running. Arguments: case name, step label, then the
# build's extra environment (NAME=VALUE...); extra options in the array `options`.
interrupt() {
    local name=$1 label=$2
    shift 2
    local log=$work/$name.txt
    echo "== Ctrl-C: $name"
    rm -f "$marker"
    setsid env VK_BUILDER_VERBOSE=1 "$@" "$builder" --disc "$discs/disco1.cdi" \
        --disc2 "$discs/disco2.cdi" --out "$out" "${options[@]}" >"$log" 2>&1 &
    local pid=$! waited=0
    until [ -e "$marker" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 6000 ]; then
            fail "$name: a etapa nao chegou a espera ($marker)"
            kill -KILL -- "-$pid" 2>/dev/null
            wait "$pid"
            cat "$log"
            return
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    kill -INT -- "-$pid"
    wait "$pid"
    local rc=$?
    rm -f "$marker"
    local left
    left=$(leftovers)
    [ -z "$left" ] || fail "$name: processos deixados rodando:"$'\n'"$left"
    [ "$rc" -eq 3 ] || { fail "$name: codigo de saida $rc (esperado 3)"; tail -20 "$log"; }
    expect_line "$log" "falhou em \"$label\": cancelado pelo usuario; a versao instalada anterior foi mantida"
    expect_line "$log" "log completo: $out/.vk-build/builder.log"
    [ "$(tail -1 "$out/.vk-build/builder.log" | tr -d '\r')" = "cancelado" ] ||
        fail "$name: builder.log nao termina com cancelado"
    picture | cmp -s - "$work/before.txt" || fail "$name: a instalacao mudou"
    compgen -G "$out/Varnok.new-*" >/dev/null && fail "$name: pasta de pacote deixada"
    game_runs || fail "$name: o jogo instalado nao roda mais"
}

rm -f "$out/.vk-build/data.ok"
options=(--ffmpeg "$work/bin/ffmpeg")
interrupt discos "lendo o disco"
options=()
interrupt boot "verificando o executavel" VK_GAME_HOLD="$marker"
options=(--clean)
interrupt compilacao "compilando" CMAKE_CXX_COMPILER_LAUNCHER="$work/bin/compile"

echo "== so os filmes"
data=$out/.vk-build/data
"$builder" --filmes "$data" >"$work/films.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "filmes: codigo $rc"
expect_line "$work/films.txt" "filmes: 0 convertidos, 2 reaproveitados"

rm -rf "$data/video"
PATH=$work/sem-ffmpeg "$builder" --filmes "$data" >"$work/films2.txt" 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "filmes sem FFmpeg: codigo $rc (esperado 1)"
grep -q '^filmes: 0 convertidos, 0 reaproveitados; NAO convertidos: ' "$work/films2.txt" ||
    { fail "filmes sem FFmpeg: linha de resumo"; cat "$work/films2.txt"; }

if [ "$failures" -ne 0 ]; then
    echo "$failures falha(s)"
    exit 1
fi
echo "ok"
rm -rf "$work"
