# Shared by the set-up commands: the Debian 12 packages Orvane needs to build,
# run and test, and a function that installs the missing ones.
# Source this file; it defines orv_install_packages and orv_build.

ORV_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-webengine-dev libqt6sql6-sqlite
    libgmime-3.0-dev libcurl4-openssl-dev libsodium-dev libgtest-dev
    xvfb xauth x11-utils imagemagick fonts-dejavu-core sqlite3 curl adwaita-icon-theme
    dovecot-pop3d python3-aiosmtpd python3-pyftpdlib
    clang libclang-rt-14-dev
)

orv_missing_packages() {
    local pkg
    for pkg in "${ORV_PACKAGES[@]}"; do
        case $(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null) in
            ii*) ;;
            *) echo "$pkg" ;;
        esac
    done
}

# Installs whatever is missing; does nothing (and needs no network) when all is there.
orv_install_packages() {
    local missing
    mapfile -t missing < <(orv_missing_packages)
    if [ ${#missing[@]} -eq 0 ]; then
        echo "All needed Debian packages are installed."
        return 0
    fi
    echo "Installing missing Debian packages: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Installing packages needs root: run this command as root (for example with sudo)." >&2
        return 1
    fi
    # Mail and FTP server packages would start their daemons on public ports when
    # installed: a policy-rc.d that answers 101 keeps every daemon from starting.
    # Whatever policy was there before comes back however the install ends.
    (
        policy=/usr/sbin/policy-rc.d saved=""
        if [ -e "$policy" ] || [ -L "$policy" ]; then
            saved=$(mktemp /usr/sbin/.policy-rc.d.orvane.XXXXXX)
            cp -a "$policy" "$saved"
            trap 'mv -f "$saved" "$policy"' EXIT
        else
            trap 'rm -f "$policy"' EXIT
        fi
        printf '#!/bin/sh\n# No daemon starts while Orvane installs its packages.\nexit 101\n' > "$policy"
        chmod 755 "$policy"
        trap 'exit 130' INT TERM
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q &&
        apt-get install -y -q --no-install-recommends "${ORV_PACKAGES[@]}"
    ) </dev/null
}

# Configures and builds into build/ beside the sources.
orv_build() {
    local src=$1
    shift
    cmake -S "$src" -B "$src/build" -G Ninja "$@"
    cmake --build "$src/build" -j"$(nproc)"
}
