#!/usr/bin/env bash
# The thread list of a group of 100,000 articles on Debian's INN2, on a
# terminal: the winmorlo binary (from the overview, and by XHDR) against tin
# and slrn, each timed by news_bench.py --pty. As root: starts INN2 on a free
# loopback port with a group of this run's own, feeds the group with rnews,
# and afterwards removes the group and its files and puts INN2's
# configuration back, however the run ends. Run by hand; see README.md.
#
#   bench/inn_bench.sh [PATH-TO-WINMORLO]     (default: winmorlo on the PATH)
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/peers.sh"
winmorlo=$(readlink -f "${1:-$(command -v winmorlo)}")
[ -x "$winmorlo" ] || { echo "no winmorlo binary (pass its path)"; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "INN2 is started as root; run as root"; exit 2; }
for tool in tin slrn; do
    command -v "$tool" >/dev/null || { echo "no $tool: apt-get install tin slrn"; exit 2; }
done
bin=/usr/lib/news/bin
[ -x "$bin/rc.news" ] && [ -x "$bin/ctlinnd" ] && [ -x "$bin/rnews" ] || { echo "no INN2: apt-get install inn2"; exit 2; }
"$bin/ctlinnd" -t 2 mode >/dev/null 2>&1 && { echo "an INN2 server is running already; not touching it"; exit 2; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
group="wmbench$$x$RANDOM.threads"
conf=/etc/news/inn.conf
incoming=/etc/news/incoming.conf
readers=/etc/news/readers.conf
for f in "$conf" "$incoming" "$readers"; do cp -p "$f" "$f.wmbench"; done
work=$(mktemp -d /tmp/wminnbenchXXXXXX)
nnrpds=

stop() {
    if "$bin/ctlinnd" -t 2 mode >/dev/null 2>&1; then
        "$bin/ctlinnd" -t 10 rmgroup "$group" >/dev/null 2>&1
        "$bin/ctlinnd" -t 20 shutdown done >/dev/null 2>&1
        # innd ignores SIGTERM: wait for it to end by itself.
        for _ in $(seq 100); do pgrep -u news -x innd >/dev/null || break; sleep 0.1; done
    fi
    [ -n "$nnrpds" ] && kill -- "-$nnrpds" 2>/dev/null
    # The group's articles and overview, which rmgroup leaves to expire.
    rm -rf "/var/spool/news/articles/${group%%.*}"
    rm -f /var/spool/news/overview/"${group:0:1}"/*/"$group".*
    for f in "$conf" "$incoming" "$readers"; do mv -f "$f.wmbench" "$f"; done
    rm -rf "$work"
}
trap stop EXIT INT TERM

innreader "$conf" "$port"
# Otherwise 127.0.0.1 is taken for a feed rather than a reader.
sed -i 's/"localhost, 127.0.0.1, ::1"/"127.0.0.2"/' "$incoming"
cat > "$readers" <<EOF
auth "loopback" {
    hosts: "localhost, 127.0.0.1, ::1, stdin"
    default: "<localhost>"
}
access "loopback" {
    users: "*"
    newsgroups: "*"
    access: RP
}
EOF
install -d -o news -g news /run/news
su -s /bin/sh news -c "$bin/rc.news" > "$work/rc.news.log" 2>&1
for _ in $(seq 100); do "$bin/ctlinnd" -t 5 mode >/dev/null 2>&1 && break; sleep 0.2; done
"$bin/ctlinnd" -t 5 mode >/dev/null 2>&1 || { cat "$work/rc.news.log"; echo "INN2 did not start"; exit 1; }
"$bin/ctlinnd" -t 10 newgroup "$group" y bench@localdomain >/dev/null || exit 1

# A reader that speaks TLS from the first byte on a port of its own, with a
# certificate for 127.0.0.1 made here by a CA made here, for the figure of
# the waits inside TLS replies. Its configuration is a copy: the reader on
# the main port has no certificate, so the client there stays plain as tin
# and slrn do (it asks for STARTTLS, which INN2 refuses).
tlsport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
certs="$work/certs"
mkdir "$certs"
peercerts "$certs" "bench CA" || { echo "openssl could not make a certificate"; exit 1; }
chmod 755 "$work" "$certs"
chown news:news "$certs/server.key" "$certs/server.pem"
chmod 600 "$certs/server.key"
chmod a+r "$certs/ca.pem" "$certs/server.pem"
cp "$conf" "$certs/inn.conf"
innkey "$certs/inn.conf" tlscertfile "$certs/server.pem"
innkey "$certs/inn.conf" tlskeyfile "$certs/server.key"
chmod a+r "$certs/inn.conf"
setsid su -s /bin/sh news -c "INNCONF=$certs/inn.conf exec $bin/nnrpd -D -f -b 127.0.0.1 -p $tlsport -S" \
    >/dev/null 2>&1 &
nnrpds=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$tlsport") 2>/dev/null && break; sleep 0.1; done

echo "feeding $group on 127.0.0.1:$port ..."
started=$(date +%s)
python3 "$here/news_bench.py" --batch "$group" > "$work/batch" || exit 1
su -s /bin/sh news -c "$bin/rnews -N" < "$work/batch" || { echo "rnews failed"; exit 1; }
rm -f "$work/batch"
echo "fed in $(( $(date +%s) - started )) s"
python3 "$here/news_bench.py" --pty "$winmorlo" "$port" "$group"
status=$?
if command -v strace >/dev/null; then
    python3 "$here/news_bench.py" --waits "$winmorlo" "$port" "$tlsport" "$group" "$certs/ca.pem" || status=1
else
    echo "no strace: the waits inside replies are not measured (apt-get install strace)"
fi
exit "$status"
