#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh
exec "${BUILD_DIR:-build}/quarnel" "$@"
