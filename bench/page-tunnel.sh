#!/bin/sh
# The page's LAN tunnel between two Chromium pages (see page-tunnel.mjs); builds the page first
# unless PAGE_BUILT is set.
set -e
here=$(dirname "$0")
[ -n "$PAGE_BUILT" ] || (cd "$here/../web" && npm run build >/dev/null)
exec node "$here/page-tunnel.mjs"
