#!/usr/bin/env bash
# Checks the program as a distribution would ship it: builds it with
# Debian's build flags for /usr in build-package/, installs it into a
# scratch tree and validates the desktop entry, the screensaver theme file
# and the AppStream metadata there, builds the Debian package and runs lintian on it (errors fail),
# then installs the package with apt-get, starts the installed program
# under Xvfb and looks for its window and icon, and removes the package
# again. Needs root (or sudo) for apt-get.
# Usage: scripts/package_check.sh   (PACKAGE_BUILD_DIR, default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh cmake g++ make qt6-base-dev libgl-dev librsvg2-bin dpkg-dev file \
  desktop-file-utils appstream lintian xvfb xdotool x11-utils python3

id=io.github.dedurovaz.Dedurovaz
build_dir=${PACKAGE_BUILD_DIR:-build-package}
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
installed=
source scripts/xvfb.sh
xvfb_session
at_exit '[ -z "$installed" ] || DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq dedurovaz >/dev/null'

echo "--- release build for /usr with Debian's build flags"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given as cache values, not through CXXFLAGS, so that a build directory
# configured before takes them too.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DDEDUROVAZ_WERROR=ON -DDEDUROVAZ_BUILD_TESTS=OFF -DDEDUROVAZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

echo "--- the installed tree"
tree=$work/tree
cmake --install "$build_dir" --prefix "$tree" >/dev/null
expected=(
  bin/dedurovaz
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man6/dedurovaz.6.gz
  share/doc/dedurovaz/copyright
  share/doc/dedurovaz/changelog.gz
  share/dedurovaz/examples/pentagon_and_triangle.txt
  share/xscreensaver/config/dedurovaz.xml
  share/applications/screensavers/dedurovaz.desktop
)
# The icon sizes the build makes, from its cache.
icon_sizes=$(sed -n 's/^DEDUROVAZ_ICON_SIZES:INTERNAL=//p' "$build_dir/CMakeCache.txt" | tr ';' ' ')
[ -n "$icon_sizes" ] || fail "no icon sizes in $build_dir/CMakeCache.txt"
for size in $icon_sizes; do
  expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -s "$tree/$file" ] || fail "cmake --install did not install $file"
done
for size in $icon_sizes; do
  file -b "$tree/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}x$size icon is not a $size x $size PNG"
done
desktop-file-validate "$tree/share/applications/$id.desktop"
desktop-file-validate "$tree/share/applications/screensavers/dedurovaz.desktop"
# The program in the saver folder: a relative link that leads to it, in the
# tree as in the package.
saver_link_holds() { # root
  local link=$1/libexec/xscreensaver/dedurovaz target
  [ -L "$link" ] || fail "libexec/xscreensaver/dedurovaz is not a symbolic link"
  target=$(readlink "$link")
  [ "${target#/}" = "$target" ] || fail "libexec/xscreensaver/dedurovaz leads to the absolute path $target"
  [ "$(readlink -f "$link")" = "$(readlink -f "$1/bin/dedurovaz")" ] ||
    fail "libexec/xscreensaver/dedurovaz leads to $target, not to bin/dedurovaz"
  echo "libexec/xscreensaver/dedurovaz -> $target"
}
saver_link_holds "$tree"
appstreamcli validate --no-net "$tree/share/metainfo/$id.metainfo.xml"
zcat "$tree/share/man/man6/dedurovaz.6.gz" | grep -q '^\.TH DEDUROVAZ 6' || fail "the manual page has no title line"
(cd "$tree/share/dedurovaz/examples" && ls)

echo "--- the Debian package"
rm -f "$build_dir"/dedurovaz_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
package=$(ls "$build_dir"/dedurovaz_*.deb)
dpkg-deb --field "$package"
echo "package $(basename "$package"): $(stat -c %s "$package") bytes"
lintian --display-info --fail-on error "$package" | tee "$work/lintian.txt" ||
  fail "lintian reports errors"
echo "lintian: $(grep -c '^E:' "$work/lintian.txt" || true) errors, $(grep -c '^W:' "$work/lintian.txt" || true) warnings"

echo "--- installing the package"
installed=yes
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$PWD/$package" >/dev/null
[ -x /usr/bin/dedurovaz ] || fail "the package did not install /usr/bin/dedurovaz"
saver_link_holds /usr
[ -s /usr/share/applications/screensavers/dedurovaz.desktop ] || fail "the package did not install the theme file"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/dedurovaz --version)
echo "installed: $version"
[ "$version" = "dedurovaz $(dpkg-deb --field "$package" Version)" ] || fail "--version says '$version'"
man -w dedurovaz >/dev/null 2>&1 || [ -s /usr/share/man/man6/dedurovaz.6.gz ] || fail "no manual page"

echo "--- the installed program under Xvfb"
start_xvfb
start_program /usr/bin/dedurovaz
find_window
xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt" || true
icon=$(head -c 200 "$work/icon.txt")
echo "window $window, _NET_WM_ICON: ${icon:0:60}..."
echo "$icon" | grep -q '_NET_WM_ICON = [0-9]' || fail "the window has no icon"
wm_class=$(xprop -id "$window" -notype WM_CLASS)
echo "$wm_class"
startup_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$id.desktop")
echo "$wm_class" | grep -q "\"$startup_class\"" || fail "WM_CLASS does not hold StartupWMClass $startup_class"
python3 tests/smoke/window_request.py close "$window"
await_program 5 || fail "the program did not end with status 0 when its window was closed: $program_status"

echo "--- removing the package"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq dedurovaz >/dev/null
installed=
[ ! -e /usr/bin/dedurovaz ] || fail "/usr/bin/dedurovaz is still there after the removal"
[ ! -L /usr/libexec/xscreensaver/dedurovaz ] || fail "the saver-folder link is still there after the removal"
echo "PASS"
