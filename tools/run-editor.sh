#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor. Extra arguments go
# to the editor (e.g. --port /dev/pts/3). Without a pedal, the simulated pedal
# is listed, so "Connection > Scan and Link" finds it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
exec build/strellx-editor --simulate "$@"
