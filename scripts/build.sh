#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (BUILD_DIR overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# The page is built again only when a file it is built from is newer than the last build (the
# stamp is written after a build that succeeded), so a start with nothing changed skips it.
stamp=web/node_modules/.quarnel-page-built
page_changed() {
  [ -f "$stamp" ] && [ -f web/dist/index.html ] || return 0
  [ -n "$(find web -path web/node_modules -prune -o -path web/dist -prune -o -path web/tests -prune \
    -o -type f -newer "$stamp" -print -quit)" ]
}
if [ -f web/package.json ] && page_changed; then
  (cd web && npm run build --silent)
  touch "$stamp"
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR"
