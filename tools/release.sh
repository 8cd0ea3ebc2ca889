#!/usr/bin/env bash
# Signs a release tarball and writes the update manifest the app checks.
#
#   tools/release.sh --key SECRET_KEY --url BASE_URL [--notes FILE] [--out DIR] TARBALL
#
# TARBALL is `make package`'s tallywise-<version>-linux-<arch>.tar.gz. Writes TARBALL.minisig
# (minisign, which asks for the key's password if it has one) and DIR/latest.json (DIR defaults
# to the tarball's folder), which offers <version> with the notes of FILE and the tarball at
# BASE_URL/<tarball name> under the platform key linux-<arch>-tar. Upload both files, the
# manifest last, so that no manifest ever names a package that is not there yet.
set -euo pipefail

usage() {
  echo "usage: tools/release.sh --key SECRET_KEY --url BASE_URL [--notes FILE] [--out DIR] TARBALL" >&2
  exit 2
}

key="" base_url="" notes_file="" out="" tarball=""
while (($#)); do
  case "$1" in
    --key) key="${2-}"; shift 2 || usage ;;
    --url) base_url="${2-}"; shift 2 || usage ;;
    --notes) notes_file="${2-}"; shift 2 || usage ;;
    --out) out="${2-}"; shift 2 || usage ;;
    -*) usage ;;
    *) [ -z "$tarball" ] || usage; tarball="$1"; shift ;;
  esac
done
[ -n "$key" ] && [ -n "$base_url" ] && [ -n "$tarball" ] || usage

name="$(basename "$tarball")"
if [[ ! "$name" =~ ^tallywise-([0-9A-Za-z.+-]+)-(linux-[A-Za-z0-9_]+)\.tar\.gz$ ]]; then
  echo "tools/release.sh: $name is not named tallywise-<version>-linux-<arch>.tar.gz" >&2
  exit 1
fi
version="${BASH_REMATCH[1]}"
platform="${BASH_REMATCH[2]}-tar"
notes=""
[ -z "$notes_file" ] || notes="$(cat "$notes_file")"
out="${out:-$(dirname "$tarball")}"

minisign -S -s "$key" -m "$tarball" -x "$tarball.minisig" -t "tallywise $version $platform"
jq -n \
  --arg version "$version" \
  --arg notes "$notes" \
  --arg pub_date "$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
  --arg platform "$platform" \
  --arg url "${base_url%/}/$name" \
  --arg signature "$(base64 -w0 "$tarball.minisig")" \
  '{version: $version, notes: $notes, pub_date: $pub_date,
    platforms: {($platform): {url: $url, signature: $signature}}}' >"$out/latest.json"
echo "$out/latest.json and $tarball.minisig written for $version ($platform)"
