# Shared by ./run and ./test: makes sure Debian packages are present.
# As root it installs what is missing; otherwise it prints the one command
# that would, and stops.

need_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        printf '%s\n' "${DEBCONF_ANSWERS[@]}" | debconf-set-selections
        if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"; then
            apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
        fi
    else
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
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
BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev qt6-base-dev qt6-svg-dev python3 fonts-dejavu-core)
# What the tests need beyond the build: servers to talk to, tools to drive the
# program, and the desktop tools that check what cmake --install puts in place.
TEST_PACKAGES=(socat curl xvfb xauth gophernicus pygopherd vsftpd postfix
               xdg-utils desktop-file-utils man-db groff-base bsdextrautils)
