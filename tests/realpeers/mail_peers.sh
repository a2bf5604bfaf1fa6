#!/usr/bin/env bash
# WinMorlo's mail against Debian's Postfix on 127.0.0.1:25: a message sent
# through it comes back in the inbox it delivers to, and VRFY of an unknown
# user is refused; and through submission services of its own, with AUTH
# by Dovecot's auth socket, one in the clear and one that takes the log-in
# only after STARTTLS. Installs Postfix without questions ("Local only"), adds a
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
source "$here/../../scripts/peers.sh"
# Postfix and its master.cf are the machine's: a run from another checkout
# that has them goes first, and this one waits its turn. The lock is not
# handed on to the servers started here (9>&-), or it would outlive the run.
exec 9> /tmp/winmorlo-postfix.lock
flock -w 200 9 || skip "another run has held Postfix for 200 s"
# A run killed before its clean-up leaves its services in master.cf; they go
# before this run saves the file to put back.
python3 - /etc/postfix/master.cf <<'EOF'
import re, sys
path = sys.argv[1]
blocks = re.split(r"\n(?=\S)", open(path).read())
kept = [b for b in blocks if not (b.startswith("127.0.0.1:") and ("postfix/wm" in b or "private/wmauth" in b))]
if len(kept) != len(blocks):
    open(path, "w").write("\n".join(kept).rstrip("\n") + "\n")
EOF

user=wmpeer
id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user" ||
    skip "could not add the local user $user"
# There is no syslog here; Postfix writes its own log.
postconf -e 'maillog_file = /var/log/postfix.log' 'inet_protocols = ipv4' \
    'mydestination = localhost, localhost.localdomain, $myhostname'

# A submission service of this run's own on a free port that takes mail only
# over TLS, with a certificate made here by a CA made here.
certs=$(mktemp -d /tmp/wmpostfixtlsXXXXXX)
peercerts "$certs" "Postfix peer CA" || skip "openssl could not make a certificate"
chmod -R a+rX "$certs"
submission=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp -p /etc/postfix/master.cf "$certs/master.cf.saved"
cat >> /etc/postfix/master.cf <<EOF
127.0.0.1:$submission inet n - n - - smtpd
  -o syslog_name=postfix/wmsubmission
  -o smtpd_tls_security_level=encrypt
  -o smtpd_tls_cert_file=$certs/server.pem
  -o smtpd_tls_key_file=$certs/server.key
EOF

# A submission service of this run's own on a free port: AUTH through the
# auth socket of a Dovecot that does nothing else, its passwd-file holding
# one user, and no mail relayed for anybody who has not logged in.
command -v dovecot >/dev/null || skip "dovecot is not installed"
subport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
subuser=wmsender
subpassword="pw$RANDOM$RANDOM$$"
authdir=$(mktemp -d /tmp/wmsasl.XXXXXX)
chmod 755 "$authdir"
socketname="wmauth$$"
printf '%s:{PLAIN}%s::::\n' "$subuser" "$subpassword" > "$authdir/passwd"
cat > "$authdir/dovecot.conf" <<EOF
protocols =
base_dir = $authdir/run
state_dir = $authdir/state
log_path = $authdir/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
# Refusals are answered at once: a test refuses three in a row from loopback.
auth_failure_delay = 0
login_trusted_networks = 127.0.0.0/8
passdb {
  driver = passwd-file
  args = scheme=PLAIN $authdir/passwd
}
userdb {
  driver = static
  args = uid=65534 gid=65534 home=/nonexistent
}
service auth {
  unix_listener /var/spool/postfix/private/$socketname {
    mode = 0660
    user = postfix
    group = postfix
  }
}
# No growing wait after refusals either: the refusals of one test would
# otherwise hold the next log-in from loopback past Postfix's patience.
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF
dovecotpid=
service="127.0.0.1:$subport/inet"
# And one that takes the log-in only inside TLS: AUTH is not even offered
# before STARTTLS, and no mail goes in the clear.
tlsauthport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
tlsauthservice="127.0.0.1:$tlsauthport/inet"

