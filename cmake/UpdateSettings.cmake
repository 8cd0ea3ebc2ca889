# The updater's two build-time settings. The shipped app has no other way to change them: no
# configuration file, no command-line option (tallywise-devserver alone takes overrides).
#
# TALLYWISE_UPDATE_ENDPOINT: the address of the release manifest, an https:// address whose path
#   ends in /latest.json.
# TALLYWISE_UPDATE_PUBKEY: the minisign public key every update package must be signed with, as
#   the 152-character base64 text of the key file minisign writes (`base64 -w0 key.pub`).
#
# The default key's secret half was never kept: a build that keeps the default can check for
# updates but accepts no package. A release build sets the maker's own key.
set(TALLYWISE_UPDATE_ENDPOINT "https://updates.northfen.com/tallywise/latest.json"
    CACHE STRING "Update manifest address (https://…/latest.json)")
set(TALLYWISE_UPDATE_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMjQwOTZEOUE4RTcwOTlDOQpSV1RKbVhDT21tMEpKTDBCcDJpcUlkcUtHQkE1U0tqcDF2VGlIV00xTjJoMnEyRjAvS1hxTFl1Two="
    CACHE STRING "Update signing key: base64 of the minisign public-key file (152 characters)")

if(NOT TALLYWISE_UPDATE_ENDPOINT MATCHES "^https://[^/]+/(.*/)?latest\\.json$")
  message(FATAL_ERROR "TALLYWISE_UPDATE_ENDPOINT must be an https:// address ending in /latest.json, not \"${TALLYWISE_UPDATE_ENDPOINT}\"")
endif()
string(LENGTH "${TALLYWISE_UPDATE_PUBKEY}" _tallywise_pubkey_length)
if(NOT _tallywise_pubkey_length EQUAL 152 OR NOT TALLYWISE_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "TALLYWISE_UPDATE_PUBKEY must be the 152-character base64 text of a minisign public-key file")
endif()

# The platform keys of this build in the manifest, and the name of its release tarball.
set(TALLYWISE_PLATFORM "linux-${CMAKE_SYSTEM_PROCESSOR}")
