#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need, builds the
# program with its tests into build/ and runs every test. Exits non-zero when
# anything fails.
#
#   sudo bash scripts/install-and-test.sh    (or as root, on Debian 12)
#
# The test servers' packages are left disabled at boot: the tests start their
# own servers on loopback. Under sudo the build runs as the user who called it;
# the tests run as root, which the mail server they start needs.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$src/scripts/packages.sh"

orv_install_packages "${ORV_RUN_PACKAGES[@]}"
newly=$(mktemp)
trap 'rm -f "$newly"' EXIT
ORV_NEWLY_INSTALLED=$newly orv_install_packages "${ORV_TEST_PACKAGES[@]}"
mapfile -t brought < "$newly"
orv_disable_boot_units "${ORV_TEST_PACKAGES[@]}" ${brought[@]+"${brought[@]}"}

orv_hand_build_to_user "$src"
orv_as_user orv_build "$src" -DORV_BUILD_TESTS=ON

# Tests write nothing into the home folder: caches, run-time files and the
# per-user key live in a temporary folder removed at the end.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$newly"; orv_hand_build_to_user "$src" >/dev/null || true' EXIT
for dir in cache runtime config; do
    mkdir -m 700 "$scratch/$dir"
done
export XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime
export XDG_CONFIG_HOME=$scratch/config
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

ctest --test-dir "$src/build" --output-on-failure -j"$(nproc)" --timeout 600 </dev/null
