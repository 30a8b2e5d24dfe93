#!/usr/bin/env bash
# The whole preview run: wall time and peak resident memory of one `--render-previews` process.
# Usage: bench/ui/preview/preview-run.sh [path/to/gantrix-app]   (a Release build is what counts)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
app="${1:-$root/build/release/bin/gantrix-app}"
[ -x "$app" ] || { echo "preview-run: no app at $app (build a Release first: scripts/run builds one)" >&2; exit 2; }
out="$(mktemp -d)"
home="$(mktemp -d)"
trap 'rm -rf "$out" "$home"' EXIT
HOME="$home" QT_QPA_PLATFORM=offscreen python3 - "$app" "$out/images" <<'PY'
import resource, subprocess, sys, time, os
start = time.monotonic()
subprocess.run([sys.argv[1], "--render-previews", sys.argv[2]], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.monotonic() - start
peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
files = len([f for f in os.listdir(sys.argv[2]) if f.endswith(".png")])
print(f"preview run: {files} images in {wall:.2f} s wall, peak resident {peak_kb / 1024:.1f} MB "
      f"(targets: under 15 s, under 150 MB)")
PY
