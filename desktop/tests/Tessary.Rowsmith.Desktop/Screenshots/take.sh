#!/usr/bin/env bash
# Screenshots of the application's windows in the light and dark themes, drawn under Xvfb.
# Usage: bash desktop/tests/Tessary.Rowsmith.Desktop/Screenshots/take.sh [output folder] [name ...]
# (after scripts/build; BUILD_DIR names another build folder). Names pick shots ("prompt-password").
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${BUILD_DIR:-"$root/build"}
out=${1:-"$build/screenshots/app"}
shift || true
tool="$build/tests/Tessary.Rowsmith.Desktop/Screenshots/tessary_rowsmith_screenshots"
for theme in light dark; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$tool" "$out" "$theme" "$@"
done
