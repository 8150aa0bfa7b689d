#!/usr/bin/env bash
# Runs a command on a virtual display with Mesa's software renderer, so that the suites that
# open windows (drawing, interface, screenshots) run on machines without a screen, CI included.
set -euo pipefail
LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$@"
