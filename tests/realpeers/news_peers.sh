#!/usr/bin/env bash
# WinMorlo's news reading and posting against Debian's INN2 on loopback.
# Installs Postfix and INN2 when they are missing, starts INN2 on a free port
# with groups of this run's own, runs tests/realpeers/news_peers.py (which
# makes the groups and articles), and stops INN2 again however that went.
# Skips with exit 77 when it cannot have the server.
set -u
winmorlo=${1:?usage: news_peers.sh PATH-TO-WINMORLO}
winmorlo=$(readlink -f "$winmorlo")
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "INN2 is installed and started as root; run as root"
source "$here/../../scripts/packages.sh"
source "$here/../../scripts/peers.sh"
# ./test has put them in already; run by itself, this installs them in the
# order INN2 needs.
( need_packages postfix inn2 ) >/dev/null 2>&1 || skip "could not install postfix and inn2"
bin=/usr/lib/news/bin
[ -x "$bin/rc.news" ] && [ -x "$bin/ctlinnd" ] && [ -x "$bin/rnews" ] || skip "INN2 is not where Debian puts it"
"$bin/ctlinnd" -t 2 mode >/dev/null 2>&1 && skip "an INN2 server is running already; not touching it"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
conf=/etc/news/inn.conf
incoming=/etc/news/incoming.conf
readers=/etc/news/readers.conf
cp -p "$conf" "$conf.wmsave"
cp -p "$incoming" "$incoming.wmsave"
cp -p "$readers" "$readers.wmsave"
prefix="wm$$x$RANDOM"
# A reader's password of this run only, in a file only the news user reads.
secrets=$(mktemp -d /tmp/wmnewsauth.XXXXXX)
reader=wmreader
password="pw$RANDOM$RANDOM$$"
# TLS: a certificate for 127.0.0.1 made here by a CA made here. nnrpd offers
# STARTTLS on the reader port with it, and a second nnrpd (-S) speaks TLS
# from the first byte on a port of its own.
certs=$(mktemp -d /tmp/wminntlsXXXXXX)
peercerts "$certs" "INN peer CA" || skip "openssl could not make a certificate"
chmod 755 "$certs"
chown news:news "$certs/server.key" "$certs/server.pem"
chmod 600 "$certs/server.key"
chmod a+r "$certs/ca.pem" "$certs/server.pem"
tlsport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
nnrpds=

stop() {
    [ -n "$nnrpds" ] && kill -- "-$nnrpds" 2>/dev/null
    rm -rf "$certs"
    if "$bin/ctlinnd" -t 2 mode >/dev/null 2>&1; then
        for g in talk lists fresh members; do "$bin/ctlinnd" -t 10 rmgroup "$prefix.$g" >/dev/null 2>&1; done
        "$bin/ctlinnd" -t 20 shutdown done >/dev/null 2>&1
        # innd ignores SIGTERM: wait for it to end by itself.
        for _ in $(seq 100); do pgrep -u news -x innd >/dev/null || break; sleep 0.1; done
    fi
    mv -f "$conf.wmsave" "$conf"
    mv -f "$incoming.wmsave" "$incoming"
    mv -f "$readers.wmsave" "$readers"
    rm -rf "$secrets"
}
trap stop EXIT INT TERM

innreader "$conf" "$port"
innkey "$conf" tlscertfile "$certs/server.pem"
innkey "$conf" tlskeyfile "$certs/server.key"
# Otherwise 127.0.0.1 is taken for a feed, and GROUP answers 401 MODE-READER.
sed -i 's/"localhost, 127.0.0.1, ::1"/"127.0.0.2"/' "$incoming"
install -d -o news -g news /run/news

# Everyone on loopback reads every group but the members' one, which only
# the reader who logs in with AUTHINFO may read.
printf '%s:%s\n' "$reader" "$(openssl passwd -1 "$password")" > "$secrets/passwd"
chown -R news:news "$secrets"
chmod 700 "$secrets"
chmod 600 "$secrets/passwd"
cat > "$readers" <<EOF
auth "loopback" {
    hosts: "localhost, 127.0.0.1, ::1, stdin"
    default: "<localhost>"
    auth: "ckpasswd -f $secrets/passwd"
}
access "loopback" {
    users: "*"
    newsgroups: "*,!$prefix.members"
    access: RPA
    addcanlockuser: none
}
access "members" {
    users: "$reader"
    newsgroups: "*"
    access: RPA
    addcanlockuser: none
}
EOF

su -s /bin/sh news -c "$bin/rc.news" >/dev/null 2>&1
for _ in $(seq 100); do "$bin/ctlinnd" -t 5 mode >/dev/null 2>&1 && break; sleep 0.2; done
"$bin/ctlinnd" -t 5 mode >/dev/null 2>&1 || skip "INN2 did not start"
setsid su -s /bin/sh news -c "exec $bin/nnrpd -D -f -b 127.0.0.1 -p $tlsport -S" >/dev/null 2>&1 &
nnrpds=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$tlsport") 2>/dev/null && break; sleep 0.1; done
export PEER_CA=$certs/ca.pem NNTPS_PORT=$tlsport
WM_NEWS_READER="$reader" WM_NEWS_PASSWORD="$password" python3 "$here/news_peers.py" "$winmorlo" "$port" "$prefix" "$bin"
