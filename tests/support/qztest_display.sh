#!/bin/sh
# Runs a test program on a private X server with software OpenGL, for the window and OpenGL suites.
# The server number starts at a random point so that test runs started together rarely race for one.
set -eu
start=$(( $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 800 + 100 ))
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -n "$start" -s "-screen 0 1280x1024x24" "$@"
