# Shared by the set-up commands: the Debian 12 packages Orvane needs, and the
# steps both commands take (install packages, build, install the program
# folder, start the program).
# Source this file; it defines the orv_* functions below.

# What building and running the program needs. Xvfb and xauth let the run
# command start the program on a virtual display when there is no screen.
ORV_RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-webengine-dev libqt6sql6-sqlite
    libgmime-3.0-dev libcurl4-openssl-dev libsodium-dev
    sqlite3 adwaita-icon-theme fonts-dejavu-core xvfb xauth
)

# What the tests need on top: the test framework, the mail and FTP servers
# they start on loopback, the fuzzing compiler and the screen tools.
ORV_TEST_PACKAGES=(
    libgtest-dev
    dovecot-core dovecot-pop3d python3-aiosmtpd python3-pyftpdlib
    clang libclang-rt-14-dev
    x11-utils imagemagick curl
)

orv_missing_packages() {
    local pkg
    for pkg in "$@"; do
        case $(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null) in
            ii*) ;;
            *) echo "$pkg" ;;
        esac
    done
}

orv_installed_packages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 ~ /^ii/ { print $2 }' | sort
}

# orv_install_packages PACKAGE...: installs whichever are missing; does nothing
# (and needs neither root nor the network) when all are there. Prints the
# packages it installed, one a line, on the file ORV_NEWLY_INSTALLED names when set.
orv_install_packages() {
    local missing
    mapfile -t missing < <(orv_missing_packages "$@")
    if [ ${#missing[@]} -eq 0 ]; then
        echo "All needed Debian packages are installed."
        return 0
    fi
    echo "Installing missing Debian packages: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Installing packages needs root: run this command with sudo (or as root)." >&2
        return 1
    fi
    local before rc=0
    before=$(mktemp)
    orv_installed_packages > "$before"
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
        apt-get install -y -q --no-install-recommends "$@"
    ) </dev/null || rc=$?
    if [ -n "${ORV_NEWLY_INSTALLED:-}" ]; then
        orv_installed_packages | comm -13 "$before" - > "$ORV_NEWLY_INSTALLED"
    fi
    rm -f "$before"
    return $rc
}

# orv_shipped_units PACKAGE...: the service, socket, timer and path units these
# packages ship, one a line. Set ORV_SYSTEM_ROOT to read another root folder.
orv_shipped_units() {
    local root=${ORV_SYSTEM_ROOT:-/} pkg file
    for pkg in "$@"; do
        while IFS= read -r file; do
            case $file in
                */systemd/system/*.service | */systemd/system/*.socket | \
                */systemd/system/*.timer | */systemd/system/*.path)
                    echo "${file##*/}" ;;
            esac
        done < <(dpkg-query --admindir="$root/var/lib/dpkg" -L "$pkg" 2>/dev/null)
    done | sort -u
}

# orv_disable_boot_units PACKAGE...: no unit these packages ship stays enabled,
# so nothing they hold starts at boot. Works without a running systemd (it only
# removes the enablement links).
orv_disable_boot_units() {
    local root=${ORV_SYSTEM_ROOT:-/} unit
    for unit in $(orv_shipped_units "$@"); do
        [ "$(orv_unit_state "$unit")" = enabled ] || continue
        if [ ! -w "$root/etc/systemd/system" ]; then
            echo "$unit starts at boot; run this command with sudo to disable it (the tests start their own servers)." >&2
            continue
        fi
        echo "Disabling $unit at boot (installed for the tests, which start their own servers)."
        if command -v systemctl >/dev/null; then
            systemctl --root="$root" --quiet disable "$unit"
        else
            orv_remove_unit_links "$root" "$unit"
        fi
        if [ "$(orv_unit_state "$unit")" = enabled ]; then
            echo "Could not disable $unit." >&2
            return 1
        fi
    done
}

# orv_unit_state UNIT: "enabled" when a link under etc/systemd/system of
# ORV_SYSTEM_ROOT starts the unit; otherwise what systemctl says, or "disabled".
orv_unit_state() {
    local root=${ORV_SYSTEM_ROOT:-/} unit=$1
    if command -v systemctl >/dev/null; then
        systemctl --root="$root" is-enabled "$unit" 2>/dev/null || true
    elif [ -n "$(orv_unit_links "$root" "$unit")" ]; then
        echo enabled
    else
        echo disabled
    fi
}

orv_unit_links() {
    find "$1/etc/systemd/system" -mindepth 2 -maxdepth 2 -type l -name "$2" -path '*.wants/*' 2>/dev/null
    find "$1/etc/systemd/system" -mindepth 2 -maxdepth 2 -type l -name "$2" -path '*.requires/*' 2>/dev/null
}

# Without systemctl, the links are what packages made with deb-systemd-helper;
# removing them is what disabling does (and upgrades keep them removed).
orv_remove_unit_links() {
    local link
    while IFS= read -r link; do
        rm -f "$link"
    done < <(orv_unit_links "$1" "$2")
}

# The user the build and the program run as: under sudo, the user who called it.
orv_target_user() {
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        echo "$SUDO_USER"
    fi
}

