#!/usr/bin/env bash
# Builds the page (the saver compiled to WebAssembly with Debian's
# emscripten) and serves it on this machine, printing the address to open.
#   scripts/web.sh [PORT]      the port, 8000 unless given
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
port=${1:-8000}
jobs=$(nproc)

# The data is generated on this machine by the release tree's generator.
assetgen="$PWD/build/release/tools/assetgen/assetgen"
if [ ! -x "$assetgen" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs" --target assetgen
fi
cmake --preset web -DORVAE_HOST_ASSETGEN="$assetgen" >/dev/null
cmake --build --preset web -j "$jobs"

echo "web: the saver is at http://localhost:$port/ (Ctrl-C stops the server)"
echo "web: settings in the address too, e.g. http://localhost:$port/?character=girl&speed=70&white=1"
# Precompressed copies (brotli, gzip) and cache headers: scripts/page_server.py.
exec python3 scripts/page_server.py --port "$port" --bind 127.0.0.1 build/web/page
