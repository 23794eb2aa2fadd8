#!/usr/bin/env bash
# Under sudo the run command hands the program to the user who called it: a
# fresh user's program starts from the program folder in that user's home, as
# that user, with the browser sandbox left on, and shows its main window.
#   run-as-user.sh SOURCES BUILD
src=$1 build=$2
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$src/scripts/packages.sh"

[ "$(id -u)" -eq 0 ] || skip "making a user needs root"
command -v useradd >/dev/null || skip "no useradd"
[ -x /usr/bin/Xvfb ] || skip "no Xvfb"

user=orvtest$$
scratch=$(mktemp -d)
chmod 755 "$scratch"
xvfb="" starter=""
cleanup() {
    local pid
    for pid in $(pgrep -u "$user" 2>/dev/null); do stop_pid "$pid"; done
    [ -z "$starter" ] || stop_pid "$starter"
    [ -z "$xvfb" ] || stop_pid "$xvfb"
    userdel -r "$user" >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT
useradd -m -s /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)

# As sudo leaves it: SUDO_USER set, the rest root's.
export SUDO_USER=$user HOME=/root
unset XDG_CONFIG_HOME XDG_DATA_HOME ORVANE_PROGRAM_DIR

# The user's own folders.
[ "$(orv_as_user id -un)" = "$user" ] || fail "not run as $user"
[ "$(orv_as_user orv_program_dir)" = "$home/.local/share/orvane" ] || fail "program folder $(orv_as_user orv_program_dir)"
[ "$(ORVANE_PROGRAM_DIR=/srv/orvane orv_as_user orv_program_dir)" = /srv/orvane ] || fail "ORVANE_PROGRAM_DIR not kept"

# The build tree belongs to root here, so the install is made as root and
# handed to the user, as a build of the user's own would have made it.
dir=$home/.local/share/orvane
cmake --install "$build" --prefix "$dir" >/dev/null || fail "install"
chown -R "$user:" "$home/.local"

exec 3< <(/usr/bin/Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -ac 2>"$scratch/xvfb.txt")
xvfb=$!
read -r -t 30 number <&3 || fail "Xvfb did not start: $(cat "$scratch/xvfb.txt")"
export DISPLAY=:$number
unset QT_QPA_PLATFORM QTWEBENGINE_DISABLE_SANDBOX

orv_as_user orv_start_program >"$scratch/out.txt" 2>&1 &
starter=$!
window() { xwininfo -root -tree 2>/dev/null | grep -q '"Orvane"'; }
wait_for 60 window || fail "no main window: $(cat "$scratch/out.txt")"
pid=$(pgrep -u "$user" -x mails) || fail "the program does not run as $user"
environment=$(tr '\0' '\n' < "/proc/$pid/environ")
grep -qx "HOME=$home" <<<"$environment" || fail "HOME is not the user's"
if grep -q '^QTWEBENGINE_DISABLE_SANDBOX=' <<<"$environment"; then fail "browser sandbox turned off"; fi
[ "$(readlink "/proc/$pid/exe")" = "$dir/mails" ] || fail "not started from the program folder: $(readlink "/proc/$pid/exe")"
[ "$(sql "$dir/Mail.Mdb" "SELECT InboxFolder FROM Globals")" = "$dir/Inbox/" ] || fail "settings not in the program folder"
echo "run as $user ok"
