#!/usr/bin/env bash
# Nothing the tests installed starts at boot: on a small system root, the
# units a package enabled are disabled, with and without systemctl; on this
# machine (after the test command) no unit of the test packages is enabled.
#   boot-units.sh SOURCES BUILD
src=$1 build=$2
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$src/scripts/packages.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# make_root ROOT: a root where the package "fakesrv" ships a service and a
# socket, both enabled as a package's install enables them, and "fakeother"
# ships one that is enabled but is not ours to touch.
make_root() {
    local root=$1 pkg unit
    mkdir -p "$root/var/lib/dpkg/info" "$root/lib/systemd/system" \
             "$root/etc/systemd/system/multi-user.target.wants" "$root/etc/systemd/system/sockets.target.wants"
    : > "$root/var/lib/dpkg/status"
    for pkg in fakesrv fakeother; do
        printf 'Package: %s\nStatus: install ok installed\nArchitecture: all\nVersion: 1\nMaintainer: x <x@example.com>\nDescription: x\n\n' \
            "$pkg" >> "$root/var/lib/dpkg/status"
    done
    printf '/lib/systemd/system\n/lib/systemd/system/fakesrv.service\n/lib/systemd/system/fakesrv.socket\n/usr/share/doc/fakesrv\n' \
        > "$root/var/lib/dpkg/info/fakesrv.list"
    printf '/lib/systemd/system/fakeother.service\n' > "$root/var/lib/dpkg/info/fakeother.list"
    for unit in fakesrv.service fakeother.service; do
        printf '[Service]\nExecStart=/bin/true\n[Install]\nWantedBy=multi-user.target\n' > "$root/lib/systemd/system/$unit"
        ln -s "/lib/systemd/system/$unit" "$root/etc/systemd/system/multi-user.target.wants/$unit"
    done
    printf '[Socket]\nListenStream=110\n[Install]\nWantedBy=sockets.target\n' > "$root/lib/systemd/system/fakesrv.socket"
    ln -s /lib/systemd/system/fakesrv.socket "$root/etc/systemd/system/sockets.target.wants/fakesrv.socket"
}

check_root() {
    local root=$1 how=$2
    [ ! -e "$root/etc/systemd/system/multi-user.target.wants/fakesrv.service" ] || fail "$how: service still enabled"
    [ ! -e "$root/etc/systemd/system/sockets.target.wants/fakesrv.socket" ] || fail "$how: socket still enabled"
    [ -L "$root/etc/systemd/system/multi-user.target.wants/fakeother.service" ] || fail "$how: another package's unit was disabled"
    [ -f "$root/lib/systemd/system/fakesrv.service" ] || fail "$how: the unit file itself went"
}

if command -v systemctl >/dev/null; then
    make_root "$scratch/with"
    [ "$(ORV_SYSTEM_ROOT=$scratch/with orv_unit_state fakesrv.service)" = enabled ] || fail "the small root is not set up"
    ORV_SYSTEM_ROOT=$scratch/with orv_disable_boot_units fakesrv >/dev/null || fail "disable with systemctl"
    check_root "$scratch/with" "with systemctl"
    [ "$(systemctl --root="$scratch/with" is-enabled fakesrv.service)" = disabled ] || fail "systemctl does not see it disabled"
fi

# Without systemctl: only the tools the function needs.
mkdir "$scratch/bin"
for tool in dpkg-query find sort rm; do
    ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
make_root "$scratch/without"
[ "$(PATH=$scratch/bin ORV_SYSTEM_ROOT=$scratch/without orv_unit_state fakesrv.service)" = enabled ] || fail "links not seen"
PATH=$scratch/bin ORV_SYSTEM_ROOT=$scratch/without orv_disable_boot_units fakesrv >/dev/null || fail "disable without systemctl"
check_root "$scratch/without" "without systemctl"
# Run again, it has nothing left to do.
PATH=$scratch/bin ORV_SYSTEM_ROOT=$scratch/without orv_disable_boot_units fakesrv > "$scratch/again.txt" || fail "second run"
[ ! -s "$scratch/again.txt" ] || fail "second run did something: $(cat "$scratch/again.txt")"

# This machine, after the test command: no unit of a test package is enabled.
enabled=()
for unit in $(orv_shipped_units "${ORV_TEST_PACKAGES[@]}"); do
    [ "$(orv_unit_state "$unit")" != enabled ] || enabled+=("$unit")
done
[ ${#enabled[@]} -eq 0 ] || fail "enabled at boot: ${enabled[*]}"
echo "boot units ok"
