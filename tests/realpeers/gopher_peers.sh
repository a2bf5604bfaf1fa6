#!/usr/bin/env bash
# WinMorlo's Gopher fetch against Debian's real Gopher servers on loopback:
# gophernicus (under socat, as an unprivileged user, since it refuses root)
# and pygopherd (from its own copy of the packaged configuration). Skips with
# exit 77 when it cannot have the servers; stops every server it started.
set -u
fetch=${1:?usage: gopher_peers.sh PATH-TO-GOPHERFETCH}
fetch=$(readlink -f "$fetch")
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "the real Gopher servers are installed and started as root; run as root"
missing=()
for pkg in gophernicus pygopherd socat openssl; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null 2>&1 ||
        { apt-get update -q >/dev/null 2>&1 &&
          DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null 2>&1; } ||
        skip "could not install ${missing[*]}"
fi
[ -x /usr/sbin/gophernicus ] && [ -x /usr/sbin/pygopherd ] || skip "gophernicus or pygopherd is not where Debian puts it"

work=$(mktemp -d /tmp/wmpeersXXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

freeport() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
waitport() {
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

root=$work/root
mkdir -p "$root/sub" "$work/run"
printf 'Campus news\nThe library opens at nine.\n\tIndented line\nLast line\n' > "$root/news.txt"
printf 'In a sub-folder\n' > "$root/sub/inner.txt"
# CR LF line ends and dot lines: read as text it would come out changed, so
# only a copy of exactly the counted bytes matches.
printf 'First line\r\n.\r\n..two dots\r\nLast line\r\n' > "$root/plus.txt"
# Random bytes after a fixed first one: a document whose first byte is "-"
# is a Gopher server's error reply, which one run in 256 would otherwise make.
{ printf 'B'; head -c 2097151 /dev/urandom; } > "$root/image.bin"
chmod -R a+rX "$work"

gn_port=$(freeport)
setsid setpriv --reuid=nobody --regid=nogroup --clear-groups \
    socat "TCP-LISTEN:$gn_port,bind=127.0.0.1,reuseaddr,fork" \
    EXEC:"/usr/sbin/gophernicus -h 127.0.0.1 -p $gn_port -r $root -ns",nofork \
    >"$work/gophernicus.log" 2>&1 &
pids+=($!)

py_port=$(freeport)
sed -e "s/^port = .*/port = $py_port/" \
    -e "s/^#* *interface = .*/interface = 127.0.0.1/" \
    -e "s/^usechroot = .*/usechroot = no/" \
    -e "s|^root = .*|root = $root|" \
    -e "s|^pidfile = .*|pidfile = $work/pygopherd.pid|" \
    -e "s/^detach = .*/detach = no/" \
    -e "s/^logmethod = .*/logmethod = none/" \
    /etc/pygopherd/pygopherd.conf > "$work/pygopherd.conf"
setsid /usr/sbin/pygopherd "$work/pygopherd.conf" >"$work/pygopherd.log" 2>&1 &
pids+=($!)

waitport "$gn_port" || { cat "$work/gophernicus.log"; echo "gophernicus did not start"; exit 1; }
waitport "$py_port" || { cat "$work/pygopherd.log"; echo "pygopherd did not start"; exit 1; }

passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok - $name"
        passed=$((passed + 1))
    else
        echo "not ok - $name"
        failed=$((failed + 1))
    fi
}
cd "$work/run"
# A fetch whose output (rows or error text) must hold every given text.
shows() {
    local want=$1 expect=$2
    shift 2
    local out rc
    out=$("$fetch" "$@" 2>&1)
    rc=$?
    if [ "$want" = ok ] && [ $rc -ne 0 ]; then echo "$out"; return 1; fi
    if [ "$want" = fail ] && [ $rc -eq 0 ]; then echo "$out"; return 1; fi
    while IFS= read -r text; do
        [ -z "$text" ] && continue
        grep -qF -- "$text" <<<"$out" || { echo "missing: $text"; echo "$out"; return 1; }
    done <<<"$expect"
}
# The reply of a real server to one request line, as it came.
raw() {
    python3 - "$@" <<'PY'
import socket, sys
port, request, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with socket.create_connection(("127.0.0.1", port)) as s:
    s.sendall(request.encode() + b"\r\n")
    data = b""
    while chunk := s.recv(65536):
        data += chunk
open(out, "wb").write(data)
PY
}
# A "+-2" reply: the header line goes, everything after it to the end of the
# connection is the document.
plusblock() {
    local port=$1 selector=$2
    raw "$port" "$selector"$'\t+' reply || return 1
    [ "$(head -n 1 reply)" = $'+-2\r' ] || { echo "header: $(head -n 1 reply)"; return 1; }
    tail -n +2 reply > expected
    same expected --plus 0 $h "$port" "$selector"
}
# A document fetched into a file must equal its source byte for byte.
same() {
    local source=$1
    shift
    rm -f fetched
    "$fetch" --quiet --out fetched "$@" && cmp -s fetched "$source" || { cmp fetched "$source"; return 1; }
    [ -z "$(ls tmp* 2>/dev/null)" ] || { echo "left behind: $(ls tmp*)"; return 1; }
}

h=127.0.0.1
check "gophernicus: root menu" shows ok $' news.txt \n image.bin \n sub \n Gophered by Gophernicus' 1 $h "$gn_port" ""
check "gophernicus: sub-menu" shows ok ' inner.txt' 1 $h "$gn_port" /sub/
check "gophernicus: text document" same "$root/news.txt" 0 $h "$gn_port" /news.txt
check "gophernicus: 2 MB binary, byte-exact" same "$root/image.bin" 9 $h "$gn_port" /image.bin
check "gophernicus: missing selector" shows fail 'Could not retrieve menu Error: File or directory not found!' 1 $h "$gn_port" /missing/

check "pygopherd: root menu" shows ok $' news\n image <Unix Binary>\n sub...' 1 $h "$py_port" ""
check "pygopherd: text document" same "$root/news.txt" 0 $h "$py_port" /news.txt
check "pygopherd: 2 MB binary, byte-exact" same "$root/image.bin" 9 $h "$py_port" /image.bin
check "pygopherd: missing selector" shows fail "Could not retrieve menu '/missing' does not exist" 1 $h "$py_port" /missing
check "pygopherd: Gopher+ document with a byte count" same "$root/news.txt" --plus 0 $h "$py_port" /news.txt
check "pygopherd: Gopher+ byte count with CR LF and dot lines, byte-exact" same "$root/plus.txt" --plus 0 $h "$py_port" /plus.txt
check "pygopherd: Gopher+ binary" same "$root/image.bin" --plus 9 $h "$py_port" /image.bin
check "pygopherd: menu item marked Gopher+, asked for by its selector" shows ok $' news\n sub...' --plus 1 $h "$py_port" ""
check "pygopherd: Gopher+ menu listing (+-2) read to the end of the connection" plusblock "$py_port" ""
check "pygopherd: missing Gopher+ document" shows fail 'Could not retrieve item: ' --plus 0 $h "$py_port" /missing

# Gophernicus over TLS behind socat, one listener for each certificate the
# checks need; every certificate made here with openssl req -x509. The CA
# is named in settings.CNF, as a user names one.
certs=$work/certs
mkdir -p "$certs"
mkcert() {
    local name=$1 san=$2 signer=${3:-}
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)
    if [ -z "$signer" ]; then
        openssl req -x509 "${ec[@]}" -keyout "$certs/$name.key" -out "$certs/$name.pem" -days 30 \
            -subj "/CN=$name" -addext "subjectAltName=$san" 2>/dev/null
    else
        openssl req -new "${ec[@]}" -keyout "$certs/$name.key" -out "$certs/$name.csr" -subj "/CN=$name" 2>/dev/null &&
        printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$san" > "$certs/$name.ext" &&
        openssl x509 -req -in "$certs/$name.csr" -CA "$certs/$signer.pem" -CAkey "$certs/$signer.key" \
            -CAcreateserial -days 30 -extfile "$certs/$name.ext" -out "$certs/$name.pem" 2>/dev/null
    fi
}
fingerprint() { openssl x509 -in "$certs/$1.pem" -noout -fingerprint -sha256 | sed 's/.*=//'; }
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$certs/ca.key" \
    -out "$certs/ca.pem" -days 30 -subj "/CN=Peer test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
