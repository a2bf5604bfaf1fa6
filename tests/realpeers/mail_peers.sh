#!/usr/bin/env bash
# WinMorlo's mail against Debian's Postfix on 127.0.0.1:25: a message sent
# through it comes back in the inbox it delivers to, and VRFY of an unknown
# user is refused. Installs Postfix without questions ("Local only"), adds a
# local user for the mail, and stops Postfix again if it started it. Skips
# with exit 77 when it cannot have the server.
set -u
winmorlo=$(readlink -f "${1:?usage: mail_peers.sh PATH-TO-WINMORLO}")
here=$(dirname "$(readlink -f "$0")")
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "Postfix is installed and started as root; run as root"
source "$here/../../scripts/packages.sh"
need_packages postfix >/dev/null 2>&1 || skip "could not install postfix"
[ -x /usr/sbin/postfix ] || skip "postfix is not where Debian puts it"

user=wmpeer
id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user" ||
    skip "could not add the local user $user"
# There is no syslog here; Postfix writes its own log.
postconf -e 'maillog_file = /var/log/postfix.log' 'inet_protocols = ipv4' \
    'mydestination = localhost, localhost.localdomain, $myhostname'

started=0
cleanup() {
    [ "$started" -eq 1 ] && postfix stop >/dev/null 2>&1
    rm -f "/var/mail/$user"
}
trap cleanup EXIT INT TERM
rm -f "/var/mail/$user"
if ! postfix status >/dev/null 2>&1; then
    postfix start >/dev/null 2>&1 || { tail -20 /var/log/postfix.log; echo "postfix did not start"; exit 1; }
    started=1
fi
for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/25) 2>/dev/null && break
    sleep 0.1
done
(exec 3<>/dev/tcp/127.0.0.1/25) 2>/dev/null || { tail -20 /var/log/postfix.log; echo "postfix does not listen on 25"; exit 1; }

WINMORLO=$winmorlo PEER_USER=$user python3 "$here/mail_peers.py"
status=$?
[ "$status" -ne 0 ] && tail -20 /var/log/postfix.log
exit "$status"
