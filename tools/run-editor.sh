#!/usr/bin/env bash
# Installs what the editor needs, builds only the editor and starts it. Extra
# arguments go to the editor (e.g. --port /dev/pts/3). Without a pedal, the
# simulated pedal is listed, so "Connection > Scan and Link" finds it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh editor
tools/build.sh strellx-editor
exec build/strellx-editor --simulate "$@"
