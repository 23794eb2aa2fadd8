#!/usr/bin/env bash
# Installs the missing Debian packages, builds Orvane with its tests into build/
# and runs every test. Exits non-zero when anything fails.
#
#   bash scripts/install-and-test.sh      (as root on Debian 12)
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$src/scripts/packages.sh"

orv_install_packages
orv_build "$src" -DORV_BUILD_TESTS=ON

# Tests write nothing into the home folder: caches, run-time files and the
# per-user key live in a temporary folder removed at the end.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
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
