#!/usr/bin/env bash
# What `make package` builds: the .deb (checked with dpkg-deb) and the tarball the updater
# installs, each holding the program, the desktop entry, the icons and the AppStream metadata
# under the application id; only the tarball carries the self-update marker.
#   check_packages.sh BUILD_DIR
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
debs=("$out"/tallywise_*_"$(dpkg --print-architecture)".deb)
tarballs=("$out"/tallywise-*-linux-*.tar.gz)
[ -f "${debs[0]}" ] || fail "no .deb among: $(ls "$out")"
[ -f "${tarballs[0]}" ] || fail "no tarball among: $(ls "$out")"
deb="${debs[0]}"
tarball="${tarballs[0]}"

id=com.northfen.tallywise
shipped=(bin/tallywise "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/32x32/apps/$id.png" "share/icons/hicolor/128x128/apps/$id.png"
  "share/icons/hicolor/256x256/apps/$id.png" share/doc/tallywise/copyright share/man/man1/tallywise.1.gz)
marker=share/tallywise/tarball-install

info="$(dpkg-deb --info "$deb")"
grep -qx ' Package: tallywise' <<<"$info" || fail "the .deb is not the package tallywise"
grep -q '^ Depends: .*libwebkit2gtk-4\.1-0' <<<"$info" || fail "the .deb does not depend on WebKitGTK"
grep -q '^ Depends: .*libcurl4 (>= 7\.85\.0)' <<<"$info" || fail "the .deb does not depend on libcurl"
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for path in "${shipped[@]}"; do
  grep -qxF "./usr/$path" <<<"$contents" || fail "the .deb lacks /usr/$path"
done
! grep -qF "$marker" <<<"$contents" || fail "the .deb carries the tarball's self-update marker"

top="$(basename "$tarball" .tar.gz)/"
listing="$(tar tzf "$tarball")"
for path in "${shipped[@]}" "$marker"; do
  grep -qxF "$top$path" <<<"$listing" || fail "the tarball lacks $top$path"
done
! grep -qvF "$top" <<<"$listing" || fail "the tarball has entries outside $top"

# The unpacked program runs: without a display it stops with its own one-line reason.
tar xzf "$tarball" -C "$out"
# The tree records its version, which an update checks against the version its signature names.
version="${top#tallywise-}"
version="${version%-linux-*}"
[ "$(cat "$out/$top/share/tallywise/version")" = "$version" ] || fail "the tarball's version record is not $version"
set +e
reason="$(env -u DISPLAY -u WAYLAND_DISPLAY "$out/$top/bin/tallywise" 2>&1 >/dev/null)"
status=$?
set -e
[ "$status" -eq 1 ] && [[ "$reason" == "tallywise: cannot start:"* ]] || fail "the tarball's program does not run: $reason"
echo "$(basename "$deb") and $(basename "$tarball") hold the release tree"
