#!/bin/sh
# Runs a Windows executable under Wine (Debian's wine64) with no display and no debug chatter:
# the emulator of the Windows cross build. WINEPREFIX must name the build's throw-away prefix.
: "${WINEPREFIX:?WINEPREFIX must name the prefix to run in}"
export WINEPREFIX WINEDEBUG=-all DISPLAY=
exec /usr/lib/wine/wine64 "$@"
