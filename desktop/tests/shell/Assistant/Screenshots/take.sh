#!/usr/bin/env bash
# Screenshots of the assistant's panel (set up and not), dock and pop-out in both themes, under Xvfb.
# Usage: bash desktop/tests/shell/Assistant/Screenshots/take.sh [output folder]   (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../../.." && pwd)
out=${1:-"$root/build/screenshots"}
tool=${TOOL:-"$root/build/tests/shell/Assistant/Screenshots/tessary_assistant_screenshots"}
for theme in light dark; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$out" "$theme"
done
