#!/usr/bin/env bash
# Screenshots of the shell's windows in the light and dark themes, drawn under Xvfb.
# Usage: bash desktop/tests/shell/Screenshots/take.sh [output folder]   (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
out=${1:-"$root/build/screenshots"}
tool="$root/build/tests/shell/Screenshots/tessary_shell_screenshots"
for theme in light dark; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$out" "$theme"
done