started=0
cleanup() {
    [ -n "$dovecotpid" ] && kill "$dovecotpid" 2>/dev/null && wait "$dovecotpid" 2>/dev/null
    cp -p "$certs/master.cf.saved" /etc/postfix/master.cf
    postconf -MX "$service" >/dev/null 2>&1
    postconf -MX "$tlsauthservice" >/dev/null 2>&1
    if [ "$started" -eq 1 ]; then
        postfix stop >/dev/null 2>&1 9>&-
    else
        postfix reload >/dev/null 2>&1 9>&-
    fi
    rm -rf "$authdir" "$certs"
    rm -f "/var/spool/postfix/private/$socketname"
    rm -f "/var/mail/$user"
}
trap cleanup EXIT INT TERM
rm -f "/var/mail/$user"
dovecot -F -c "$authdir/dovecot.conf" >/dev/null 2>&1 9>&- &
dovecotpid=$!
postconf -M "$service=127.0.0.1:$subport inet n - n - - smtpd"
for option in smtpd_sasl_auth_enable=yes smtpd_sasl_type=dovecot "smtpd_sasl_path=private/$socketname" \
    smtpd_tls_security_level=none smtpd_client_restrictions=permit_sasl_authenticated,reject \
    smtpd_relay_restrictions=permit_sasl_authenticated,reject \
    smtpd_recipient_restrictions=permit_sasl_authenticated,reject; do
    postconf -P "$service/$option"
done
postconf -M "$tlsauthservice=127.0.0.1:$tlsauthport inet n - n - - smtpd"
for option in syslog_name=postfix/wmtlsauth smtpd_sasl_auth_enable=yes smtpd_sasl_type=dovecot \
    "smtpd_sasl_path=private/$socketname" smtpd_tls_security_level=encrypt smtpd_tls_auth_only=yes \
    "smtpd_tls_cert_file=$certs/server.pem" "smtpd_tls_key_file=$certs/server.key" \
    smtpd_client_restrictions=permit_sasl_authenticated,reject \
    smtpd_relay_restrictions=permit_sasl_authenticated,reject \
    smtpd_recipient_restrictions=permit_sasl_authenticated,reject; do
    postconf -P "$tlsauthservice/$option"
done
if ! postfix status >/dev/null 2>&1; then
    postfix start >/dev/null 2>&1 9>&- || { tail -20 /var/log/postfix.log; echo "postfix did not start"; exit 1; }
    started=1
else
    postfix reload >/dev/null 2>&1 9>&-
fi
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$submission") 2>/dev/null && break
    sleep 0.1
done
for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/25) 2>/dev/null && break
    sleep 0.1
done
(exec 3<>/dev/tcp/127.0.0.1/25) 2>/dev/null || { tail -20 /var/log/postfix.log; echo "postfix does not listen on 25"; exit 1; }
[ "$started" -eq 1 ] || postfix reload >/dev/null 2>&1 9>&-
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$subport") 2>/dev/null && [ -S "/var/spool/postfix/private/$socketname" ] && break
    sleep 0.1
done
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$tlsauthport") 2>/dev/null && break
    sleep 0.1
done

# Port 25 offers STARTTLS with Debian's own certificate when it has one.
port25cert=$(postconf -h smtpd_tls_cert_file 2>/dev/null)
WINMORLO=$winmorlo PEER_USER=$user SUBMISSION_PORT=$submission PEER_CA=$certs/ca.pem \
    PORT25_CERT=$port25cert LOGIN_PORT=$subport LOGIN_USER=$subuser LOGIN_PASSWORD=$subpassword \
    TLS_LOGIN_PORT=$tlsauthport python3 "$here/mail_peers.py"
status=$?
[ "$status" -ne 0 ] && tail -20 /var/log/postfix.log && tail -20 "$authdir/dovecot.log"
exit "$status"
