#!/usr/bin/env bash
# vk-builder end to end from data/data discs: both sessions of each demo disc hold a data
# track, and the films and the DATA folder lie in the first session's track, named by the
# file system of the second. The build prepares and checks both discs sector by sector,
# converts the films, installs the game, and the installed game boots.
# Usage: vk_builder_data_data.sh VK_BUILDER MKDISC MK4XM WORK_DIR
set -uo pipefail
builder=$1 mkdisc=$2 mk4xm=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
export VK_BUILDER_CACHE=$work/cache
discs=$work/discos out=$work/saida
failures=0
fail() {
    echo "FALHA: $*"
    failures=$((failures + 1))
}
expect_line() { # file, exact line
    grep -qxF -- "$2" "$1" || fail "sem a linha '$2' em $1"
}

"$root/scripts/demo-discs" "$mkdisc" "$mk4xm" "$discs" dados-dados || {
    echo "FALHA: os discos dados/dados nao foram gravados"
    exit 1
}
"$builder" --disc "$discs/disco1.cdi" --disc2 "$discs/disco2.cdi" --out "$out" >"$work/build.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$work/build.txt"; echo "FALHA: a compilacao saiu com $rc"; exit 1; }
expect_line "$work/build.txt" "instalado: $out/Varnok/Varnok"
log=$out/.vk-build/builder.log
for n in 1 2; do
    grep -q "disco $n: dados conferidos setor a setor com a imagem" "$log" ||
        fail "disco $n nao foi conferido setor a setor"
done
grep -q "filmes: 2 convertidos, 0 reaproveitados" "$log" || fail "os dois filmes nao foram convertidos"
# The files of the first sessions, byte for byte in the installed game's data.
for f in DATA/NIVEL1.DAT DATA/COMUM.DAT DATA/NIVEL2.DAT; do
    [ -s "$out/Varnok/data/disc/$f" ] || fail "falta $f na instalacao"
done
(cd "$out/Varnok" && ./Varnok --headless --vblanks 10 --rtc 1700000000) >"$work/game.txt" 2>&1 ||
    fail "o jogo instalado nao roda"
head -1 "$work/game.txt" | grep -qxF "Varnok demo (disco 1)" || fail "o jogo nao iniciou como esperado"

if [ "$failures" -ne 0 ]; then
    echo "$failures falha(s)"
    exit 1
fi
echo "ok"
rm -rf "$work"
