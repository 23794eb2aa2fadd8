#!/usr/bin/env bash
# Installs the Debian packages the program needs, builds the program into
# build/, installs it into its program folder and starts it from there.
#
#   sudo bash scripts/install-and-run.sh     (or as root, on Debian 12)
#
# Only the package install runs as root: under sudo the build and the program
# run as the user who called it. ORVANE_PROGRAM_DIR chooses another program
# folder than the default one.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$src/scripts/packages.sh"

if [ -n "${ORVANE_PROGRAM_DIR:-}" ]; then
    ORVANE_PROGRAM_DIR=$(realpath -m -- "$ORVANE_PROGRAM_DIR")
    export ORVANE_PROGRAM_DIR
fi

orv_install_packages "${ORV_RUN_PACKAGES[@]}"
orv_hand_build_to_user "$src"
orv_as_user orv_build_program "$src"
orv_as_user orv_install_program "$src/build"
orv_as_user orv_start_program "$@"
