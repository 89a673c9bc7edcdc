# Sourced by the browser tests: web_driver WEB_BUILD MODE ARGS... runs tests/web/web_test.mjs with
# puppeteer-core from the npm registry, installed once into WEB_BUILD/test-driver; it drives the system's
# browsers (BROWSER=chromium or firefox), never a browser of its own.
web_driver() {
  local driver=$1/test-driver here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  shift
  if [ ! -f "$driver/node_modules/puppeteer-core/package.json" ]; then
    mkdir -p "$driver"
    (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --silent --no-audit --no-fund --no-save puppeteer-core@24.43.1 >/dev/null)
  fi
  cp "$here/web_test.mjs" "$driver/"
  (cd "$driver" && node web_test.mjs "$@")
}