mkcert good IP:127.0.0.1 ca
mkcert wrongname DNS:elsewhere.example ca
mkcert self IP:127.0.0.1
mkcert other IP:127.0.0.1
chmod -R a+rX "$certs"
declare -A tls_port
for name in good wrongname self other; do
    tls_port[$name]=$(freeport)
    setsid setpriv --reuid=nobody --regid=nogroup --clear-groups \
        socat "OPENSSL-LISTEN:${tls_port[$name]},bind=127.0.0.1,reuseaddr,fork,cert=$certs/$name.pem,key=$certs/$name.key,verify=0" \
        EXEC:"/usr/sbin/gophernicus -h 127.0.0.1 -p ${tls_port[$name]} -r $root -ns" \
        >"$work/socat-$name.log" 2>&1 &
    pids+=($!)
done
for name in good wrongname self other; do
    waitport "${tls_port[$name]}" || { cat "$work/socat-$name.log"; echo "socat did not start"; exit 1; }
done
echo "tls.cafile = $certs/ca.pem" > settings.CNF
s=gophers://127.0.0.1
# A fetch that must ask no certificate question.
unasked() {
    local out
    out=$("$fetch" "$@" 2>&1 >/dev/null) || { echo "$out"; return 1; }
    ! grep -q "certificate question" <<<"$out" || { echo "$out"; return 1; }
}
remembered() { grep -qF "cert 127.0.0.1 $1 $2" certs.CNF; }
changed() {
    printf 'cert 127.0.0.1 %s %s\n' "${tls_port[other]}" "$(fingerprint self)" >> certs.CNF
    shows fail "$(printf 'has changed: it was %s, it is now %s' "$(fingerprint self)" "$(fingerprint other)")" \
        1 $s "${tls_port[other]}" ""
}
check "gophers: verified against the CA file, no question" unasked 1 $s "${tls_port[good]}" ""
check "gophers: a sub-menu of the same server, over TLS too" shows ok ' inner.txt' 1 $s "${tls_port[good]}" /sub/
check "gophers: 2 MB binary over TLS, byte-exact" same "$root/image.bin" 9 $s "${tls_port[good]}" /image.bin
check "gophers: self-signed refused, the question names reason and fingerprint" \
    shows fail $'self-signed\n'"$(fingerprint self)" 1 $s "${tls_port[self]}" ""
check "gophers: self-signed accepted once" shows ok ' news.txt' --certificate once 1 $s "${tls_port[self]}" ""
check "gophers: accepted once is not remembered" bash -c '! grep -q cert certs.CNF 2>/dev/null'
check "gophers: self-signed accepted and remembered" shows ok ' news.txt' --certificate remember 1 $s "${tls_port[self]}" ""
check "gophers: the remembered certificate is in certs.CNF" remembered "${tls_port[self]}" "$(fingerprint self)"
check "gophers: a remembered certificate asks nothing" unasked 1 $s "${tls_port[self]}" ""
check "gophers: a changed certificate is refused, naming both fingerprints" changed
check "gophers: a wrong host name is refused" shows fail 'wrong name' 1 $s "${tls_port[wrongname]}" ""

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
