#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine; a second run installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config ccache git python3
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libarchive-dev libasio-dev
  libicu-dev libstb-dev libwebp-dev zlib1g-dev libzstd-dev libbz2-dev liblzma-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  openjdk-17-jdk-headless
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libbrotli-dev
  xvfb xauth webkit2gtk-driver libgl1-mesa-dri libegl-mesa0 libxcb1-dev
  zip desktop-file-utils libglib2.0-bin
  xvfb xauth webkit2gtk-driver chromium
  libsecret-1-dev gnome-keyring dbus dbus-x11
  gstreamer1.0-plugins-bad gstreamer1.0-nice libgstreamer-plugins-bad1.0-dev libgstreamer1.0-dev
  minisign faketime
  exfat-fuse exfatprogs fusefat dosfstools
  lame
  nodejs npm
)

# One query for every package: a start with everything installed spends no time here.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# node and npm may come from outside Debian on some machines; skip them when they answer.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "[bootstrap] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ -f web/package.json ]; then
  if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund)
  fi
fi
