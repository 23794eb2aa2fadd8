#!/usr/bin/env bash
# Installs the missing Debian packages, builds Orvane into build/ and starts it.
#
#   bash scripts/install-and-run.sh      (as root on Debian 12)
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$src/scripts/packages.sh"

orv_install_packages
orv_build "$src"

program=$src/build/bin/mails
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
