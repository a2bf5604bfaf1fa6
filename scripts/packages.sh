# Shared by ./run and ./test: makes sure Debian packages are present.
# As root it installs what is missing; otherwise it prints the command
# that would, and stops.

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

apt_install() {
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"; then
        apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@" ||
            { echo "Could not install: $*"; exit 1; }
    fi
}

# The news server goes in by steps: a mail transport agent and inn2-inews
# with the rest (inn2 needs the one and would otherwise pull in another that
# fights the mail tests' Postfix), then a domain in inn2-inews's inn.conf when
# it names none (inn2's set-up fails on a host name without one), then inn2.
NEWS_DOMAIN="grep -q '^domain:' /etc/news/inn.conf || echo 'domain: localdomain' >> /etc/news/inn.conf"

need_packages() {
    local missing=() plain=() news=0
    for pkg in "$@"; do
        installed "$pkg" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    for pkg in "${missing[@]}"; do
        if [ "$pkg" = inn2 ]; then news=1; else plain+=("$pkg"); fi
    done
    if [ $news -eq 1 ]; then
        for pkg in postfix inn2-inews; do
            installed "$pkg" || [[ " ${plain[*]} " == *" $pkg "* ]] || plain+=("$pkg")
        done
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:"
        if [ $news -eq 0 ]; then
            echo "  sudo apt-get install -y ${plain[*]}"
        else
            echo "  sudo apt-get install -y ${plain[*]} &&"
            echo "  sudo sh -c \"$NEWS_DOMAIN\" &&"
            echo "  sudo apt-get install -y inn2"
        fi
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    printf '%s\n' "${DEBCONF_ANSWERS[@]}" | debconf-set-selections
    [ ${#plain[@]} -eq 0 ] || apt_install "${plain[@]}"
    if [ $news -eq 1 ]; then
        sh -c "$NEWS_DOMAIN"
        apt_install inn2
    fi
}

# Answers for packages that would ask while they install: Postfix delivers
# local mail only, on loopback, for the mail tests.
DEBCONF_ANSWERS=(
    "postfix postfix/main_mailer_type select Local only"
    "postfix postfix/mailname string localhost"
    "postfix postfix/destinations string localhost, localhost.localdomain, \$myhostname"
    "postfix postfix/mynetworks string 127.0.0.0/8"
    "postfix postfix/protocols select ipv4"
)

# What building WinMorlo needs, and a font for the window and its tests to
# draw with (a minimal system has none, and then shows no text at all).
BUILD_PACKAGES=(cmake ninja-build ccache g++ libgtest-dev libgmock-dev qt6-base-dev qt6-svg-dev libgmime-3.0-dev python3 fonts-dejavu-core libssl-dev ca-certificates openssl libsecret-1-dev)
# What the tests need beyond the build: servers to talk to, tools to drive the
# program, and the desktop tools that check what cmake --install puts in place.
TEST_PACKAGES=(socat curl xvfb xauth gophernicus pygopherd vsftpd postfix inn2 dovecot-imapd
               xdg-utils desktop-file-utils man-db groff-base bsdextrautils
               dbus gnome-keyring)
