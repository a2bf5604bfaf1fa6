# Shell helpers for the scripts that start Debian's real servers on loopback
# (tests/realpeers, bench/): sourced, not run.

# peercerts DIR NAME: a CA named NAME made here (DIR/ca.pem, DIR/ca.key) and
# a P-256 key and certificate for 127.0.0.1 it signed (DIR/server.key,
# DIR/server.pem), valid for 30 days. False when openssl fails.
peercerts() {
    local dir=$1 ec=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)
    openssl req -x509 "${ec[@]}" -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 30 -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null &&
        openssl req -new "${ec[@]}" -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=127.0.0.1" \
            2>/dev/null &&
        printf 'subjectAltName=IP:127.0.0.1\n' > "$dir/server.ext" &&
        openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
            -days 30 -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null
}

# innkey FILE KEY VALUE: sets an inn.conf key, in place where FILE has it
# already (INN2 takes a key's first line), else at the end.
innkey() {
    if grep -q "^$2:" "$1"; then
        sed -i "s|^$2:.*|$2: $3|" "$1"
    else
        echo "$2: $3" >> "$1"
    fi
}

# innreader FILE PORT: the keys of an INN2 for a test or a benchmark, in
# FILE: it listens on 127.0.0.1:PORT (posting too), names its path
# news.localdomain, and lets readers in whatever the load.
innreader() {
    innkey "$1" port "$2"
    innkey "$1" nnrpdpostport "$2"
    innkey "$1" pathhost news.localdomain
    innkey "$1" doinnwatch false
    innkey "$1" nnrpdloadlimit 0
    innkey "$1" bindaddress 127.0.0.1
}