# orv_as_user FUNCTION [ARG...]: runs one of these functions (or a command) as
# the user who called sudo, with that user's home and run-time folder, so keys
# and settings land in that user's own folders. Run directly, or started by
# root itself, it runs as the current user.
orv_as_user() {
    local user
    user=$(orv_target_user)
    if [ -z "$user" ]; then
        "$@"
        return
    fi
    local uid runtime=()
    uid=$(id -u "$user")
    if [ -d "/run/user/$uid" ]; then
        runtime=(XDG_RUNTIME_DIR="/run/user/$uid")
    fi
    runuser -u "$user" -- env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
        -u QTWEBENGINE_DISABLE_SANDBOX "${runtime[@]}" \
        bash -c 'set -euo pipefail; . "$0"; cd "$HOME" 2>/dev/null || cd /; "$@"' "${BASH_SOURCE[0]}" "$@"
}

# orv_hand_build_to_user SOURCES: under sudo, build/ belongs to the calling user
# (an earlier run as root may have left files of root's there), and that user
# must be able to write it.
orv_hand_build_to_user() {
    local src=$1 user
    user=$(orv_target_user)
    [ -n "$user" ] || return 0
    local target=$src
    if [ -d "$src/build" ]; then
        chown -R --no-dereference "$user:" "$src/build"
        target=$src/build
    fi
    if ! runuser -u "$user" -- test -w "$target"; then
        echo "$user cannot write $target, where the build goes: give $user the sources' folder" \
             "(for example: chown -R $user: $src)." >&2
        return 1
    fi
}

# The program folder: ORVANE_PROGRAM_DIR, or "orvane" in the user's data folder.
orv_program_dir() {
    if [ -n "${ORVANE_PROGRAM_DIR:-}" ]; then
        echo "$ORVANE_PROGRAM_DIR"
    else
        echo "${XDG_DATA_HOME:-$HOME/.local/share}/orvane"
    fi
}

# orv_build SOURCES [CMAKE ARGUMENT...]: configures and builds into build/.
orv_build() {
    local src=$1
    shift
    cmake -S "$src" -B "$src/build" -G Ninja "$@"
    cmake --build "$src/build" -j"$(nproc)"
}

# orv_build_program SOURCES: builds the program alone (no tests, no benchmarks).
orv_build_program() {
    orv_build "$1" -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
}

# orv_install_program BUILD: installs the program with its libraries and
# pictures into the program folder, making the databases and mail folders only
# where absent.
orv_install_program() {
    local dir
    dir=$(orv_program_dir)
    orv_carry_over_build_data "$1/bin" "$dir"
    cmake --install "$1" --prefix "$dir"
}

# orv_carry_over_build_data OLD DIR: earlier versions kept the data in the
# build tree's program folder OLD. When DIR has no data yet and the program has
# used OLD's, OLD's data is copied into DIR (OLD keeps its copy), and the
# folder settings that named OLD's mail folders name DIR's.
orv_carry_over_build_data() {
    local old=$1 dir=$2 item column set=()
    [ -f "$old/Mail.Mdb" ] && [ ! -e "$dir/Mail.Mdb" ] || return 0
    [ "$(sqlite3 "$old/Mail.Mdb" "SELECT count(*) FROM Globals" 2>/dev/null || echo 0)" -gt 0 ] || return 0
    echo "Copying the mail and settings of an earlier version from $old to $dir"
    mkdir -p "$dir"
    for item in Mail.Mdb Toolbars.Mdb Errors.Txt Inbox SentItems Outbox DeletedItems Attachments Downloads; do
        if [ -e "$old/$item" ]; then
            cp -a "$old/$item" "$dir/"
            # The copy is the user's alone, whatever modes the old one had.
            chmod -R go-rwx -- "$dir/$item"
        fi
    done
    local from=${old//\'/\'\'}/ to=${dir//\'/\'\'}/
    for column in InboxFolder SentItemsFolder OutboxFolder DeletedFolder AttachmentsFolder DownloadFolder; do
        set+=("$column = CASE WHEN substr($column, 1, length('$from')) = '$from'
                          THEN '$to' || substr($column, length('$from') + 1) ELSE $column END")
    done
    local IFS=,
    sqlite3 -bail "$dir/Mail.Mdb" "UPDATE Globals SET ${set[*]}"
}

# orv_start_program [ARG...]: starts the installed program, on the screen when
# there is one, else on an invisible virtual display.
orv_start_program() {
    local program
    program=$(orv_program_dir)/mails
    # The browser pane refuses to run as root unless its sandbox is off.
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        echo "Starting $program"
        exec "$program" "$@"
    fi
    cat >&2 <<MSG
There is no graphical display here (DISPLAY is not set), so Orvane's windows
cannot be shown. Run this command from a terminal in your desktop session, or
log in with "ssh -X", to see them; or start the program yourself later:
    $program
Starting it now on an invisible virtual display (xvfb-run); press Ctrl+C to end it.
MSG
    exec xvfb-run -a "$program" "$@"
}
