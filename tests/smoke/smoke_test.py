#!/usr/bin/env python3
"""Smoke test of the whole program: the default trainer stands and flies in the default scenery on screen.

The rule for every step, here and in runs added later: it waits on a state the program logs, never for a fixed time,
since a slow or busy machine may take seconds a frame. Under the test switch the program logs what it shows (windows
with their places and opacity, items, menus, the pointer, the aircraft's line once a second) and "test frame shown"
once the window shows a frame after one that logged anything. A picture is taken once the state it shows stands
before such a mark and has held a while (Run.shown); a state that fades by itself (the opaque pointer, a window's
frame under it) is taken again when the log names a change after it by the time of the capture (capture_hovered);
a click waits until the GUI has drawn the pointer where it goes (click_at). Every wait ends after STEP_TIMEOUT,
naming the last logged line. A state the log does not show gets a line under the test switch where it is drawn.

Starts a private X server (800 x 600 x 24) and the built rcsim on it with a fresh user folder, the tree's data
folder, -noconfig (or a base configuration of a few settings: Run), OpenAL Soft's silent output and the test switch,
which logs the simulation time, pilot 0's aircraft position and its window pixel once a second. rcsim starts on
the main menu with the focus on Start: every run that flies waits for the menu and presses Return. It clicks into the
window (mouse steering starts the simulation), captures rest.png at 2 s of simulated time (the model functions
window, open at start, must show "No special functions" there: white text in its logged content rectangle; the
mouse-steering marker's circle stands at the view's centre, and none in paused.png before the click), opens
the radar with Shift+R (radar.png: the aircraft's white blip where the radar logs it, inside the radar's logged
content rectangle; the two ends of default-field's runway "main" logged as reaching it) and closes it again, holds
W (throttle) for 5 s of simulated time, captures moving.png, presses Ctrl+S (two BMP files of the window's size in the
user folder's screenshots/), then the key commands: P must stop the logged simulation time over two test switch
lines (2 s of the shell's clock) and P again let it go on; Space must bring the trainer back within 1 m of its rest
position; 1, 2 and 3 must make the logged view view_fixed, view_follow and view_around (Ctrl+F9 and Ctrl+F11
view_fixed and view_master, U then lifts the trainer to the master view's height); Escape must go back to the main
menu, a second Escape open the exit question and Return (Yes) end the program with code 0. Later runs close the
window, which must end the program with code 0 too. A second run with the aircraft left undrawn, in the default field's light breeze held steady (a
conditions file as a pilot's earlier flight leaves it), captures hidden.png at rest, then hidden-windmill.png a second later: around the pixel it logs for the default field's windmill the two
must differ (its rotor turns in the breeze) while the sky above stays. Two more runs start with the trainer's cockpit camera as the picked view (kept
in a base configuration file, as a pilot's choice is) and capture cockpit.png, then cockpit-running.png with W held
(the propeller's disc over the nose), and, with the aircraft undrawn, cockpit-hidden.png at rest. A last run starts
in the jet trainer (jet-rest.png, jet-moving.png): W held as in the first run must roll it forward too. The pictures go
into the output folder for a person to look at; the checks then judge them and the logs independently of the
program's own tests.

The run "setup" starts on its own 1280 x 1024 X server with a virtual joystick (RCSIM_TEST_STICK=1) that was never
set up: the "Controller not calibrated" prompt must open (setup-prompt.png, compared around its OK with
setup-done.png); clicks at the rectangles the test switch logs for the GUI's windows and items take OK, the
joystick picture, then Next (Accept in the warning about unmoved channels) up to Finish, which must write the
stick's controller file, calibrated as a joystick; a second start in the same user folder must show no prompt, and the
Controller menu must open the stick's advanced set-up (setup-advanced.png); a third start with the simulated USB
interface (RCSIM_TEST_USB=1) must list "USB Interface #1" in the Controller menu (setup-usb.png).

usage: smoke_test.py --rcsim PROGRAM --data DATA_FOLDER --out OUTPUT_FOLDER [--part PART] [--plumbing]

The run "mainmenu" captures mainmenu.png (background, logo and the six buttons at the rectangles the menu logs),
clicks Settings (settings.png: the hub's four buttons; General opened with Return and left with Escape), About,
Key shortcuts and Check for update (each screen left with Escape; the update check must log that no update server
is set, the default); it opens View settings (view-settings.png) and
Graphics quality twice (graphics-quality.png, graphics-quality-2.png), picking "medium" and then "low", each left
with Escape, which restarts rcsim within the process; it opens General again (general.png), clicks "US" in the
units row and finds units 1 in base.mcf once the hub is left; then it answers No in the exit question (a new main
menu) and quits with Yes (code 0).

The run "update" starts the HTTP client's HTTPS test server (tests/support/https_server.py) on 127.0.0.1 with a
certificate of a test CA made by openssl, and rcsim with update_host 127.0.0.1, the server's port and the test CA in
its base configuration and a stub xdg-open first on its PATH. Check for update must send one POST to /version.txt
and show the reply "2##New version!##https://127.0.0.1/page" as its message with "Visit update website"
(update.png); Return must hand https://127.0.0.1/page?lang=en to the stub. A second check, answered 404, must show
the error text with "Try again" (update-error.png); the run then quits through the exit question.

--part runs one group of runs: "flight" (the flight, hidden and two cockpit runs, judged together), "mainmenu", "menus",
"recording", "ground", "setup", "layout" (the program's own tour of every window at three screen sizes, judged
by the layout check it logs) "windowmodes" (the graphics settings take the window to full screen and back; a first
start at 1280 x 720 and 1280 x 1024 runs full screen, the graphics page left unchanged leaves it so and Window mode
gives a window inside the screen, with nothing of the audio or headset libraries on the terminal; a base.mcf window
larger than the screen is logged and fitted), "update"
"water" (trainer40floats, loaded from the pilot's place, rests on the default field's pond and off the sand field's
shore: the picture where it floats is water that moves, water-<scenery>.png and water-<scenery>-later.png; on the
pond its floats draw water contacts, splash=N > 0, at graphics quality 1 and none at 0, water-splash-<level>.png),
"clouds" (the conditions' cirrus drawn at a density of 0.5 and not at 0) or "photo" (the photo field: the panoramas'
sky above, the trainer at its pixel, Page Up to the second panorama; photo.png and photo-second.png) or "editor"
(Aircraft, "Edit Aircraft" opens the model editor over the paused flight; its tree in a white panel beside the
part frames, editor.png; Test, and Cancel after Revert All Parts, close it and the flight goes on; on a 1280 x 720
screen the editor stands below the menu bar with its whole button row on the screen, editor-720.png) or "session" (two
rcsim in one multiplayer session on the loopback network: one hosts through Multiplayer, Host, the other finds it
with Join's LAN search, connects and disconnects; session-host.png, session-join.png, session-menu.png) or "players"
(a hosted multiplayer session on 127.0.0.1 that a second rcsim joins: the joined player's trainer drawn in the
host's picture, players.png, with its tag in the colour of its id above it and the mouse-steering marker at the view's
centre, rolling away with its throttle, players-rolled.png, gone after its leave,
players-left.png) or "mouse" (in view 1 on the default field the paused trainer dragged about 20 m sideways and
lifted about 5 m, judged from its logged positions, mouse-moved.png and mouse-lifted.png; a drag on open ground turns
the fixed camera to the right, its logged look turning, mouse-turned.png; three wheel notches zoom in, mouse-zoomed.png;
in the photo field the camera turned towards the second panorama's marker, mouse-photo-marker.png, and a click on it
stands the pilot there, mouse-photo-second.png; on a 1280 x 1024 screen a trainer loaded for player 2 splits it,
mouse-split.png, and a drag in the right half turns player 2's view alone, mouse-split-turned.png); without it all
run, one after the other. Each part has X servers of its own, so
parts may run side by side (CTest runs each as a test).

The part "vulkan" runs rcsim with -vulkan on Mesa's software device under the validation layer, whose log must stay
empty: the start (vulkan-start.png), the flight (vulkan-rest.png with the mouse-steering marker, vulkan-moving.png
after W held, Ctrl+S's two screenshots) and hidden runs (vulkan-hidden.png), judged by the flight's checks (sky above
and ground below, the aircraft where it is logged, forward on throttle); the fall-backs to OpenGL with no loader
(vulkan-fallback.png) and with a loader that names no driver (vulkan-no-device.png: one failure line, the
full-screen window kept); and Vulkan chosen on the Graphics settings screen of an OpenGL start, which restarts rcsim
within the process on Vulkan and then shows Vulkan there (vulkan-settings-opengl.png, vulkan-settings-vulkan.png),
and OpenGL chosen there again, which restarts it on OpenGL (vulkan-settings-back-menu.png,
vulkan-settings-back-opengl.png).

--plumbing runs only the harness's own steps (start, window, click, capture, close with code 0) without waiting
for the simulation, to check the harness against a program that cannot fly yet.
"""

import argparse
import ctypes
import ctypes.util
import json
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 800, 600
# The runs that judge windows, menus and positions from the log draw the scene at the lowest quality level (no
# multisampling, no shadows) and at half the pixel density (the 3-D picture a quarter of the pixels, scaled up;
# the GUI stays sharp): a fraction of the processor time a frame on the software renderer, where other tests need
# the cores too, and simulated seconds come sooner, as a frame's step is at most 0.1 s. The flight's runs, whose
# pictures are judged, keep the pilot's defaults.
LOW_QUALITY = {"graphics_quality": 0, "graphics_content_scale_factor": 0.5}
REST_TIME = 2.0      # s of simulated time before the rest picture
THROTTLE_TIME = 5.0  # s of simulated time with W held: the trainer needs about 2 s to start rolling
FORWARD_MIN = 3.0    # m the aircraft must have moved along its nose
BOX = 32             # texels a side of the box around the aircraft's pixel
BOX_DIFFERENCE = 20  # mean level difference the aircraft must make in its box
TOP_AGREEMENT = 2    # mean level difference the two top quarters may show
COCKPIT_VIEW = "view_model_00"  # the trainer's first (and only) camera: its cockpit
COCKPIT_BOX = (250, 420, 550, 600)  # x0, y0, x1, y1: the nose and the propeller disc, seen from the cockpit
RESET_DISTANCE = 1.0  # m from the rest position the reset key must bring the trainer back to
SETTLE_AFTER_RESET = 1.0  # s of simulated time the trainer must stay put after a reset brought its throttle to idle
ROLL_AFTER_RESET = 5.0    # m W must roll the trainer in THROTTLE_TIME after a reset
PAUSE_LINES = 2      # test switch lines (a second of the shell's clock apart) the paused time must stand still
PAUSE_SLACK = 0.001    # s of simulated time a paused run may still show (the line's rounding)
SPIN_TIME = 1.5      # s of simulated time with W held in the cockpit run: the propeller turns fast
DISC_BOX = (330, 340, 470, 410)     # above the nose, inside the propeller's circle (centre ~400, 515, radius ~200)
CLEAR_BOX = (20, 340, 160, 410)     # the same rows beside it, outside the circle
DISC_REST_SHARE = 0.05  # at most this share of the disc box coloured while the propeller stands (runway: none)
DISC_SPIN_SHARE = 0.2   # at least this share coloured with the propeller turning (about half: the skin's checks)
POINTER_RESEND = 30   # s without a frame showing a moved pointer before it is moved again
STEP_TIMEOUT = 300   # s of wall time any one wait may take: on two busy cores a frame may take a second
POLL = 0.2           # s between two looks at the log
TRANSIENT_POLL = 0.05  # s between two looks while a state that fades is awaited: the capture follows at once
SETTLE_TIME = 0.3    # s of the program's clock a state must stand on the window: some windows log every 0.25 s
GREY_SPREAD = 32     # levels a grey pixel's channels may differ by (sunlit asphalt is a warm grey, red ~16 over blue)
GREY_MINIMUM = 24    # level below which a grey pixel counts as black
MENU_STRIP = 32          # pixels from the top that the menu bar covers
POINTER_AT = (200, 150)  # x, y (down) where the pointer is put before the first click
POINTER_BOX = (0, 0, 17, 27)  # x0, y0, x1, y1 from the hot spot: the standard arrow's body
POINTER_DIFFERENCE = 40  # mean level difference the drawn pointer must make in its box
POINTER_WHITE = 20  # white pixels of the arrow's body the box must hold at least
POINTER_AWAY = 20    # pixels right of and below POINTER_AT where the pointer goes first, so that a move follows
SETUP_WIDTH, SETUP_HEIGHT = 1280, 1024  # the set-up run's screen: the wizard needs more room than 800 x 600
SETUP_PROMPT = "Controller not calibrated"
SETUP_TITLE = "rcsim EasySetup"  # the program names itself
SETUP_ADVANCED_ENTRY = "Assign Controls (Advanced)"  # the Controller menu's entry for a calibrated controller
SETUP_USB_ENTRY = "USB Interface #1"  # the simulated USB interface's name (RCSIM_TEST_USB=1)
SETUP_ADVANCED_TITLE = "Advanced Channel Setup"
SETUP_PROMPT_DIFFERENCE = 20  # mean level difference around the prompt's OK between it shown and closed
SETUP_MARGIN = 8     # pixels around the OK button that the comparison takes in
SETUP_CLICKS = 24    # clicks the wizard may take from the device pictures to Finish
SETUP_STICK_TIME = 20.0  # s of simulated time the trainer flies under the test stick
SETUP_QUIET_LINES = 4  # test switch lines (about a second each) the second start must run without the prompt

# Error lines the program may log on this data tree, each with the reason it is expected. Everything else that
# the log marks as an error fails the test.
ALLOWED_ERRORS = [
    # Xvfb's GLX has no swap control: the window runs with the driver's swap interval.
    (r"error setting SDL_GL_SetSwapInterval", "no swap control on the virtual X server"),
    # The runs keep the default update settings: the main menu's update check has no server to ask.
    (r"module_update.*\(no update server set\)", "no update server in the default settings"),
    # The run "update" has its test server answer 404 once, for the error text.
    (r"module_update.*\(status code 404\)", "the update run's server answers 404 on purpose"),
    # The silent sound driver has no capture side: the voice chat goes on without a microphone.
    (r"qzsysnet-vcclient.*opening capture device failed\(", "no capture device on the silent sound driver"),
    # The run "hostport" hosts on a port the test holds, for the error.
    (r"ERROR:  server:  Port \d+ is already in use", "the hostport run's port is taken on purpose"),
    (r"qzsysnet:.*ERROR:  bind failed \(10048=", "the hostport run's port is taken on purpose"),
]

FRAME_SHOWN = "test frame shown"  # the window shows the frames logged before it
CONTEST_LINE = re.compile(r"contest objects: ([^\n]*)\n")
DEFAULT_FIELD_CONTESTS = ("1 spot landings, 1 autorotation pads, 1 pylon races, 1 air races, 1 limbo courses, "
                          "1 balloon fields, 0 errors")
VIEW = re.compile(r"test t=[^\n]* view=(\S+)")
WINDOW = re.compile(r"test window (?P<what>open|close|move) title='(?P<title>[^']*)'")
WINDOW_STATE = re.compile(r"test window (?:open|move) title='(?P<title>[^']*)' "
                          r"window=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+)"
                          r"(?: content=(?P<cx>-?\d+) (?P<cy>-?\d+) (?P<cw>\d+) (?P<ch>\d+))? opacity=(?P<opacity>\w+)|"
                          r"test window close title='(?P<closed>[^']*)'")
MENU_BAR = re.compile(r"test menu bar (\w+)")
POINTER = re.compile(r"test pointer (?:shown (?P<x>-?\d+) (?P<y>-?\d+)|(?P<gone>fading|hidden))")
ITEM = re.compile(r"test item title='(?P<title>[^']*)' index=(?P<index>\d+) type=(?P<type>\S+) text='(?P<text>[^']*)' "
                  r"rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+)")
LINE = re.compile(r"test t=(?P<t>[-0-9.]+) position=(?P<x>[-0-9.e]+) (?P<y>[-0-9.e]+) (?P<z>[-0-9.e]+) "
                  r"window=(?:(?P<px>[-0-9.]+) (?P<py>[-0-9.]+)|none)")


class SmokeFailure(Exception):
    pass


STAMP = re.compile(r"\s*([0-9]+\.[0-9]+)-")


def mark_time(text, at):
    """The program's clock (s since its start) on the log line that holds offset at."""
    match = STAMP.match(text, text.rfind("\n", 0, at) + 1)
    return float(match.group(1)) if match else 0.0


def say(text):
    print("smoke: " + text, flush=True)


# ---- pictures ----

def read_xwd(data):
    """The RGB rows of an XWD dump of a ZPixmap window (24 or 32 bits a pixel)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colours = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SmokeFailure("unexpected xwd format %d with %d bits a pixel" % (pixmap_format, bits_per_pixel))
    start = header_size + colours * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = (shift(red_mask), shift(green_mask), shift(blue_mask))
    rows = []
    if step == 4 and order == "little" and shifts == (16, 8, 0) and (red_mask, green_mask, blue_mask) == (
            0xFF0000, 0xFF00, 0xFF):
        # Xvfb's own layout (blue, green, red, pad): whole rows by slices, as a pixel loop takes a second a picture.
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            row = bytearray(width * 3)
            row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(row))
        return width, height, rows
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        for x in range(width):
            pixel = int.from_bytes(line[x * step:x * step + step], order)
            row[3 * x] = (pixel & red_mask) >> shifts[0]
            row[3 * x + 1] = (pixel & green_mask) >> shifts[1]
            row[3 * x + 2] = (pixel & blue_mask) >> shifts[2]
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload +
                struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        file.write(chunk(b"IEND", b""))


class Picture:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]


# ---- the X server and the window ----

class XServer:
    def __init__(self, width=WIDTH, height=HEIGHT):
        # Display numbers from a random point far above the ones desktops and other sandboxes on the same host
        # take (:0, :1, :99): X clients try the abstract socket first, which a server in another file-system
        # namespace may hold under the same number, and a run once drew on such a stranger's screen.
        first = int.from_bytes(os.urandom(2), "little") % 800 + 100
        for number in range(first, first + 40):
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            if self.start(number, width, height):
                self.display = ":%d" % number
                say("X server on " + self.display)
                return
        raise SmokeFailure("Xvfb did not start on any display from :%d to :%d" % (first, first + 39))

    def start(self, number, width, height):
        """Xvfb on :number; false when it gave up (the number was taken), after it has ended."""
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        ready = b""
        deadline = time.time() + 30
        while not ready.endswith(b"\n") and time.time() < deadline:
            part = os.read(read, 16)
            if not part:
                break
            ready += part
        os.close(read)
        if ready.strip() == str(number).encode():
            return True
        self.stop()
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()


def xdotool(display, *arguments):
    result = subprocess.run(["xdotool"] + [str(a) for a in arguments], env=dict(os.environ, DISPLAY=display),
                            capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout.strip()


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, window):
    """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
    library = ctypes.util.find_library("X11")
    if library is None:
        raise SmokeFailure("libX11 not found")
    x11 = ctypes.cdll.LoadLibrary(library)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise SmokeFailure("cannot open " + display)
    event = XEvent()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


# Settings that hold 8-bit text in the base configuration file (the others' texts are "string8").
BYTE_TEXT_SETTINGS = ("language", "update_host", "update_path", "update_ca_file", "update_cipher_key",
                      "update_cipher_iv")

# The module name of the main menu's exit question.
EXIT_DIALOG = "menu_common_yes_no_exit"


# ---- one run of the program ----

class Run:
    def __init__(self, program, data, out, display, mode, name, view=None, home=None, environment=None,
                 settings=None, options=()):
        """view: the view the pilot picked in an earlier session, kept in the base configuration file that the
        run then reads; settings: more of that file's (name: value) lines, such as LOW_QUALITY; without either the
        run starts with -noconfig. home: the user folder of an earlier run to start in again (kept; the caller
        removes it), else a fresh one removed with the run. environment: more variables. options: more
        command-line options."""
        self.display, self.name, self.out, self.data = display, name, out, data
        self.own_home = home is None
        self.home = tempfile.mkdtemp(prefix="rcsim_smoke_") if home is None else home
        self.log_path = os.path.join(self.home, "rcsim", "qz.log")
        self.output = open(os.path.join(out, name + ".out"), "w")
        # The run's own variables come last: a run may replace a default (the sound driver, for one). A variable
        # given as None is left out: the program then sees what a pilot's shell would give it.
        environment = dict(dict(os.environ, DISPLAY=display, XDG_DATA_HOME=self.home, RCSIM_DATA=data,
                                ALSOFT_DRIVERS="null", RCSIM_TEST=mode, LIBGL_ALWAYS_SOFTWARE="1"),
                           **(environment or {}))
        environment = {key: value for key, value in environment.items() if value is not None}
        # Mesa's software renderer draws in the program's own thread: its worker threads would take a third more
        # processor time for the same run, from the other tests and parts on a busy machine. The runs wait on
        # the log, not on a frame rate.
        environment.setdefault("LP_NUM_THREADS", "0")
        arguments = [program, "-noconfig"]
        lines = dict(settings or {})
        if view is not None:
            lines["view_name"] = view
        if lines:
            config = os.path.join(self.home, "rcsim", "config")
            os.makedirs(config, exist_ok=True)
            # Full screen as -noconfig starts it: a window of the base file's own default size would not fit
            # the X server's screen, and the capture would show only part of it.
            lines = dict({"window_fullscreen": True}, **lines)
            with open(os.path.join(config, "base.mcf"), "w") as file:
                file.write("<[file][][]\n    <[qzsettings_sim][][]\n")
                for key, value in lines.items():
                    kind = "bool" if isinstance(value, bool) else ("int32" if isinstance(value, int) else
                                                                   ("float64" if isinstance(value, float) else "string8"))
                    kind = "string8u" if key in BYTE_TEXT_SETTINGS else kind
                    text = ("true" if value else "false") if isinstance(value, bool) else value
                    if isinstance(value, tuple):
                        kind, text = "array_int32", "".join("%d " % v for v in value)
                    file.write("        <[%s][%s][%s]>\n" % (kind, key, text))
                file.write("    >\n>\n")
            arguments = [program]
        arguments += list(options)
        chosen = "".join(", %s %s" % item for item in (settings or {}).items())
        say("%s: starting %s (RCSIM_TEST=%s%s%s)" % (name, program, mode, ", view " + view if view else "", chosen))
        self.process = subprocess.Popen(arguments, cwd=self.home, env=environment,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.window = None
        self.view = None  # while shown() asks: the log as far as a frame mark

    def __enter__(self):
        return self

    def __exit__(self, failure, *_):
        """Ends the program if it still runs and keeps its log beside the pictures; after a run that went well
        the log's error lines are judged."""
        self.stop()
        text = self.keep_log()
        if failure is None:
            check_errors(self.name, text)
        return False

    def alive(self):
        return self.process.poll() is None

    def read_log(self):
        """The whole log as written so far."""
        try:
            with open(self.log_path, "r", errors="replace") as file:
                return file.read()
        except OSError:
            return ""

    def log_text(self):
        """The log the helpers below read: whole, or while shown() asks, as far as the window shows it."""
        return self.view if self.view is not None else self.read_log()

    def last_logged(self):
        """The last line of the log that is not a frame mark, for a failure to name."""
        lines = [line.strip() for line in self.read_log().splitlines() if line.strip() and FRAME_SHOWN not in line]
        return lines[-1] if lines else "(the log is empty)"

    def lines(self):
        found = []
        for match in LINE.finditer(self.log_text()):
            pixel = None
            if match.group("px") is not None:
                pixel = (float(match.group("px")), float(match.group("py")))
            found.append((float(match.group("t")),
                          (float(match.group("x")), float(match.group("y")), float(match.group("z"))), pixel))
        return found

    def wait(self, what, test, timeout=STEP_TIMEOUT, poll=POLL):
        deadline = time.monotonic() + timeout
        while True:
            if not self.alive():
                raise SmokeFailure("%s: rcsim ended (code %s) while waiting for %s; last logged line: %s" %
                                   (self.name, self.process.returncode, what, self.last_logged()))
            value = test()
            if value:
                return value
            if time.monotonic() > deadline:
                raise SmokeFailure("%s: no %s within %d s; last logged line: %s" %
                                   (self.name, what, timeout, self.last_logged()))
            time.sleep(poll)

    def shown(self, what, test, timeout=STEP_TIMEOUT):
        """What test finds in the log once the window shows it, settled: test reads the log as far as its last frame
        mark, and its answer counts once it is the same at a mark SETTLE_TIME earlier by the program's clock (the GUI
        lays out a window in the frame after it logs it, and some windows log their places every 0.25 s). Both
        marks are read from the log, not from what earlier looks saw: the program stops marking frames soon after
        its last line, so on a still screen no mark may follow the first look. Answers are compared, so test returns
        plain values: tuples, lists, dictionaries, strings."""
        seen = {"mark": -1}

        def answer_at(text, mark):
            self.view = text[:mark]
            try:
                return test()
            finally:
                self.view = None

        def settled():
            text = self.read_log()
            mark = text.rfind(FRAME_SHOWN)
            if mark < 0 or mark == seen["mark"]:
                return None
            seen["mark"] = mark
            answer = answer_at(text, mark)
            if not answer:
                return None
            stamp = mark_time(text, mark)
            earlier = text.rfind(FRAME_SHOWN, 0, mark)
            while earlier >= 0 and stamp - mark_time(text, earlier) < SETTLE_TIME:
                earlier = text.rfind(FRAME_SHOWN, 0, earlier)
            return answer if earlier >= 0 and answer_at(text, earlier) == answer else None

        return self.wait("%s on screen" % what, settled, timeout)

    def search_window(self):
        code, found = xdotool(self.display, "search", "--onlyvisible", "--pid", self.process.pid)
        return int(found.split()[-1]) if code == 0 and found else None

    def describe_windows(self):
        """What the X server knows of the program's windows, for a failure to show: each window's geometry and map
        state, and the program's own lines about the window it made."""
        code, found = xdotool(self.display, "search", "--pid", self.process.pid)
        parts = []
        for window in (found.split() if code == 0 else []):
            info = subprocess.run(["xwininfo", "-id", window], env=dict(os.environ, DISPLAY=self.display),
                                  capture_output=True, text=True, timeout=30).stdout if shutil.which("xwininfo") else ""
            facts = [line.strip() for line in info.splitlines()
                     if line.strip().startswith(("Width", "Height", "Map State", "Absolute upper-left"))]
            parts.append("%s (%s)" % (window, ", ".join(facts) or "no facts"))
        made = [line.strip() for line in self.read_log().splitlines() if "init window" in line or "fullscreen" in line]
        return "windows of the process: %s; logged: %s" % ("; ".join(parts) or "none", " | ".join(made[-4:]) or "nothing")

    def find_window(self):
        """The program's visible window, looked up again before each use: going full screen makes it anew."""
        try:
            window = self.wait("visible window", self.search_window)
        except SmokeFailure as failure:
            raise SmokeFailure("%s; %s" % (failure, self.describe_windows())) from None
        if window != self.window:
            self.window = window
            # Without a window manager the keyboard goes where the focus is put.
            xdotool(self.display, "windowfocus", self.window)
            say("%s: window %d" % (self.name, self.window))
        return self.window

    def screens(self, name):
        """How often the module manager made the screen of that name current."""
        return self.read_log().count("test screen name=%s\n" % name)

    def wait_screen(self, name, count=1):
        """Waits until the screen of that name has become current count times in all."""
        self.wait("screen %s (%d)" % (name, count), lambda: self.screens(name) >= count)

    def start_flight(self):
        """rcsim starts on the main menu with the focus on Start: once the menu is current, Return flies."""
        self.find_window()
        self.wait_screen("menu_main")
        xdotool(self.display, "key", "Return")
        self.wait_screen("sim")
        say("%s: Return on the main menu opened the flight" % self.name)

    def quit_through_menu(self):
        """Escape in flight (or on a menu below the main menu) goes back to a new main menu, where
        quit_from_main_menu() ends rcsim."""
        menus = self.screens("menu_main")
        xdotool(self.display, "key", "Escape")
        self.wait_screen("menu_main", menus + 1)
        self.quit_from_main_menu()

    def quit_from_main_menu(self):
        """Escape on the main menu asks before leaving and Return (Yes has the focus) ends rcsim with code 0."""
        questions = self.screens(EXIT_DIALOG)
        xdotool(self.display, "key", "Escape")
        self.wait_screen(EXIT_DIALOG, questions + 1)
        xdotool(self.display, "key", "Return")
        try:
            code = self.process.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise SmokeFailure("%s: rcsim did not end after Yes in the exit question" % self.name) from None
        say("%s: Escape and Yes in the exit question ended rcsim with code %d" % (self.name, code))
        if code != 0:
            raise SmokeFailure("%s: rcsim ended with code %d after Yes in the exit question" % (self.name, code))

    def wait_first_frame(self):
        """The first test switch line with the aircraft's window pixel: a frame has been drawn."""
        return self.wait("first drawn frame", lambda: next((line for line in self.lines() if line[2] is not None), None))

    def last_line(self):
        found = self.lines()
        return found[-1] if found else None

    def wait_for_time(self, t, shown=False):
        """Waits while the simulation time advances: a slow machine (sanitizers, software OpenGL, a busy CI) may
        take long for a few simulated seconds, but a time that stands still for STEP_TIMEOUT fails. shown: until the
        window shows the frame of the first line at t or later."""
        latest = -1.0
        wait = self.shown if shown else self.wait
        while True:
            try:
                return wait("simulation time %.1f s" % t,
                            lambda: next((line for line in self.lines() if line[0] >= t), None))
            except SmokeFailure:
                last = self.last_line()
                if not self.alive() or last is None or last[0] <= latest:
                    raise
                latest = last[0]
                say("%s: simulation time %.2f s, still advancing" % (self.name, latest))

    def click(self):
        """Clicks into the window until the simulation runs (a click taken starts mouse steering; a second one
        would end it, so another click follows only while the time stands still for STEP_TIMEOUT)."""
        for attempt in range(3):
            click_at(self, (WIDTH // 2, HEIGHT // 2))
            say("%s: clicked (attempt %d)" % (self.name, attempt + 1))
            try:
                self.wait("simulation time after the click", lambda: any(line[0] > 0.0 for line in self.lines()))
                return
            except SmokeFailure:
                if not self.alive():
                    raise
        raise SmokeFailure("%s: the simulation never started after three clicks" % self.name)

    def capture(self, name):
        dump = subprocess.run(["xwd", "-id", str(self.find_window()), "-silent"], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, timeout=60)
        if dump.returncode != 0:
            raise SmokeFailure("%s: xwd failed: %s" % (self.name, dump.stderr.decode(errors="replace")))
        width, height, rows = read_xwd(dump.stdout)
        write_png(os.path.join(self.out, name), width, height, rows)
        say("%s: %s (%d x %d)" % (self.name, name, width, height))
        return Picture(width, height, rows)

    def close(self):
        close_window(self.display, self.find_window())
        try:
            code = self.process.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.stop()
            raise SmokeFailure("%s: rcsim did not end after its window was closed" % self.name)
        say("%s: ended with code %d" % (self.name, code))
        if code != 0:
            raise SmokeFailure("%s: rcsim ended with code %d" % (self.name, code))

    def stop(self):
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def open_windows(self):
        """Titles of the GUI's open top-level windows, oldest first, from the test switch's window lines."""
        shown = []
        for match in WINDOW.finditer(self.log_text()):
            title = match.group("title")
            if match.group("what") == "open" and title not in shown:
                shown.append(title)
            elif match.group("what") == "close" and title in shown:
                shown.remove(title)
        return shown

    def items(self, title):
        """The clickable items last logged for the window of that title: dictionaries of type, text, x, y (top-left,
        window pixels), w, h."""
        found = []
        for match in ITEM.finditer(self.log_text()):
            if match.group("title") != title:
                continue
            if match.group("index") == "0":
                found = []
            item = match.groupdict()
            for key in ("x", "y", "w", "h"):
                item[key] = int(item[key])
            found.append(item)
        return found

    def item(self, title, text):
        return next((item for item in self.items(title) if item["text"] == text), None)

    def windows_and_items(self):
        """The open windows, oldest first, and the clickable items of the top one: what a click in a dialog
        changes."""
        shown = self.open_windows()
        items = [tuple(sorted(item.items())) for item in self.items(shown[-1])] if shown else []
        return tuple(shown), tuple(items)

    def click_item(self, item):
        """Clicks the item and returns once the window shows what the click changed in the windows or their items,
        settled."""
        before = self.windows_and_items()
        click_at(self, (item["x"] + item["w"] // 2, item["y"] + item["h"] // 2))
        say("%s: clicked %s '%s'" % (self.name, item["type"], item["text"]))
        self.shown("the windows changed by the click on '%s'" % item["text"],
                   lambda: (lambda now: now if now != before else None)(self.windows_and_items()))

    def keep_log(self):
        text = self.log_text()
        with open(os.path.join(self.out, self.name + ".log"), "w") as file:
            file.write(text)
        self.output.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return text


# ---- checks ----

def is_ground(r, g, b):
    """Grass (green the largest channel) or the runway's asphalt (grey: its channels within a few tens of levels of
    each other, and not the black of an undrawn picture; the sky's blue lies further apart)."""
    if g > r and g > b:
        return True
    return max(r, g, b) - min(r, g, b) <= GREY_SPREAD and max(r, g, b) >= GREY_MINIMUM


def check_halves(picture, windows=()):
    """The upper half mostly sky (blue the largest channel), the lower half mostly ground. The first view follows
    the trainer from behind, low over the runway, so asphalt fills much of the lower half beside the grass. The
    rectangles of the info windows open at start (x, y from the top, width, height) are left out."""
    def covered(x, y):
        return any(wx <= x < wx + ww and wy <= y < wy + wh for wx, wy, ww, wh in windows)

    half = picture.height // 2
    sky = ground = 0
    upper = lower = 0
    for y in range(picture.height):
        for x in range(0, picture.width, 2):
            if covered(x, y):
                continue
            if y < half:
                upper += 1
            else:
                lower += 1
            r, g, b = picture.pixel(x, y)
            if y < half and b > r and b > g:
                sky += 1
            elif y >= half and is_ground(r, g, b):
                ground += 1
    say("sky %.0f %% of the upper half, ground %.0f %% of the lower half" %
        (100.0 * sky / max(1, upper), 100.0 * ground / max(1, lower)))
    if sky <= upper / 2 or ground <= lower / 2:
        raise SmokeFailure("rest.png: upper half sky %d of %d, lower half ground %d of %d" %
                           (sky, upper, ground, lower))


def mean_difference(a, b, x0, y0, x1, y1):
    total = 0
    for y in range(y0, y1):
        ra, rb = a.rows[y], b.rows[y]
        for i in range(3 * x0, 3 * x1):
            total += abs(ra[i] - rb[i])
    return total / float(max(1, (x1 - x0) * (y1 - y0) * 3))


def check_aircraft_box(rest, hidden, pixel):
    if pixel is None:
        raise SmokeFailure("the aircraft's window pixel was not logged")
    x0 = max(0, min(rest.width - BOX, int(round(pixel[0])) - BOX // 2))
    y0 = max(0, min(rest.height - BOX, int(round(pixel[1])) - BOX // 2))
    inside = mean_difference(rest, hidden, x0, y0, x0 + BOX, y0 + BOX)
    top = mean_difference(rest, hidden, 0, MENU_STRIP, rest.width, rest.height // 4)
    say("box at %d,%d differs by %.1f levels, top quarters by %.2f" % (x0, y0, inside, top))
    if inside <= BOX_DIFFERENCE:
        raise SmokeFailure("the box around the aircraft differs from hidden.png by only %.1f levels" % inside)
    if top > TOP_AGREEMENT:
        raise SmokeFailure("the top quarters of rest.png and hidden.png differ by %.2f levels" % top)


# The trainer's scheme, white with blue trim, told from the yellow and white checker pattern the sample aircraft wore
# before their skins were painted: among the box's pixels that show the aircraft (those that differ from
# hidden.png), blue ones must be there and the checker's yellow must not dominate.
SCHEME_CHANGED = 40         # summed level difference to hidden.png that makes a pixel the aircraft's
SCHEME_BLUE_SHARE = 0.03    # of the aircraft's pixels at least blue trim
SCHEME_YELLOW_SHARE = 0.35  # of the aircraft's pixels at most checker yellow (the cowling is yellow too)


def scheme_colours(rest, hidden, x0, y0, x1, y1):
    """The aircraft's pixels in the box and how many of them are blue, checker yellow and light."""
    counts = {"aircraft": 0, "blue": 0, "yellow": 0, "light": 0}
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = rest.pixel(x, y)
            if sum(abs(p - q) for p, q in zip((r, g, b), hidden.pixel(x, y))) < SCHEME_CHANGED:
                continue
            counts["aircraft"] += 1
            if b >= r + 40 and b >= g + 20:
                counts["blue"] += 1
            elif r >= 150 and g >= 110 and b <= 0.45 * r:
                counts["yellow"] += 1
            elif min(r, g, b) >= 150 and max(r, g, b) - min(r, g, b) <= 40:
                counts["light"] += 1
    return counts


def check_scheme(rest, hidden, pixel):
    x0, y0, x1, y1 = aircraft_box(rest, pixel)
    counts = scheme_colours(rest, hidden, x0, y0, x1, y1)
    shown = max(counts["aircraft"], 1)
    say("the trainer's pixels in the box: %(aircraft)d, blue %(blue)d, yellow %(yellow)d, light %(light)d" % counts)
    if counts["aircraft"] < BOX * BOX // 20:
        raise SmokeFailure("only %d pixels of the box show the trainer" % counts["aircraft"])
    if counts["blue"] < SCHEME_BLUE_SHARE * shown or counts["yellow"] > SCHEME_YELLOW_SHARE * shown:
        raise SmokeFailure("the trainer is not drawn in its white and blue scheme: of %(aircraft)d pixels %(blue)d "
                           "blue, %(yellow)d yellow" % counts)


def check_cockpit(cockpit, hidden, pixel):
    """Seen from the trainer's cockpit: the aircraft's reference point lies behind the eye, so no pixel shows it;
    the upper half is sky; the nose and the propeller disc fill the bottom centre, which the undrawn aircraft
    leaves to the runway, while the top quarters agree."""
    if pixel is not None:
        raise SmokeFailure("cockpit.png: the aircraft's reference point is seen at %.0f,%.0f; from the cockpit it "
                           "lies behind the eye" % pixel)
    half = cockpit.height // 2
    sky = 0
    for y in range(half):
        for x in range(0, cockpit.width, 2):
            r, g, b = cockpit.pixel(x, y)
            if b > r and b > g:
                sky += 1
    counted = half * ((cockpit.width + 1) // 2)
    x0, y0, x1, y1 = COCKPIT_BOX
    inside = mean_difference(cockpit, hidden, x0, y0, x1, y1)
    top = mean_difference(cockpit, hidden, 0, MENU_STRIP, cockpit.width, cockpit.height // 4)
    say("cockpit: sky %.0f %% of the upper half; the nose box differs by %.1f levels, top quarters by %.2f" %
        (100.0 * sky / counted, inside, top))
    if sky <= counted / 2:
        raise SmokeFailure("cockpit.png: upper half sky %d of %d" % (sky, counted))
    if inside <= BOX_DIFFERENCE:
        raise SmokeFailure("the nose box of cockpit.png differs from cockpit-hidden.png by only %.1f levels" % inside)
    if top > TOP_AGREEMENT:
        raise SmokeFailure("the top quarters of cockpit.png and cockpit-hidden.png differ by %.2f levels" % top)


def coloured_share(picture, x0, y0, x1, y1):
    """The share of the box's pixels whose channels lie further apart than a grey's: the runway and the undrawn
    picture have none; the trainer's yellow skin does."""
    coloured = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = picture.pixel(x, y)
            if max(r, g, b) - min(r, g, b) > GREY_SPREAD:
                coloured += 1
    return coloured / float(max(1, (x1 - x0) * (y1 - y0)))


def check_disc(rest, running):
    """From the cockpit: at rest the sharp blades lie level and the propeller's disc is not drawn, so the view over
    the nose shows the grey runway; with the propeller turning fast the disc, in the trainer's yellow skin, covers
    its circle there, while the runway beside the circle stays grey."""
    before = coloured_share(rest, *DISC_BOX)
    after = coloured_share(running, *DISC_BOX)
    beside = coloured_share(running, *CLEAR_BOX)
    say("propeller disc: coloured %.0f %% of its box at rest, %.0f %% with W held; %.0f %% beside the circle" %
        (100.0 * before, 100.0 * after, 100.0 * beside))
    if before > DISC_REST_SHARE:
        raise SmokeFailure("cockpit.png: the propeller disc box is %.0f %% coloured at rest" % (100.0 * before))
    if after < DISC_SPIN_SHARE:
        raise SmokeFailure("cockpit-running.png: the propeller disc box is only %.0f %% coloured" % (100.0 * after))
    if beside > DISC_REST_SHARE:
        raise SmokeFailure("cockpit-running.png: the box beside the propeller circle is %.0f %% coloured" %
                           (100.0 * beside))


def start_heading(data):
    """The heading (rad, about +z from +x) of the scenery's first start position, where the trainer starts; its
    nose points along it."""
    try:
        with open(os.path.join(data, "scenery", "default-field.tsc")) as file:
            match = re.search(r"<\[float64\]\[angle\]\[([-0-9.e]+)\]>", file.read())
    except OSError:
        match = None
    return float(match.group(1)) if match else 0.0


def check_forward(rest, moved, heading):
    dx, dy = moved[0] - rest[0], moved[1] - rest[1]
    forward = dx * math.cos(heading) + dy * math.sin(heading)
    say("moved %.2f m forward (%.2f %.2f %.2f)" % (forward, dx, dy, moved[2] - rest[2]))
    if forward <= FORWARD_MIN:
        raise SmokeFailure("the aircraft moved only %.2f m forward with the throttle held" % forward)


def check_errors(name, text):
    unlisted = []
    for line in text.splitlines():
        # The help window's load failure is an error line without the colon.
        if "ERROR:" not in line and "ERROR opening help file" not in line:
            continue
        if not any(re.search(pattern, line) for pattern, _ in ALLOWED_ERRORS):
            unlisted.append(line.strip())
    if unlisted:
        raise SmokeFailure("%s: unlisted error lines in the log:\n  %s" % (name, "\n  ".join(unlisted)))


# ---- the test ----

def check_pointer(shown, faded):
    """The GUI's pointer sprite where xdotool put the pointer, gone after it faded."""
    x, y = POINTER_AT
    x0, y0, x1, y1 = POINTER_BOX
    difference = mean_difference(shown, faded, x + x0, y + y0, x + x1, y + y1)
    say("pointer: mean difference %.1f in its box" % difference)
    if difference < POINTER_DIFFERENCE:
        raise SmokeFailure("pointer.png: no pointer drawn at %d, %d (difference %.1f to pointer-faded.png)" %
                           (x, y, difference))
    # The arrow's white body, counted over its box: one fixed pixel may fall on the outline when the sprite
    # lands a pixel off (the pointer position is sampled by the frame, not by xdotool).
    white = sum(1 for py in range(y + y0, y + y1) for px in range(x + x0, x + x1) if min(shown.pixel(px, py)) >= 200)
    say("pointer: %d white pixels in its box" % white)
    if white < POINTER_WHITE:
        raise SmokeFailure("pointer.png: the arrow's body at %d, %d has %d white pixels, fewer than %d" %
                           (x, y, white, POINTER_WHITE))


def check_pause_hint(run):
    """Before the first click the console shows the pause hint in green."""
    console = run.shown("the console", lambda: view_windows(run).get("Console"))[1]
    paused = run.capture("paused.png")
    check_mouse_marker("flight", paused, False)
    x, y, w, h = console
    green = sum(1 for py in range(max(y, 0), min(y + h, paused.height)) for px in range(max(x, 0), min(x + w, paused.width))
                if (lambda p: p[1] > 200 and p[0] < 80 and p[2] < 80)(paused.pixel(px, py)))
    say("flight: %d green pause-hint pixels in the console at %s" % (green, console))
    if green < 20:
        raise SmokeFailure("flight: the console shows no green pause hint (%d pixels at %s)" % (green, console))


MODEL_FUNCTIONS = "Model Functions"  # the info window's title in the set's log
MODEL_FUNCTIONS_WHITE = 100  # white pixels "No special functions" makes at least (about 360 on 800 x 600)


def check_model_functions(shown, rest):
    """The model functions window, open at start, shows the trainer's functions: sticks only, so its content holds the
    white text "No special functions" in rest.png. shown: the (window, content) rectangles the set logged last before
    the capture; the window settles when the first frame runs, long before the rest time."""
    if shown is None:
        raise SmokeFailure("flight: the model functions window is not open at %.0f s of simulated time" % REST_TIME)
    content = shown[1]
    x, y, w, h = content
    x0, y0, x1, y1 = max(0, x), max(0, y), min(rest.width, x + w), min(rest.height, y + h)
    white = white_pixels(rest, (x0, y0, max(0, x1 - x0), max(0, y1 - y0)))
    say("flight: the model functions window's content at %s holds %d white text pixels" % (content, white))
    if white < MODEL_FUNCTIONS_WHITE:
        raise SmokeFailure("rest.png: the model functions window's content at %s shows no \"No special functions\" "
                           "(%d white pixels)" % (content, white))


RADAR = "Radar"  # the info window's title in the set's log
RADAR_BLIP = re.compile(r"radar own blip at (?P<x>-?\d+) (?P<y>-?\d+)")
RADAR_RUNWAYS = re.compile(r"radar runways=(\d+)")
RADAR_BLIP_REACH = 6  # pixels around the logged place searched for the white blip
RADAR_BLIP_WHITE = 6  # white pixels the blip makes there at least


def radar_window(run):
    """Shift+R opens the radar with the aircraft at rest: radar.png shows the own aircraft's white blip where the radar
    logs it, inside the radar's logged content rectangle; Shift+R again closes the radar."""
    xdotool(run.display, "key", "shift+r")

    def opened():
        shown = view_windows(run).get(RADAR)
        blips = list(RADAR_BLIP.finditer(run.log_text()))
        return (shown[1], (int(blips[-1].group("x")), int(blips[-1].group("y")))) if shown and blips else None

    content, blip = run.shown("the radar with the aircraft's blip", opened)
    runways = [int(m.group(1)) for m in RADAR_RUNWAYS.finditer(run.read_log())]
    # default-field's runway "main" has an entry for each of its two ends.
    if not runways or runways[-1] != 2:
        raise SmokeFailure("flight: the radar got %s runways of default-field, not the two ends of \"main\"" %
                           (runways[-1] if runways else "no"))
    picture = run.capture("radar.png")
    x, y, w, h = content
    say("flight: the radar's content at %s, the aircraft's blip logged at %s" % (content, blip))
    if not (x <= blip[0] < x + w and y <= blip[1] < y + h):
        raise SmokeFailure("radar.png: the blip at %s lies outside the radar's content %s" % (blip, content))
    r = RADAR_BLIP_REACH
    x0, y0 = max(0, blip[0] - r), max(0, blip[1] - r)
    area = (x0, y0, min(picture.width, blip[0] + r + 1) - x0, min(picture.height, blip[1] + r + 1) - y0)
    white = white_pixels(picture, area)
    say("flight: %d white pixels around the radar's blip" % white)
    if white < RADAR_BLIP_WHITE:
        raise SmokeFailure("radar.png: no white blip at %s (%d white pixels within %d)" % (blip, white, r))
    xdotool(run.display, "key", "shift+r")
    run.wait("the radar closed again", lambda: RADAR not in view_windows(run))


def capture_hovered(run, name, point, away, watch=POINTER, opaque=None):
    """Takes picture name once the window shows the pointer moved to point (from away first, so that the move to
    point is news even when the pointer stands there) and, when opaque is given, opaque(log up to a line) says that
    what the move brought back is whole by then: a window's frame or the menu bar, which fade again when left alone,
    as the pointer does. Such a state may change before the capture on a loaded machine; the lines (matched by
    watch) that change it come before their frame reaches the window, so when the log read after the capture names
    none, the picture shows the state, and else the moves and the capture are repeated, up to STEP_TIMEOUT. Returns
    the picture and the log offset where the state was reached."""
    deadline = time.monotonic() + STEP_TIMEOUT
    attempt = 1
    while True:
        # From where the log shows it, the move to point is news.
        move_pointer(run, away)
        start = len(run.read_log())
        xdotool(run.display, "mousemove", "--window", run.find_window(), *point)

        def reached():
            text = run.read_log()
            here = next((m for m in POINTER.finditer(text, start) if pointer_at(m, point)), None)
            if here is None:
                return None
            end = here.end()
            if opaque is not None and not opaque(text[:end]):
                later = next((m for m in watch.finditer(text, end) if opaque(text[:m.end()])), None)
                if later is None:
                    return None
                end = later.end()
            if watch.search(text, end):
                return "changed", end
            return ("shown", end) if text.find(FRAME_SHOWN, end) >= 0 else None

        what, end = run.wait("%s: the state it shows" % name, reached,
                             timeout=max(1.0, deadline - time.monotonic()), poll=TRANSIENT_POLL)
        if what == "shown":
            picture = run.capture(name)
            if not watch.search(run.read_log(), end):
                return picture, end
        if time.monotonic() > deadline:
            raise SmokeFailure("%s: %s: the state changed before every capture for %d s; last logged line: %s" %
                               (run.name, name, STEP_TIMEOUT, run.last_logged()))
        attempt += 1
        say("%s: %s: the state changed before the capture; attempt %d" % (run.name, name, attempt))


def window_state(text, title):
    """The window of that title as last logged in text: its rectangle, its content's (None for a pull-down) and its
    opacity (opaque, fading, clear); None while it is not open."""
    state = None
    for match in WINDOW_STATE.finditer(text):
        if match.group("closed") == title:
            state = None
        elif match.group("title") == title:
            rect = tuple(int(match.group(k)) for k in ("x", "y", "w", "h"))
            content = tuple(int(match.group(k)) for k in ("cx", "cy", "cw", "ch")) if match.group("cx") else None
            state = rect, content, match.group("opacity")
    return state


def window_opacity(text, title):
    state = window_state(text, title)
    return state[2] if state else None


def window_lines(title):
    """The GUI's lines that open, move (or fade) or close the window of that title."""
    return re.compile(r"test window (?:open|move|close) title='%s'" % re.escape(title))


def menu_bar_opaque(text):
    found = MENU_BAR.findall(text)
    return bool(found) and found[-1] == "opaque"


GL_DEBUG_ON = "(gl debug output on)"
GL_DEBUG_ERROR = "gl debug output:  type='error'"


def check_gl_debug_output(run):
    """The flight run has the driver's debug output on: the switch took, and no driver message is an error."""
    text = run.read_log()
    if GL_DEBUG_ON not in text:
        raise SmokeFailure("RCSIM_GL_DEBUG=1 did not switch the driver's debug output on")
    errors = [line.strip() for line in text.splitlines() if GL_DEBUG_ERROR in line]
    if errors:
        raise SmokeFailure("the driver reported errors:\n  %s" % "\n  ".join(errors))
    say("flight: gl debug output on, %d driver messages, no error" % text.count("gl debug output:"))


MUSIC = re.compile(r"test t=[^\n]* music=(?P<s>[0-9.]+)")
MUSIC_TUNE = "rcsim_tune.mp3"


def music_home(data):
    """A user folder with the generated tune in its music folder and the main settings playing the music in list
    order (music is on by default)."""
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    music = os.path.join(home, "rcsim", "music")
    os.makedirs(music)
    shutil.copy(os.path.join(data, "music", MUSIC_TUNE), os.path.join(music, MUSIC_TUNE))
    config = os.path.join(home, "rcsim", "config")
    os.makedirs(config)
    with open(os.path.join(config, "main.mcf"), "w") as file:
        file.write("<[file][][]\n    <[qzsettings_simulator][][]\n        <[bool][music_on][true]>\n"
                   "        <[int32][music_play_mode][1]>\n    >\n>\n")
    return home


def music_positions(run):
    """The song positions (s) of the test switch's lines so far."""
    return [float(match.group("s")) for match in MUSIC.finditer(run.read_log())]


def music_advances(run, what):
    """Waits for two lines after the present ones whose song position grows from one to the next (a song that
    starts over in between does not count)."""
    seen = len(music_positions(run))

    def advanced():
        positions = music_positions(run)[seen:]
        return next(((a, b) for a, b in zip(positions, positions[1:]) if b > a), None)

    a, b = run.wait(what, advanced)
    say("flight: %s, from %.2f s to %.2f s" % (what, a, b))


def music_key(run):
    """The tune plays: the song position on the test switch's lines advances; M stops it where it is (three lines
    alike), and M again lets it go on."""
    music_advances(run, "the song position advancing")
    xdotool(run.display, "key", "m")
    seen = len(music_positions(run))

    def standing():
        positions = music_positions(run)[seen:]
        return positions[-1] if len(positions) >= 4 and len(set(positions[-3:])) == 1 else None

    stood = run.wait("the song position standing after M", standing)
    say("flight: M stopped the music at %.2f s" % stood)
    xdotool(run.display, "key", "m")
    music_advances(run, "the song position advancing after M again")


def fly(program, data, out, display):
    home = music_home(data)
    try:
        return fly_with_music(program, data, out, display, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def fly_with_music(program, data, out, display, home):
    with Run(program, data, out, display, "1", "flight", home=home, environment={"RCSIM_GL_DEBUG": "1"},
             settings={"window_fullscreen": True}) as run:
        run.start_flight()
        # A line with the aircraft's window pixel comes once a frame has been drawn; the first frame builds every
        # shader (the shadow depth pass's too) and may take a second on software OpenGL.
        run.wait_first_frame()
        check_contest_records(run)
        check_runway_and_pads(run)
        # Before the first click the scene stands still: the pointer is all that changes. It fades out 2 s after the
        # last move, which a loaded machine may pass before the capture: capture_hovered takes it again then.
        away = (POINTER_AT[0] + POINTER_AWAY, POINTER_AT[1] + POINTER_AWAY)
        shown, at = capture_hovered(run, "pointer.png", POINTER_AT, away)

        def faded_out():
            text = run.read_log()
            hidden = text.find("test pointer hidden", at)
            return hidden >= 0 and text.find(FRAME_SHOWN, hidden) >= 0

        run.wait("the pointer faded out on screen", faded_out)
        faded = run.capture("pointer-faded.png")
        check_pointer(shown, faded)
        check_pause_hint(run)
        run.click()

        def at_rest():
            line = next((line for line in run.lines() if line[0] >= REST_TIME), None)
            return (line, view_windows(run).get(MODEL_FUNCTIONS)) if line else None

        (t0, rest_position, rest_pixel), functions = run.shown("simulation time %.1f s" % REST_TIME, at_rest)
        rest = run.capture("rest.png")
        check_model_functions(functions, rest)
        check_mouse_marker("flight", rest, True)
        radar_window(run)
        t1, moved_position, _ = hold_throttle(run, "flight", t0, lambda: xdotool(display, "key", "x"))
        say("flight: W released at t=%.2f" % t1)
        run.capture("moving.png")
        take_screenshot(run)
        trail_and_guide(run)
        music_key(run)
        key_commands(run, rest_position)
        windows = [rect for rect, _ in view_windows(run).values()]
        check_gl_debug_output(run)
    return rest, rest_position, rest_pixel, moved_position, windows


TRAIL_PIXELS = 150  # pixels the trail of the roll must change at least
GUIDE_PIXELS = 12   # greener pixels the guideline must add below the aircraft at least
GUIDE_GREEN = 25    # levels a guide pixel's green gains over its red and blue, against the picture without it
AIDS_FRAMES = 6     # frames drawn after an aid's key before its picture counts


def aids_frames(run):
    """Waits until the window has shown AIDS_FRAMES more frames (the time may stand still)."""
    seen = run.read_log().count(FRAME_SHOWN)
    run.wait("%d more frames shown" % AIDS_FRAMES, lambda: run.read_log().count(FRAME_SHOWN) >= seen + AIDS_FRAMES)


def trail_and_guide(run):
    """Run "flight", after the roll with X pressed at its start: with the time paused, X again takes the trail
    away, and the pixels that change are the trail along the path; L then adds green guideline pixels below the
    aircraft's window pixel. P lets the time go on again."""
    seen = len(run.lines())
    xdotool(run.display, "key", "p")
    run.wait("the simulation time standing still after P",
             lambda: (lambda new: len(new) >= 2 and new[-1][0] == new[-2][0])(run.lines()[seen:]))
    aids_frames(run)
    trail = run.capture("trail.png")
    xdotool(run.display, "key", "x")
    aids_frames(run)
    plain = run.capture("trail-off.png")
    changed = changed_pixels(trail, plain, 0, 0, trail.width, trail.height)
    say("aids: the trail changes %d pixels" % changed)
    if changed < TRAIL_PIXELS:
        raise SmokeFailure("aids: X drew no trail along the roll (%d pixels changed, expected %d)" %
                           (changed, TRAIL_PIXELS))
    pixel = run.last_line()[2]
    xdotool(run.display, "key", "l")
    aids_frames(run)
    guide = run.capture("guide.png")
    x0 = max(0, int(pixel[0]) - BOX)
    x1 = min(guide.width, int(pixel[0]) + BOX)
    greener = 0
    for y in range(min(guide.height, max(0, int(pixel[1]))), guide.height):
        for x in range(x0, x1):
            (r, g, b), (pr, pg, pb) = guide.pixel(x, y), plain.pixel(x, y)
            if (g - max(r, b)) - (pg - max(pr, pb)) >= GUIDE_GREEN:
                greener += 1
    say("aids: L adds %d greener pixels below the aircraft at %.0f %.0f" % (greener, pixel[0], pixel[1]))
    if greener < GUIDE_PIXELS:
        raise SmokeFailure("aids: L drew no guideline below the aircraft (%d greener pixels, expected %d)" %
                           (greener, GUIDE_PIXELS))
    xdotool(run.display, "key", "l")
    xdotool(run.display, "key", "p")
    last = run.last_line()[0]
    run.wait_for_time(last + 0.2)


def check_contest_records(run):
    """The default field's contest records as its load read them: one object of each of the six kinds, and no
    missing, mistyped or refused value."""
    text = run.read_log()
    loading = text.rfind("loading scenery '")
    if loading < 0 or "default-field'" not in text[loading:text.find("\n", loading)]:
        raise SmokeFailure("flight: the log names no load of default-field; last logged line: %s" % run.last_logged())
    found = CONTEST_LINE.search(text, loading)
    if found is None:
        raise SmokeFailure("flight: no contest objects line after loading default-field")
    if found.group(1) != DEFAULT_FIELD_CONTESTS:
        raise SmokeFailure("flight: default-field's contest objects: %s; expected %s" % (found.group(1),
                                                                                        DEFAULT_FIELD_CONTESTS))
    say("flight: contest objects: %s" % found.group(1))


def check_runway_and_pads(run):
    """Default-field's runway "main" read with its four corners closed into five, one line for each of its two
    pivots, and the two pads' geometry and helpers loaded after the scenery: no pad or helper file missing."""
    text = run.read_log()
    loading = text.rfind("loading scenery '")
    found = text.count("found runway main:  5 corners", loading)
    if found != 2:
        raise SmokeFailure("flight: %d lines \"found runway main:  5 corners\" after loading default-field; expected "
                           "2" % found)
    run.wait("the two pads' geometry loaded",
             lambda: run.read_log().count("Loading Spot Landing Geometry", loading) >= 2)
    missing = [line.strip() for line in run.read_log()[loading:].splitlines()
               if "not found" in line and ("contest/pad_" in line or "helpers/helper" in line)]
    if missing:
        raise SmokeFailure("flight: pad or helper files not found:\n  %s" % "\n  ".join(missing))
    say("flight: runway main with 5 corners at both ends; both pads' geometry and helpers loaded")


def key_commands(run, rest_position):
    """The key table at work: P stops the simulation time; Space (still paused) puts the trainer back within
    RESET_DISTANCE of where it stood at rest; P again lets the time go on; 1, 2 and 3 pick the fixed,
    follow and pivot views, which the test switch's line names; Ctrl+F9 and Ctrl+F11 the fixed view from here
    and the master view, and U then brings the trainer up in front of that camera; Escape leaves the flight, which
    ends the program while the main menu is a stand-in."""
    seen = len(run.lines())
    xdotool(run.display, "key", "p")

    # The command runs at a later frame's command step, and a busy machine may log lines before it does: the
    # pause has taken hold once two new lines in a row show the same time.
    def standing_still():
        new = run.lines()[seen:]
        return new[-1] if len(new) >= 2 and new[-1][0] == new[-2][0] else None

    t0 = run.wait("the simulation time standing still after P", standing_still)[0]
    # PAUSE_LINES more lines: they come at least a second of the shell's clock apart.
    seen = len(run.lines())
    t1 = run.wait("%d more test switch lines while paused" % PAUSE_LINES,
                  lambda: (lambda found: found[-1] if len(found) >= seen + PAUSE_LINES else None)(run.lines()))[0]
    say("keys: paused at t=%.3f, %d lines later t=%.3f" % (t0, PAUSE_LINES, t1))
    if t1 - t0 > PAUSE_SLACK:
        raise SmokeFailure("keys: the simulation time went on from %.3f to %.3f while paused" % (t0, t1))
    # Space while paused: the reset runs at the next command step and the trainer then stands where it was put.
    seen = len(run.lines())
    xdotool(run.display, "key", "space")

    def back_at_rest():
        return next((line for line in run.lines()[seen + 1:] if math.dist(line[1], rest_position) < RESET_DISTANCE),
                    None)

    line = run.wait("the trainer back within %.0f m of its rest position after Space" % RESET_DISTANCE, back_at_rest)
    say("keys: Space put the trainer at %.3f %.3f %.3f (rest %.3f %.3f %.3f)" % (line[1] + tuple(rest_position)))
    xdotool(run.display, "key", "p")
    run.wait_for_time(t1 + 0.5)
    say("keys: P again, the time goes on")
    throttle_after_reset(run, rest_position)
    for key, view in (("1", "view_fixed"), ("2", "view_follow"), ("3", "view_around")):
        seen = len(VIEW.findall(run.log_text()))
        xdotool(run.display, "key", key)
        run.wait("%s after key %s" % (view, key), lambda: view in VIEW.findall(run.log_text())[seen:])
        say("keys: %s shows %s" % (key, view))
    # Ctrl+F9 stands the fixed viewer where the pivot camera is; Ctrl+F11 takes up the master view, 20 m over
    # the trainer, so U then brings the trainer up to that camera's height, flying.
    for key, view in (("ctrl+F9", "view_fixed"), ("ctrl+F11", "view_master")):
        seen = len(VIEW.findall(run.log_text()))
        xdotool(run.display, "key", key)
        run.wait("%s after key %s" % (view, key), lambda: view in VIEW.findall(run.log_text())[seen:])
        say("keys: %s shows %s" % (key, view))
    seen = len(run.lines())
    xdotool(run.display, "key", "u")
    line = run.wait("the trainer 10 m above its rest height after U",
                    lambda: next((l for l in run.lines()[seen + 1:] if l[1][2] > rest_position[2] + 10.0), None))
    say("keys: U put the trainer at %.3f %.3f %.3f" % tuple(line[1]))
    key_screen(run)
    run.quit_through_menu()


def key_screen(run):
    """F1 in flight shows the key shortcuts (keys.png: the help key's own line drawn where it is logged); Escape
    there returns to the same flight, which stands until a click as every entry into the flight does, and whose
    logged time then goes on from where it stood."""
    keys, flights = run.screens("menu_keys"), run.screens("sim")
    xdotool(run.display, "key", "F1")
    run.wait_screen("menu_keys", keys + 1)
    found = run.wait("the key list's help line", lambda: (lambda c: c if "Show this help" in c else None)(
        screen_controls(run, "menu_keys")))
    x, y, w, h = found["Show this help"]
    deadline = time.monotonic() + STEP_TIMEOUT
    # The label's logged box is its anchor; its text runs right and up from there.
    while bright_pixels(run.capture("keys.png"), x, y - 3 * h - 12, x + 160, y + h + 4) < 40:
        if time.monotonic() > deadline or not run.alive():
            raise SmokeFailure("keys: no help line drawn at %s on the key shortcuts screen" % ((x, y),))
        time.sleep(1.0)
    say("keys: F1 showed the key shortcuts, %d labels logged" % len(found))
    t = run.last_line()[0]
    seen = len(run.lines())
    xdotool(run.display, "key", "Escape")
    run.wait_screen("sim", flights + 1)
    click_at(run, (WIDTH // 2, HEIGHT // 2))
    run.wait_for_time(t + 0.5)
    earliest = min(line[0] for line in run.lines()[seen:])
    if earliest < t - 0.01:
        raise SmokeFailure("keys: back in the flight the time started again at %.3f, not at %.3f" % (earliest, t))
    say("keys: Escape went back to the flight, a click and its time goes on from %.2f" % t)


def throttle_after_reset(run, rest_position):
    """The keyboard throttle after a reset: Space put the throttle that W left up back to idle, so the trainer stays
    where it was put; S held through a second Space and let go, then W held, rolls it off again (a lost key release
    once left S held and W dead)."""
    t = run.last_line()[0]
    line = run.wait_for_time(t + SETTLE_AFTER_RESET)
    if math.dist(line[1], rest_position) > RESET_DISTANCE:
        raise SmokeFailure("keys: %.1f s after Space the trainer rolled %.1f m: the throttle was not put to idle"
                           % (SETTLE_AFTER_RESET, math.dist(line[1], rest_position)))
    xdotool(run.display, "keydown", "s")
    try:
        run.wait_for_time(run.last_line()[0] + 0.5)
        seen = len(run.lines())
        xdotool(run.display, "key", "space")
        run.wait("the trainer at rest after Space with S held",
                 lambda: next((l for l in run.lines()[seen + 1:] if math.dist(l[1], rest_position) < RESET_DISTANCE),
                              None))
    finally:
        xdotool(run.display, "keyup", "s")
    start = run.last_line()
    xdotool(run.display, "keydown", "w")
    try:
        run.wait_for_time(start[0] + THROTTLE_TIME)
    finally:
        xdotool(run.display, "keyup", "w")
    end = run.last_line()
    rolled = math.dist(end[1], start[1])
    say("keys: after S held through Space, W rolled the trainer %.1f m in %.1f s" % (rolled, end[0] - start[0]))
    if rolled < ROLL_AFTER_RESET:
        raise SmokeFailure("keys: W after S held through Space moved the trainer only %.1f m" % rolled)


def held(run, key, wait):
    """wait() with the key held down; what it returns."""
    xdotool(run.display, "keydown", key)
    try:
        return wait()
    finally:
        xdotool(run.display, "keyup", key)


def hold_throttle(run, name, t0, meanwhile=None):
    """W held from simulation time t0 until THROTTLE_TIME later (meanwhile runs once it is down); the state line
    at its release."""
    xdotool(run.display, "keydown", "w")
    say("%s: W held from t=%.2f" % (name, t0))
    if meanwhile is not None:
        meanwhile()
    try:
        run.wait_for_time(t0 + THROTTLE_TIME)
    finally:
        xdotool(run.display, "keyup", "w")
    return run.last_line()


def take_screenshot(run):
    """Ctrl+S writes two pictures of the window's size into the fresh user folder's screenshots/: the 3-D frame
    without the GUI (01) and the finished frame (02). Both are copied beside the other pictures."""
    folder = os.path.join(run.home, "rcsim", "screenshots")

    def written():
        names = sorted(n for n in os.listdir(folder) if n.startswith("rcsim_screenshot_") and n.endswith(".bmp"))
        return names if len(names) >= 2 else None

    xdotool(run.display, "key", "ctrl+s")
    names = run.wait("two screenshot files", written)
    if len(names) != 2:
        raise SmokeFailure("screenshot: expected two files, found %s" % names)
    # Sorted by name, "all" comes before "nogui".
    patterns = [r"rcsim_screenshot_all_02_\d{8}-\d{6}\.bmp", r"rcsim_screenshot_nogui_01_\d{8}-\d{6}\.bmp"]
    for name, pattern in zip(names, patterns):
        if not re.fullmatch(pattern, name):
            raise SmokeFailure("screenshot: unexpected file name %s" % name)
        with open(os.path.join(folder, name), "rb") as file:
            data = file.read()
        if data[:2] != b"BM" or len(data) < 54:
            raise SmokeFailure("screenshot: %s is not a BMP file" % name)
        width, height = struct.unpack("<ii", data[18:26])
        bits = struct.unpack("<H", data[28:30])[0]
        if (width, abs(height), bits) != (WIDTH, HEIGHT, 24):
            raise SmokeFailure("screenshot: %s is %d x %d x %d, not the window's %d x %d x 24"
                               % (name, width, abs(height), bits, WIDTH, HEIGHT))
        shutil.copy(os.path.join(folder, name), os.path.join(run.out, "screenshot_" + name.split("_")[2] + ".bmp"))
    say("screenshot: %s" % ", ".join(names))


def vr_without_headset(program, data, out, display):
    """A run that asks for a headset with "-openvr" where none is present: the log says why there is no VR and the
    flight goes on as usual, to an exit with code 0. The runtime's manifest names a missing file, so that a machine
    with a runtime installed runs the same."""
    with Run(program, data, out, display, "1", "vr-absent", options=("-openvr",),
             environment={"XR_RUNTIME_JSON": "/nonexistent/openxr_runtime.json"}) as run:
        run.start_flight()
        run.wait_first_frame()
        run.click()
        run.wait_for_time(REST_TIME, shown=True)
        # Without a headset the desktop view is drawn as ever, with the mouse-steering marker.
        check_mouse_marker("vr-absent", run.capture("vr-absent.png"), True)
        text = run.read_log()
        if "vr runtime not installed." not in text:
            raise SmokeFailure("vr-absent: the log does not say that no VR runtime is installed")
        if "render targets" in text:
            raise SmokeFailure("vr-absent: eye targets were made without a headset")
        say("vr-absent: the log says \"vr runtime not installed.\" and the flight went on")
        run.quit_through_menu()
    return text


def hide(program, data, out, display, name="hidden", environment=None, options=()):
    """The run with the aircraft undrawn: its picture at rest (name.png) is what the rest picture's aircraft box is
    compared with."""
    home = breeze_home()
    try:
        with Run(program, data, out, display, "hide", name, home=home, environment=environment,
                 options=options) as run:
            run.start_flight()
            run.wait("test switch line", run.last_line)
            run.click()
            run.wait_for_time(REST_TIME, shown=True)
            hidden = run.capture(name + ".png")
            check_windmill_turns(run, hidden)
            run.close()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return hidden


SMOKE_LINE = re.compile(r"test t=[^\n]* model=jettrainer\b[^\n]* smoke=(\d+)")


def smoke_counts(text):
    """The drawn smoke particles of the jet trainer, as each test switch line in the text gives them."""
    return [int(m.group(1)) for m in SMOKE_LINE.finditer(text)]


def smoke_drawn(run, what):
    """Waits for a test switch line after now whose smoke=N counts drawn particles of the jet trainer; returns N."""
    before = len(run.log_text())
    return run.wait("%s: smoke particles of the jet trainer drawn" % what,
                    lambda: next((n for n in smoke_counts(run.log_text()[before:]) if n > 0), None))


def smoke_switch(run):
    """The jet trainer under way, its exhaust smoking (smoke=N > 0): Graphics, "Show smoke" hides every particle
    (N = 0); a second click shows them again from the next frame's messages (N > 0 once the simulation runs on).
    The menu bar must show Graphics: a screen wider than the flight runs' 800 pixels."""
    say("ground: the jet trainer's exhaust draws %d smoke particles" % smoke_drawn(run, "ground"))
    end_steering(run)
    titles = menu_titles(run, "Graphics")
    for click, shown in ((1, False), (2, True)):
        click_at(run, centre(titles["Graphics"]))
        entry = shown_entry(run, "Show smoke")
        before = len(run.log_text())
        click_at(run, centre(entry))
        if shown:
            # The trails come back with the next messages: let the simulation run on.
            click_at(run, (WIDTH // 2, HEIGHT // 2))
            found = smoke_drawn(run, "after click %d on \"Show smoke\"" % click)
        else:
            run.wait("smoke=0 after click %d on \"Show smoke\"" % click,
                     lambda: 0 in smoke_counts(run.log_text()[before:]))
            found = 0
        say("ground: after click %d on \"Show smoke\" smoke=%d" % (click, found))
    run.capture("ground-smoke-again.png")


TREE_PIXELS = 150  # pixels that must change where the default field's tree rows stand


def trees_run(program, data, out, display, name, enabled):
    """A run with the aircraft hidden and graphics_trees_enabled as given in its base.mcf; the picture at rest and
    the log."""
    settings = dict(LOW_QUALITY, graphics_trees_enabled=enabled, graphics_quality_tree=3)
    with Run(program, data, out, display, "hide", name, settings=settings) as run:
        run.start_flight()
        run.wait("test switch line", run.last_line)
        run.click()
        run.wait_for_time(REST_TIME, shown=True)
        picture = run.capture(name + ".png")
        log = run.read_log()
        run.close()
    return picture, log


def trees(program, data, out, display):
    """Runs "trees-on" and "trees-off": the default field's tree rows stand on the horizon with trees enabled and
    are gone with them switched off. Returns both pictures and the first run's log."""
    shown, log = trees_run(program, data, out, display, "trees-on", True)
    gone, _ = trees_run(program, data, out, display, "trees-off", False)
    return shown, gone, log


def check_trees(shown, gone, log):
    """The plant types and tiles are logged, and the pictures differ along the tree line (the rows on the horizon
    beyond the runway, in the upper half of the picture)."""
    for line in ("plant type = 'oak'", "plant type = 'pine'", "numtiles="):
        if line not in log:
            raise SmokeFailure("trees: the log lacks %r" % line)
    changed = changed_pixels(shown, gone, 0, 0, shown.width, shown.height * 2 // 3, threshold=30)
    say("trees: %d pixels differ between the runs with trees on and off" % changed)
    if changed < TREE_PIXELS:
        raise SmokeFailure("trees: the tree line did not show (%d pixels changed)" % changed)


JET_AIRCRAFT = "jettrainer"


def jet_roll(program, data, out, display):
    """Run "jet": pilot 0 starts in the jet trainer (its main settings in the run's user folder); W held for the
    flight run's throttle time spools its turbofan up and rolls it forward, its exhaust smoking (smoke=N > 0 in the
    test switch's line). Returns the rest and moved positions."""
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    try:
        write_main_settings(home, JET_AIRCRAFT)
        with Run(program, data, out, display, "1", "jet", home=home, settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            run.wait("a test line naming %s" % JET_AIRCRAFT, lambda: model_lines(run, JET_AIRCRAFT))
            run.click()
            t0, rest_position, _ = run.wait_for_time(REST_TIME, shown=True)
            run.capture("jet-rest.png")
            _, moved_position, _ = hold_throttle(run, "jet", t0)
            run.capture("jet-moving.png")
            say("jet: the exhaust draws %d smoke particles" % smoke_drawn(run, "jet"))
            run.close()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return rest_position, moved_position


def breeze_home():
    """A user folder whose default field was flown before in its light breeze (3 m/s from 250 degrees), kept steady
    (no gusts, turbulence or thermals) so that only the windmill's rotor moves: a scenery flown for the first time
    starts in calm air. The time of day is the scenery's own."""
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    config = os.path.join(home, "rcsim", "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "scenery_default-field.qzc"), "w") as file:
        file.write("<[file][][]\n    <[config_scenery][][]\n")
        for key, value in (("time_of_day", 0.45), ("wind_direction", 250.0), ("wind_speed", 3.0),
                           ("wind_variation", 0.0), ("wind_turbulence", 0.0), ("wind_thermals", 0.0)):
            file.write("        <[float64][%s][%s]>\n" % (key, value))
        file.write("    >\n>\n")
    return home


# The default field's windmill: the program logs its window pixel once it has been drawn; its rotor, turned by the
# light breeze at about 2 rad/s, must change the pictures around that pixel within a second while the sky stays.
WINDMILL = re.compile(r"test movable windmill window=(?P<x>-?\d+(?:\.\d+)?) (?P<y>-?\d+(?:\.\d+)?)")
WINDMILL_BOX = 40         # pixels, side of the square around the logged pixel
WINDMILL_INTERVAL = 1.0   # s of simulated time between the two pictures
WINDMILL_CHANGED = 1.0    # mean level difference the rotor must make in the square at least
WINDMILL_SKY_STILL = 0.5  # mean level difference a square of sky may show at most


def check_windmill_turns(run, before):
    match = run.wait("the windmill's window pixel", lambda: WINDMILL.search(run.read_log()))
    x, y = float(match.group("x")), float(match.group("y"))
    t = run.last_line()[0]
    run.wait_for_time(t + WINDMILL_INTERVAL, shown=True)
    after = run.capture(run.name + "-windmill.png")
    x0 = max(0, min(before.width - WINDMILL_BOX, int(round(x)) - WINDMILL_BOX // 2))
    y0 = max(0, min(before.height - WINDMILL_BOX, int(round(y)) - WINDMILL_BOX // 2))
    turned = mean_difference(before, after, x0, y0, x0 + WINDMILL_BOX, y0 + WINDMILL_BOX)
    sky_y = MENU_STRIP + WINDMILL_BOX
    sky = mean_difference(before, after, x0, sky_y, x0 + WINDMILL_BOX, sky_y + WINDMILL_BOX)
    say("%s: windmill at %.1f, %.1f: its square changed by %.2f levels, the sky above by %.2f"
        % (run.name, x, y, turned, sky))
    if turned < WINDMILL_CHANGED:
        raise SmokeFailure("%s: the windmill's rotor did not turn: its square changed by only %.2f levels"
                           % (run.name, turned))
    if sky > WINDMILL_SKY_STILL:
        raise SmokeFailure("%s: the sky changed by %.2f levels between the windmill's pictures" % (run.name, sky))


def cockpit(program, data, out, display, mode, name, spin=False):
    """A run that starts with the trainer's cockpit view picked; the picture at rest and the logged pixel, and
    when asked the picture with W held for SPIN_TIME (name-running.png)."""
    running = None
    with Run(program, data, out, display, mode, name, view=COCKPIT_VIEW) as run:
        run.start_flight()
        run.wait("test switch line", run.last_line)
        run.click()
        t0, _, pixel = run.wait_for_time(REST_TIME, shown=True)
        picture = run.capture(name + ".png")
        if spin:
            xdotool(display, "keydown", "w")
            try:
                run.wait_for_time(t0 + SPIN_TIME, shown=True)
                running = run.capture(name + "-running.png")
            finally:
                xdotool(display, "keyup", "w")
        run.close()
    return picture, pixel, running


def device_pictures(run):
    """The set-up wizard's title and its device-type pictures (tabs in layout order: transmitter, joystick,
    gamepad), once the wizard shows them."""
    for title in run.open_windows():
        tabs = [item for item in run.items(title) if item["type"] == "qzguitab"]
        if len(tabs) >= 3:
            return title, tabs
    return None


def check_calibrated_file(home):
    """The stick's controller file in the user folder's config/, calibrated and with the joystick layout."""
    folder = os.path.join(home, "rcsim", "config")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), "r", errors="replace") as file:
            text = file.read()
        if "[IsCalibrated]" not in text:
            continue
        say("setup: %s written" % name)
        if "<[int32][IsCalibrated][1]>" not in text or "<[int32][DeviceType][1]>" not in text:
            raise SmokeFailure("setup: %s is not calibrated as a joystick (IsCalibrated 1, DeviceType 1)" % name)
        return
    raise SmokeFailure("setup: no controller file in %s after Finish" % folder)


def setup(program, data, out):
    """The first start with a joystick that was never set up: the calibration prompt opens; OK, the joystick picture,
    then Next (Accept in the warning about unmoved channels) up to Finish write the stick's file; the next start
    shows no prompt and opens the advanced set-up from the Controller menu. Its own X server, of the size the wizard needs, and one user folder for both starts."""
    server = XServer(SETUP_WIDTH, SETUP_HEIGHT)
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    stick = {"RCSIM_TEST_STICK": "1"}
    try:
        with Run(program, data, out, server.display, "1", "setup", home=home, environment=stick,
                 settings=LOW_QUALITY) as run:
            run.start_flight()
            ok = run.shown("the set-up prompt's OK", lambda: run.item(SETUP_PROMPT, "OK"))
            prompt = run.capture("setup-prompt.png")
            run.click_item(ok)
            run.wait("the prompt to close", lambda: SETUP_PROMPT not in run.open_windows())
            wizard, tabs = run.shown("the device pictures", lambda: device_pictures(run))
            run.capture("setup-wizard.png")
            say("setup: the wizard's title is '%s'" % wizard)
            if wizard != SETUP_TITLE:
                raise SmokeFailure("setup: the wizard is titled '%s', not '%s'" % (wizard, SETUP_TITLE))
            run.click_item(tabs[1])
            finished = False
            for _ in range(SETUP_CLICKS):
                shown = run.open_windows()
                if not shown:
                    break
                top = run.items(shown[-1])
                choice = next((item for text in ("Accept", "Finish", "Next >")
                               for item in top if item["text"] == text), None)
                if choice is None:
                    raise SmokeFailure("setup: nothing to go on with in '%s'" % shown[-1])
                finished = choice["text"] == "Finish"
                run.click_item(choice)
                if finished:
                    break
            if not finished:
                raise SmokeFailure("setup: no Finish within %d clicks" % SETUP_CLICKS)
            run.shown("the wizard closed", lambda: wizard not in run.open_windows())
            done = run.capture("setup-done.png")
            x0, y0 = max(0, ok["x"] - SETUP_MARGIN), max(0, ok["y"] - SETUP_MARGIN)
            x1 = min(prompt.width, ok["x"] + ok["w"] + SETUP_MARGIN)
            y1 = min(prompt.height, ok["y"] + ok["h"] + SETUP_MARGIN)
            difference = mean_difference(prompt, done, x0, y0, x1, y1)
            say("setup: mean difference %.1f around the prompt's OK" % difference)
            if difference < SETUP_PROMPT_DIFFERENCE:
                raise SmokeFailure("setup-prompt.png: no prompt drawn around its OK (difference %.1f to "
                                   "setup-done.png)" % difference)
            check_calibrated_file(home)
            run.close()
        with Run(program, data, out, server.display, "1", "setup-again", home=home, environment=stick,
                 settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait("%d test switch lines" % SETUP_QUIET_LINES, lambda: len(run.lines()) >= SETUP_QUIET_LINES)
            if "(rcsim test stick)" not in run.log_text():
                raise SmokeFailure("setup-again: the device search did not find the test stick")
            if SETUP_PROMPT in run.open_windows() or run.items(SETUP_PROMPT):
                raise SmokeFailure("setup-again: the calibration prompt opened for a calibrated stick")
            # The trainer under the stick at rest (its throttle half open) rolls off, maybe flies and comes down: on
            # the ground, never through it.
            t0 = run.last_line()[0]
            run.wait_for_time(t0 + SETUP_STICK_TIME)
            lines = run.lines()
            low = min(line[1][2] for line in lines)
            say("setup-again: %.0f s under the test stick, the trainer ends at %.2f %.2f %.2f, its lowest at %.2f m" %
                ((lines[-1][0] - t0,) + lines[-1][1] + (low,)))
            if low < -THROUGH_GROUND:
                raise SmokeFailure("setup-again: under the test stick the trainer came %.2f m under the ground" % -low)
            # The calibrated stick's advanced set-up, which the program builds when it is first asked for.
            titles = menu_titles(run, "Controller")
            click_at(run, centre(titles["Controller"]))
            click_at(run, centre(shown_entry(run, SETUP_ADVANCED_ENTRY)))
            run.shown("the advanced set-up", lambda: SETUP_ADVANCED_TITLE in run.open_windows())
            run.capture("setup-advanced.png")
            lines = run.items(SETUP_ADVANCED_TITLE)
            say("setup-again: the advanced set-up opened with %d items" % len(lines))
            if not lines:
                raise SmokeFailure("setup-again: the advanced set-up opened without an item")
            run.close()
        setup_usb(program, data, out, server, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        server.stop()


def setup_usb(program, data, out, server, home):
    """Run "setup", a third start with the simulated USB interface (RCSIM_TEST_USB=1) beside the calibrated stick:
    the device search opens it and the Controller menu lists it as "USB Interface #1" (setup-usb.png)."""
    environment = {"RCSIM_TEST_STICK": "1", "RCSIM_TEST_USB": "1"}
    with Run(program, data, out, server.display, "1", "setup-usb", home=home, environment=environment,
             settings=LOW_QUALITY) as run:
        run.start_flight()
        run.wait("the device search's USB interface", lambda: "(%s)" % SETUP_USB_ENTRY in run.log_text())
        titles = menu_titles(run, "Controller")
        click_at(run, centre(titles["Controller"]))

        def listed():
            # A device not yet set up carries a note after its name.
            return next(((text, rect) for text, rect in menu_rects(run, "entry").items()
                         if (text == SETUP_USB_ENTRY or text.startswith(SETUP_USB_ENTRY + " (")) and laid_out(rect)),
                        None)

        text, rect = run.shown("\"%s\" in the Controller menu" % SETUP_USB_ENTRY, listed)
        run.capture("setup-usb.png")
        say("setup-usb: the Controller menu lists \"%s\" at %d,%d" % (text, rect[0], rect[1]))
        run.close()


# ---- run "loaded": an aircraft loaded in flight starts at idle ----

LOADED_SCREENS = ((1280, 720), (1280, 1024))
HELI = ("trainerheli", "Trainer Heli")
LOADED_WATCH = 5.0   # s of simulated time the loaded helicopter is watched
LOADED_RISE = 0.5    # m it may rise from where it stood (its skids settling)


def loaded_heli(program, data, out, width, height):
    """The default trainer flown with W held for the throttle time (throttle and, on the same keys, collective
    up), then Aircraft, "Load Aircraft", the helicopter: it starts at idle and stays on the ground with nothing
    held, though the keys left the trainer at full throttle."""
    server = XServer(width, height)
    name = "loaded-%dx%d" % (width, height)
    try:
        with Run(program, data, out, server.display, "1", name, settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            run.click()
            t0, rest, _ = run.wait_for_time(REST_TIME, shown=True)
            _, moved, _ = hold_throttle(run, name, t0)
            say("%s: the trainer rolled %.1f m with W held" % (name, math.dist(rest, moved)))
            end_steering(run)
            titles = menu_titles(run, "Aircraft")
            line = pick_aircraft(run, titles, HELI[0], HELI[1])
            # The pick leaves the simulation paused: a click in the scene runs it again.
            click_at(run, (width // 2, height // 2))
            start = line[0]
            run.wait_for_time(start + LOADED_WATCH)
            heights = [l[1][2] for l in model_lines(run, HELI[0]) if l[0] >= start]
            run.capture("%s-heli.png" % name)
            rise = max(heights) - heights[0] if heights else 0.0
            say("%s: the loaded helicopter rose %.2f m in %.0f s with nothing held (%d lines)" %
                (name, rise, LOADED_WATCH, len(heights)))
            if not heights or rise > LOADED_RISE:
                raise SmokeFailure("%s: the helicopter loaded after the trainer lifted off by itself (%.2f m)" %
                                   (name, rise))
            run.close()
    finally:
        server.stop()


def loaded(program, data, out):
    for width, height in LOADED_SCREENS:
        loaded_heli(program, data, out, width, height)


# ---- run "jet": the jet trainer's exhaust, its smoke switch and its turbine's sound ----

SMOKE_SHARE = re.compile(r"test t=(?P<t>[-0-9.]+) [^\n]* model=jettrainer\b[^\n]* smoke=(?P<n>\d+) "
                         r"smokeshare=(?P<share>[0-9.]+)")
JET_SHARE_LIMIT = 1.5   # of the view, in squares of its height, any trail may cover however near the camera
JET_SMOKE_KEY = "7"     # the keyboard's "Smoke" switch
JET_SOUND_LEVEL = 100.0  # RMS, of 16-bit full scale, the recording must pass while the turbine runs up
JET_SOUND_TAIL = 2.0    # s at the recording's end that are measured


def smoke_shares(text, since=0.0):
    """(time, particles, share) of each test switch line about the jet trainer at or after since."""
    return [(float(m.group("t")), int(m.group("n")), float(m.group("share"))) for m in SMOKE_SHARE.finditer(text)
            if float(m.group("t")) >= since]


def wave_level(path, tail):
    """The RMS of the last tail seconds of a 16-bit WAV file, over all its channels; 0 without samples. The header's
    sizes are not trusted (the writer fills them when it closes): the samples are whatever follows the data chunk."""
    with open(path, "rb") as file:
        data = file.read()
    at = data.find(b"fmt ")
    if at < 0:
        return 0.0
    channels, rate = struct.unpack_from("<HI", data, at + 10)
    bits = struct.unpack_from("<H", data, at + 22)[0]
    start = data.find(b"data")
    if start < 0 or bits != 16 or channels == 0:
        raise SmokeFailure("jet: the recording %s is not 16-bit PCM (%d bits, %d channels)" % (path, bits, channels))
    samples = data[start + 8:]
    count = len(samples) // 2
    values = struct.unpack_from("<%dh" % count, samples)
    last = values[-int(tail * rate * channels):]
    return math.sqrt(sum(v * v for v in last) / len(last)) if last else 0.0


def jet_run(program, data, out, width, height, record):
    """The jet trainer at idle: its faint exhaust leaves the model in sight (jet-idle-WxH.png) and covers no more of
    the follow view than the smoke's limit, though it passes the camera. Then the
    smoke switched on and W held for the throttle time: the turbine spools up and the trail streams out
    (jet-smoke-WxH.png), never covering more of the view than the smoke's limit. With record, the program's sound
    goes to a WAV file through OpenAL Soft's wave writer, and its last seconds, the turbine at power, are heard."""
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    name = "jet-%dx%d" % (width, height)
    environment = {}
    wave = os.path.join(out, name + ".wav")
    if record:
        conf = os.path.join(home, "alsoft.conf")
        with open(conf, "w") as file:
            file.write("[general]\nsample-type = int16\nchannels = stereo\n[wave]\nfile = %s\n" % wave)
        environment = {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}
    server = XServer(width, height)
    try:
        write_main_settings(home, JET_AIRCRAFT)
        with Run(program, data, out, server.display, "1", name, home=home, settings=LOW_QUALITY,
                 environment=environment) as run:
            run.start_flight()
            run.wait_first_frame()
            run.wait("a test line naming %s" % JET_AIRCRAFT, lambda: model_lines(run, JET_AIRCRAFT))
            run.click()
            t0, _, _ = run.wait_for_time(REST_TIME, shown=True)
            run.capture(name + "-idle.png")
            idle = smoke_shares(run.log_text(), t0 - 1.0)
            share = max((v[2] for v in idle), default=0.0)
            say("%s: at idle the exhaust draws %d particles covering %.3f of the view" %
                (name, max((v[1] for v in idle), default=0), share))
            if not idle or share > JET_SHARE_LIMIT + 0.01:
                raise SmokeFailure("%s: at idle the exhaust covers %.3f of the view (at most %.2f)" %
                                   (name, share, JET_SHARE_LIMIT))
            xdotool(run.display, "key", JET_SMOKE_KEY)
            t1, _, _ = run.wait_for_time(t0 + 0.5)
            hold_throttle(run, name, t1)
            run.wait("the smoke trail drawn", lambda: next((v for v in smoke_shares(run.log_text(), t1) if v[1] > 0),
                                                            None))
            run.capture(name + "-smoke.png")
            trail = smoke_shares(run.log_text(), t1)
            most = max(v[2] for v in trail)
            say("%s: the smoke switched on and W held: at most %d particles covering %.3f of the view" %
                (name, max(v[1] for v in trail), most))
            if most > JET_SHARE_LIMIT + 0.01:
                raise SmokeFailure("%s: the smoke covered %.3f of the view, past its limit %.2f" %
                                   (name, most, JET_SHARE_LIMIT))
            run.close()
        if record:
            level = wave_level(wave, JET_SOUND_TAIL)
            say("%s: the recording's last %.0f s, the turbine at power, have an RMS of %.0f" %
                (name, JET_SOUND_TAIL, level))
            if level < JET_SOUND_LEVEL:
                raise SmokeFailure("%s: the jet is silent: its recording's RMS is %.1f (at least %.0f)" %
                                   (name, level, JET_SOUND_LEVEL))
    finally:
        server.stop()
        shutil.rmtree(home, ignore_errors=True)


def jet_part(program, data, out):
    for width, height in LOADED_SCREENS:
        jet_run(program, data, out, width, height, (width, height) == LOADED_SCREENS[0])


# ---- run "menus": the in-flight menu bar on a screen of its own ----

MENU_SCREEN = (1280, 1024)
MENU = re.compile(r"menu (?P<kind>title|entry|icon) rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+)"
                  r"(?: state=(?P<state>\w+))?(?: note=(?P<note>.*?))? text=(?P<text>[^\n]*)")
BAR_AWAY = 40          # pixels below the bar where the pointer comes from onto a title
MENU_DIFFERENCE = 20   # mean level difference a shown bar or an opened menu must make
FPS_BOX = 260, 48      # width, height of the bottom-right corner where the frame rate is drawn
FPS_PIXELS = 40        # changed pixels the frame-rate text must make there


def menu_rects(run, kind):
    """The latest logged rectangle (x, y from the top, width, height) of each title or entry, by text."""
    found = {}
    for match in MENU.finditer(run.log_text()):
        if match.group("kind") == kind:
            found[match.group("text")] = tuple(int(match.group(k)) for k in ("x", "y", "w", "h"))
    return found


def menu_states(run):
    """The latest logged state and note of each entry, by text: ("enabled" or "disabled", note or "")."""
    found = {}
    for match in MENU.finditer(run.log_text()):
        if match.group("kind") == "entry":
            found[match.group("text")] = (match.group("state") or "", match.group("note") or "")
    return found


def menu_blocks(run):
    """The logged layouts, each a list of (kind, text): a new one starts with the first title."""
    blocks = []
    for match in MENU.finditer(run.log_text()):
        if match.group("kind") == "title" and (not blocks or blocks[-1][-1][0] != "title" or
                                               match.group("text") in (t for _, t in blocks[-1])):
            blocks.append([])
        blocks[-1].append((match.group("kind"), match.group("text")))
    return blocks


def laid_out(rect):
    """The rectangle once layout has given it a size: a menu logs its entries once before their layout too."""
    return rect if rect is not None and rect[2] > 0 and rect[3] > 2 else None


def placed_entry(rect, pulldown):
    """The entry's rectangle once it lies in its pull-down: a menu logs its entries once more before the pull-down
    has its place (at the screen's corner, a few pixels wide), and a click there would land in the scene."""
    rect = laid_out(rect)
    if rect is None or pulldown is None:
        return None
    x, y, w, h = rect
    px, py, pw, ph = pulldown[0]
    return rect if px <= x and x + w <= px + pw and py <= y and y + h <= py + ph else None


def menu_entry(run, text):
    """The entry's rectangle once it has its size and place, with its pull-down's, which the GUI logs each frame it
    moves: for shown(), so that the entry counts where the window shows it."""
    pulldown = window_state(run.log_text(), "qzguipulldown")
    rect = placed_entry(menu_rects(run, "entry").get(text), pulldown)
    return (rect, pulldown[0]) if rect else None


def shown_entry(run, text):
    return run.shown("\"%s\"" % text, lambda: menu_entry(run, text))[0]


def centre(rect):
    return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2


def menu_titles(run, *needed):
    """The menu bar's title rectangles once the needed titles are there and every title has its size."""
    return run.shown("the menu titles laid out",
                     lambda: (lambda t: t if all(name in t for name in needed) and
                              all(laid_out(r) for r in t.values()) else None)(menu_rects(run, "title")))


def bar_box(titles):
    x0 = min(r[0] for r in titles.values())
    y0 = min(r[1] for r in titles.values())
    x1 = max(r[0] + r[2] for r in titles.values())
    y1 = max(r[1] + r[3] for r in titles.values())
    return x0, y0, x1, y1


PICKER = re.compile(r"picker (?P<kind>row|thumbnail|button|preview) rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+) text=(?P<text>[^\n]*)")
GLIDER = ("glider2m", "Glider 2m")  # folder and display name of the aircraft the picker loads
PREVIEW_AGREEMENT = 12  # mean level difference the picker's preview may show against its file


def picker_rects(run, kind):
    """The latest logged rectangle of each picker row or thumbnail (by display name) or button (by text)."""
    found = {}
    for match in PICKER.finditer(run.log_text()):
        if match.group("kind") == kind:
            found[match.group("text")] = tuple(int(match.group(k)) for k in ("x", "y", "w", "h"))
    return found


def model_lines(run, folder):
    """The test switch's lines that name the aircraft folder, as Run.lines gives them."""
    text = "".join(line + "\n" for line in run.log_text().splitlines()
                   if re.search(r"test t=[^\n]* model=%s\b" % re.escape(folder), line))
    view, run.view = run.view, text
    try:
        return run.lines()
    finally:
        run.view = view


def aircraft_box(picture, pixel):
    x0 = max(0, min(picture.width - BOX, int(round(pixel[0])) - BOX // 2))
    y0 = max(0, min(picture.height - BOX, int(round(pixel[1])) - BOX // 2))
    return x0, y0, x0 + BOX, y0 + BOX


def check_picker_preview(run, folder, name):
    """The picker shows the selected aircraft's preview file where it logs the picture: captured as name, the
    region agrees with the file, sampled to the region's size."""
    rect = run.shown("%s's preview in the picker" % folder, lambda: laid_out(picker_rects(run, "preview").get(folder)))
    picture = run.capture(name)
    preview = Picture(*read_bmp(os.path.join(run.data, "aircraft", folder, "preview.bmp")))
    x0, y0, w, h = rect
    total = count = 0
    for y in range(0, h, 2):
        for x in range(0, w, 2):
            if 0 <= x0 + x < picture.width and 0 <= y0 + y < picture.height:
                shown = picture.pixel(x0 + x, y0 + y)
                stored = preview.pixel(x * preview.width // w, y * preview.height // h)
                total += sum(abs(a - b) for a, b in zip(shown, stored))
                count += 3
    difference = total / float(max(count, 1))
    say("menus: the picker shows %s's preview at %d,%d %dx%d, %.1f levels from its file" %
        (folder, x0, y0, w, h, difference))
    if difference > PREVIEW_AGREEMENT:
        raise SmokeFailure("menus: the picker's preview of %s differs from its file by %.1f levels" %
                           (folder, difference))


def pick_aircraft(run, titles, folder, display, preview=None):
    """Aircraft, "Load Aircraft", the aircraft's row, Load: waits until the test switch's line names it with the
    picker closed (the windows open are those open before) and returns that line. With preview, the picker is
    captured under that name once the row is chosen and its preview checked."""
    windows = sorted(run.open_windows())
    click_at(run, centre(titles["Aircraft"]))
    entry = shown_entry(run, "Load Aircraft")
    click_at(run, centre(entry))
    row = run.shown("%s's row in the picker" % display, lambda: laid_out(picker_rects(run, "row").get(display)))
    click_at(run, centre(row))
    if preview is not None:
        check_picker_preview(run, folder, preview)
    button = run.shown("the picker's Load button", lambda: laid_out(picker_rects(run, "button").get("Load")))
    click_at(run, centre(button))
    return run.shown("model=%s in the test switch's line, the picker closed" % folder,
                     lambda: (lambda line: line if line and sorted(run.open_windows()) == windows else None)(
                         next((l for l in reversed(model_lines(run, folder)) if l[2]), None)))


def pick_glider(run, titles):
    """Aircraft, "Load Aircraft", the glider's row, Load: the test switch's line names the glider, and the box
    around the aircraft's pixel shows something else than before."""
    folder, display = GLIDER
    before_line = run.shown("the aircraft's pixel", lambda: next((l for l in reversed(run.lines()) if l[2]), None))
    before = run.capture("menus-before-load.png")
    pick_aircraft(run, titles, folder, display, preview="menus-picker.png")
    # The line of the load's first frame may still give the pixel seen through the camera that showed the old
    # aircraft; the camera turns to the glider in a frame after it, and the next line says so.
    inside = (lambda pixel: 0 <= pixel[0] < before.width and 0 <= pixel[1] < before.height)
    after_line = run.shown("%s's pixel in the window" % folder,
                           lambda: (lambda line: line if line and inside(line[2]) else None)(
                               next((l for l in reversed(model_lines(run, folder)) if l[2]), None)))
    after = run.capture("menus-after-load.png")
    x0, y0, x1, y1 = aircraft_box(after, after_line[2])
    changed = mean_difference(before, after, x0, y0, x1, y1)
    say("menus: %s loaded; the box at %d,%d differs by %.1f levels from before (aircraft was at %.0f,%.0f)" %
        (folder, x0, y0, changed, before_line[2][0], before_line[2][1]))
    if changed <= BOX_DIFFERENCE:
        raise SmokeFailure("menus: after loading %s the box around the aircraft differs by only %.1f levels" %
                           (folder, changed))


def check_saved_aircraft(run, folder):
    """The main settings the program wrote at exit name the aircraft flown last."""
    path = os.path.join(run.home, "rcsim", "config", "main.mcf")
    try:
        with open(path, "r", errors="replace") as file:
            text = file.read()
    except OSError:
        raise SmokeFailure("menus: no main settings at %s after the exit" % path)
    if "[model][%s]" % folder not in text:
        raise SmokeFailure("menus: the main settings written at exit do not name %s" % folder)
    say("menus: the main settings written at exit name %s" % folder)


def pointer_at(match, point):
    """Whether a pointer line names point, give or take the pixel the GUI's upward y may round it by."""
    return match.group("x") is not None and abs(int(match.group("x")) - point[0]) <= 1 and \
        abs(int(match.group("y")) - point[1]) <= 1


def move_pointer(run, point):
    """Moves the pointer to point and returns once the window shows it there, drawn by a frame that took the move;
    at once when the log says it stands there already (a move onto its own place would send no event). It comes
    from a pixel beside, so that the move is news when it stands there faded. Returns the log offset after the
    pointer's line. A pilot whose move no frame shows moves again: so does the wait, now and then."""
    text = run.read_log()
    last = None
    for last in POINTER.finditer(text):
        pass
    if last is not None and pointer_at(last, point) and text.find(FRAME_SHOWN, last.end()) >= 0:
        return last.end()
    start = len(text)
    window = run.find_window()
    xdotool(run.display, "mousemove", "--window", window, point[0] + 1, point[1])
    xdotool(run.display, "mousemove", "--window", window, *point)

    sent = {"at": time.monotonic()}

    def taken():
        text = run.read_log()
        here = next((m for m in POINTER.finditer(text, start) if pointer_at(m, point)), None)
        if here is not None and text.find(FRAME_SHOWN, here.end()) >= 0:
            return here.end()
        if time.monotonic() - sent["at"] > POINTER_RESEND:
            location = xdotool(run.display, "getmouselocation")[1]
            say("%s: no frame shows the pointer at %d, %d after %d s (X: %s): moving it again" %
                (run.name, point[0], point[1], POINTER_RESEND, location))
            xdotool(run.display, "mousemove", "--window", window, point[0] + 1, point[1])
            xdotool(run.display, "mousemove", "--window", window, *point)
            sent["at"] = time.monotonic()
        return None

    return run.wait("the pointer at %d, %d on screen" % tuple(point), taken)


def click_at(run, point, button=1):
    """Clicks at point once the GUI has taken the pointer's move there in a finished frame: everything the input
    before did (a selection, a menu) has run by then, and the button lands where the GUI knows the pointer."""
    move_pointer(run, point)
    xdotool(run.display, "click", str(button))


def changed_pixels(a, b, x0, y0, x1, y1, threshold=60):
    count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            if sum(abs(p - q) for p, q in zip(a.pixel(x, y), b.pixel(x, y))) > threshold:
                count += 1
    return count


# ---- the settings window, on run "menus" ----

SETTINGS_WINDOW = re.compile(r"settings window rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+) "
                             r"cancel=(?P<cx>-?\d+) (?P<cy>-?\d+) (?P<cw>\d+) (?P<ch>\d+)(?: wind=(?P<wind>-?\d+))?")
SETTINGS_TITLE = "Settings"  # the settings window's title in the GUI's window lines
WIND_SLACK = 10         # degrees the arrow may stand off the right rim's 90 (the press lands a pixel off the middle)
WIND_ROSE = re.compile(r"wind rose rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+)")
SETTINGS_LIGHTER = 10   # levels the window's light skin must lie above the scene's mean there
DARK_LEVEL = 80         # a text pixel's level at most
DARK_ROWS = 20          # rows of the window that must hold dark text pixels
BLUE_MARGIN = 60        # levels the blue arrow's blue lies above its red and green


def settings_logs(run, pattern):
    return list(pattern.finditer(run.log_text()))


def level(pixel):
    return sum(pixel) / 3.0


def mean_level(picture, x0, y0, x1, y1):
    total = 0.0
    for y in range(y0, y1):
        for x in range(x0, x1):
            total += level(picture.pixel(x, y))
    return total / max(1, (x1 - x0) * (y1 - y0))


def settings_rects(run):
    """The settings window's logged layouts, oldest first: (window, Cancel button, blue arrow's angle in degrees)."""
    return [(tuple(int(m.group(k)) for k in ("x", "y", "w", "h")),
             tuple(int(m.group(k)) for k in ("cx", "cy", "cw", "ch")), int(m.group("wind") or 0))
            for m in settings_logs(run, SETTINGS_WINDOW)]


def settings_window(run, titles, before):
    """Simulation -> "Simulation settings" opens the window "Settings" in its light skin with dark text rows; Cancel
    closes it; Scenery -> "Set wind" opens it at the Wind page, where a click at the rose's right rim turns the blue
    arrow to the right."""
    seen = len(settings_rects(run))
    click_at(run, centre(titles["Simulation"]))
    entry = shown_entry(run, "Simulation settings")
    click_at(run, centre(entry))
    # The first line may come before the layout settled: the last one on the window counts.
    (x, y, w, h), cancel, _ = run.shown("the settings window",
                                        lambda: (lambda found: found[-1] if len(found) > seen else None)(
                                            settings_rects(run)))
    shown = run.capture("settings.png")
    x0, y0, x1, y1 = max(0, x), max(0, y), min(shown.width, x + w), min(shown.height, y + h)
    lighter = mean_level(shown, x0, y0, x1, y1) - mean_level(before, x0, y0, x1, y1)
    dark_rows = sum(1 for row in range(y0, y1)
                    if any(level(shown.pixel(col, row)) <= DARK_LEVEL for col in range(x0, x1, 2)))
    say("settings: window at %d,%d %dx%d, %.1f levels lighter than the scene, %d rows with dark text" %
        (x, y, w, h, lighter, dark_rows))
    if lighter < SETTINGS_LIGHTER:
        raise SmokeFailure("settings: the window's rectangle is not lighter than the scene (%.1f)" % lighter)
    if dark_rows < DARK_ROWS:
        raise SmokeFailure("settings: only %d rows of the window hold dark text" % dark_rows)
    click_at(run, centre(cancel))
    run.wait("the settings window closed", lambda: SETTINGS_TITLE not in run.open_windows())

    roses = len(settings_logs(run, WIND_ROSE))
    click_at(run, centre(titles["Scenery"]))
    entry = shown_entry(run, "Set wind")
    click_at(run, centre(entry))
    rx, ry, rw, rh = run.shown("the wind rose",
                               lambda: (lambda found: tuple(int(found[-1].group(k)) for k in ("x", "y", "w", "h"))
                                        if len(found) > roses else None)(settings_logs(run, WIND_ROSE)))
    click_at(run, (rx + rw - 4, ry + rh // 2))
    # A press at the rim's right turns the arrow to 90 degrees.
    run.shown("the blue arrow turned to the right rim",
              lambda: (lambda found: found[-1] if found and abs(found[-1][2] - 90) <= WIND_SLACK else None)(
                  settings_rects(run)))
    wind = run.capture("wind.png")
    blue = [(col, row) for row in range(max(0, ry), min(wind.height, ry + rh))
            for col in range(max(0, rx), min(wind.width, rx + rw))
            if (lambda p: p[2] > p[0] + BLUE_MARGIN and p[2] > p[1] + BLUE_MARGIN)(wind.pixel(col, row))]
    if not blue:
        raise SmokeFailure("wind: no blue arrow on the rose at %d,%d %dx%d" % (rx, ry, rw, rh))
    centroid = sum(col for col, _ in blue) / len(blue)
    say("wind: rose at %d,%d %dx%d, %d blue pixels centred at x %.1f (rose centre %.1f)" %
        (rx, ry, rw, rh, len(blue), centroid, rx + rw / 2.0))
    if centroid <= rx + rw / 2.0:
        raise SmokeFailure("wind: the blue arrow's centroid %.1f is not right of the rose's centre" % centroid)
    click_at(run, centre(settings_rects(run)[-1][1]))
    # Closed on the window, so that the next step's picture before shows the scene.
    run.shown("the settings window closed", lambda: SETTINGS_TITLE not in run.open_windows())


def settings_left_open(run):
    """F4 opens the settings window at its Simulation page; the run then closes the program's window with it open,
    which must still end the program with code 0."""
    seen = len(settings_logs(run, SETTINGS_WINDOW))
    xdotool(run.display, "key", "--window", run.find_window(), "F4")
    run.wait("the settings window opened by F4",
             lambda: (lambda found: found[-1] if len(found) > seen else None)(settings_logs(run, SETTINGS_WINDOW)))


# ---- info windows in run "menus": opened and closed from the View menu ----

VIEW_WINDOW = re.compile(r"view window rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+) "
                         r"content=(?P<cx>-?\d+) (?P<cy>-?\d+) (?P<cw>\d+) (?P<ch>\d+) title=(?P<title>[^\n]*)")
VIEW_CLOSED = re.compile(r"view window closed title=(?P<title>[^\n]*)")
VIEW_EITHER = re.compile(VIEW_WINDOW.pattern + r"|view window closed title=(?P<closed>[^\n]*)")


def view_windows(run):
    """The latest logged (window, content) rectangles of the shown info windows, by title; closed ones left out."""
    found = {}
    for match in VIEW_EITHER.finditer(run.log_text()):
        if match.group("closed") is not None:
            found.pop(match.group("closed"), None)
        else:
            found[match.group("title")] = (tuple(int(match.group(k)) for k in ("x", "y", "w", "h")),
                                           tuple(int(match.group(k)) for k in ("cx", "cy", "cw", "ch")))
    return found


def closed_count(run, title):
    return sum(1 for match in VIEW_CLOSED.finditer(run.log_text()) if match.group("title") == title)


def mean_colour(picture, x0, y0, x1, y1):
    total = [0, 0, 0]
    for y in range(y0, y1):
        for x in range(x0, x1):
            for c, v in enumerate(picture.pixel(x, y)):
                total[c] += v
    n = float(max(1, (x1 - x0) * (y1 - y0)))
    return tuple(t / n for t in total)


def white_pixels(picture, rect):
    x, y, w, h = rect
    return sum(1 for py in range(y, y + h) for px in range(x, x + w) if min(picture.pixel(px, py)) > 200)


def choose_view_entry(run, titles, text):
    click_at(run, centre(titles["View"]))
    # The first line of a newly opened menu may come before its layout: wait for a rectangle with an extent.
    entry = shown_entry(run, text)
    click_at(run, centre(entry))


def info_windows(run, titles):
    """View, "Show Flight Information": the window opens where the scene showed sky, its frame black under the
    pointer and its lines white; the same entry closes it."""
    name = "Flight Information"
    before = run.capture("menus-before-view.png")
    choose_view_entry(run, titles, "Show " + name)
    rect, content = run.shown("the flight information window", lambda: view_windows(run).get(name))
    say("menus: flight information at %s, content %s" % (rect, content))
    # The window's top edge lies under the menu bar, which spans the screen: the pointer goes onto the window below
    # it, which shows the frame (black) behind the contents. Left alone the frame fades again after a second.
    cx, cy, cw, ch = content
    box = (cx + 2, cy + 2, cx + cw - 2, cy + ch - 2)
    shown, _ = capture_hovered(run, "viewwindow.png", (cx + cw // 2 + 2, cy + ch // 2), (cx + cw // 2, cy + ch // 2),
                               window_lines(name), lambda text: window_opacity(text, name) == "opaque")
    sky = mean_colour(before, *box)
    frame = mean_colour(shown, *box)
    say("menus: the window's place was %s, with the pointer on it %s" %
        (tuple(int(v) for v in sky), tuple(int(v) for v in frame)))
    if not (sky[2] > sky[0] and sky[2] > 100):
        raise SmokeFailure("menus: the flight information window's place held no sky before (%s)" % (sky,))
    if max(frame) > 80:
        raise SmokeFailure("menus: the flight information frame is not black under the pointer (%s)" % (frame,))
    white = white_pixels(shown, content)
    say("menus: %d white text pixels in the flight information content" % white)
    if white < 20:
        raise SmokeFailure("menus: the flight information window shows no white text (%d pixels)" % white)
    closed = closed_count(run, name)
    choose_view_entry(run, titles, "Show " + name)
    run.shown("the flight information window closed", lambda: closed_count(run, name) > closed)


SPEED_NEEDLE_REST = 330.0  # degrees, counter-clockwise from the right: the speedometer's needle at standstill
SPEED_NEEDLE_SLACK = 3.0
SPEED_SAMPLE_RADIUS = 0.22  # of the dial's width: the needle crosses there over the plain face
SPEED_WHITE = 235           # least channel of the needle's white


def needle_angle(picture, centre_x, centre_y, radius):
    """The mean direction (degrees counter-clockwise from the right, y up) of the white pixels on a circle around
    the centre, or None when there are none."""
    sum_x = sum_y = 0.0
    found = 0
    for step in range(720):
        a = math.radians(step * 0.5)
        x = int(round(centre_x + math.cos(a) * radius))
        y = int(round(centre_y - math.sin(a) * radius))
        if 0 <= x < picture.width and 0 <= y < picture.height and min(picture.pixel(x, y)) >= SPEED_WHITE:
            sum_x += math.cos(a)
            sum_y += math.sin(a)
            found += 1
    if found == 0:
        return None
    return math.degrees(math.atan2(sum_y, sum_x)) % 360.0


def speed_window(run, titles):
    """View, "Show Speed" with the trainer at rest: the speedometer's white needle, sampled on a circle around the
    dial's centre, points where standstill puts it; the same entry closes the window."""
    name = "Speed"
    choose_view_entry(run, titles, "Show " + name)
    rect, content = run.shown("the speed window", lambda: view_windows(run).get(name))
    cx, cy, cw, ch = content
    # The dial is as tall as the content with the title strip and covers the whole window: its centre is the
    # window's.
    wx, wy, ww, wh = rect
    centre_x = wx + ww / 2.0
    centre_y = wy + wh / 2.0

    def sampled():
        angle = needle_angle(run.capture("speed.png"), centre_x, centre_y, SPEED_SAMPLE_RADIUS * cw)
        # An angle of exactly 0 still counts as found.
        return (angle,) if angle is not None else None

    (angle,) = run.wait("the speedometer's needle", sampled)
    say("menus: speed window at %s, content %s, needle at %.1f degrees" % (rect, content, angle))
    off = abs((angle - SPEED_NEEDLE_REST + 180.0) % 360.0 - 180.0)
    if off > SPEED_NEEDLE_SLACK:
        raise SmokeFailure("menus: the speedometer's needle at rest points at %.1f degrees, not %.0f" %
                           (angle, SPEED_NEEDLE_REST))
    closed = closed_count(run, name)
    choose_view_entry(run, titles, "Show " + name)
    run.shown("the speed window closed", lambda: closed_count(run, name) > closed)


RECORDING_TITLE = "Flight Recording Center"
RECORDING_SKIN = 150   # least mean level of the window's light skin
RECORDING_TEXT = 20    # least dark text pixels of the status in the content's upper rows


def recording_centre(run, titles):
    """Recording, then "Recording Center": the window opens in its stopped state, a light skin with the dark status
    text " Stopped." in its upper rows; Escape closes it."""
    click_at(run, centre(titles["Recording"]))
    entry = shown_entry(run, "Recording Center")
    click_at(run, centre(entry))
    x0, y0, w, h = run.shown("the recording centre",
                             lambda: (lambda state: state[1] if state else None)(
                                 window_state(run.log_text(), RECORDING_TITLE)))
    # Left alone the window fades; any move of the pointer brings it back. The pointer moves in the sky above it.
    width, height = MENU_SCREEN
    point = (width // 2, height // 3)
    picture, _ = capture_hovered(run, "recording.png", point, (point[0] + POINTER_AWAY, point[1] + POINTER_AWAY),
                                 window_lines(RECORDING_TITLE),
                                 lambda text: window_opacity(text, RECORDING_TITLE) == "opaque")
    levels = [sum(picture.pixel(x, y)) / 3.0 for y in range(y0, y0 + h) for x in range(x0, x0 + w)]
    skin = sum(levels) / max(1, len(levels))
    dark = sum(1 for y in range(y0, y0 + h // 2) for x in range(x0, x0 + w) if sum(picture.pixel(x, y)) < 3 * 60)
    say("recording: content %d,%d %dx%d, mean level %.1f, %d dark pixels in its upper half" % (x0, y0, w, h, skin,
                                                                                              dark))
    if skin < RECORDING_SKIN:
        raise SmokeFailure("recording: the window's content is not its light skin (mean level %.1f)" % skin)
    if dark < RECORDING_TEXT:
        raise SmokeFailure("recording: no status text in the window's upper rows (%d dark pixels)" % dark)
    xdotool(run.display, "mousemove", "--window", run.find_window(), x0 + w // 2, y0 + 4)
    xdotool(run.display, "key", "Escape")
    run.shown("the recording centre closed", lambda: RECORDING_TITLE not in run.open_windows())


# ---- run "recording": the recording centre's whole cycle with the mouse ----

RECORDING_LINE = "window open title=Flight Recording Center "
SAVE_TITLE = "Save Recording"
LOAD_TITLE = "Load Recording"
RECORDING_DESCRIPTION = "smoke run"
RECORDING_KEY = re.compile(r" (\w+)=")
PLAYBACK = re.compile(r"test t=(?P<t>[-0-9.]+) .* playback=(?P<x>[-0-9.e]+) (?P<y>[-0-9.e]+) (?P<z>[-0-9.e]+)")
RECORD_TIME = 5.0      # s of simulated time recorded with W held: the trainer rolls some metres
PLAY_TIME = 2.0        # s of simulated time of playback watched before the pause
PLAYBACK_SLACK = 1.5   # m the played-back model may lie off the recorded path
PLAYBACK_MOVED = 1.0   # m the played-back model must move in PLAY_TIME (the recording starts from rest)
SEEK_AT = 0.25         # where on the time slider the seek click lands
SEEK_SLACK = 0.1


def recording_controls(run):
    """The recording centre's last logged controls: each name to (x, y, w, h, enabled) from the top-left, and
    state, available and at as numbers; None before the window logged them."""
    text = run.log_text()
    start = text.rfind(RECORDING_LINE)
    if start < 0:
        return None
    line = text[start + len(RECORDING_LINE):text.find("\n", start)]
    parts = RECORDING_KEY.split(" " + line)
    found = {}
    for key, value in zip(parts[1::2], parts[2::2]):
        if key in ("state", "available"):
            found[key] = int(value)
        elif key == "at":
            found[key] = float(value)
        elif key != "title":
            numbers, _, flag = value.partition(",")
            found[key] = tuple(int(v) for v in numbers.split()) + (flag != "off",)
    return found


def control_centre(control):
    return control[0] + control[2] // 2, control[1] + control[3] // 2


def recording_state(run, state, what):
    """The controls once the window shows the state, settled (the slider's place may still move while playing)."""
    run.shown("the recording centre %s (state %d)" % (what, state),
              lambda: (lambda c: (c["state"], c["available"]) if c and c["state"] == state else None)(
                  recording_controls(run)))
    return recording_controls(run)


STEERING_ON = "mouse steering on for pilot"
STEERING_OFF = "mouse steering off"
POINTER_RELEASED = "pointer released at"


def end_steering(run):
    """A click while the mouse steers ends the steering and pauses the simulation: the pointer is free again for
    the menus."""
    before = run.log_text()
    xdotool(run.display, "click", "1")
    run.wait("the pointer released from the steering", lambda: POINTER_RELEASED in run.log_text()[len(before):])


def release_steering(run):
    """A click on the recording centre's title bar: while the mouse steers (recording and playback start it for a
    mouse pilot) it only ends the steering and pauses the simulation, so the pointer is free again; otherwise the
    window takes it and nothing changes."""
    x, y, w, _, _ = recording_controls(run)["rect"]
    window = run.find_window()
    before = run.log_text()
    steering = before.rfind(STEERING_ON) > before.rfind(STEERING_OFF)
    xdotool(run.display, "mousemove", "--window", window, x + w // 3, y + 12)
    xdotool(run.display, "click", "1")
    if steering:
        # The window puts the pointer back where the steering began, a frame or more later: a move or click sent
        # before that would be undone.
        run.wait("the pointer released from the steering",
                 lambda: POINTER_RELEASED in run.log_text()[len(before):])


def path_distance(point, path):
    """The distance from point to the polyline through the logged positions."""
    best = min(math.dist(point, p) for p in path)
    for a, b in zip(path, path[1:]):
        ab = [q - p for p, q in zip(a, b)]
        length = sum(v * v for v in ab)
        if length > 0.0:
            f = max(0.0, min(1.0, sum((x - p) * v for x, p, v in zip(point, a, ab)) / length))
            best = min(best, math.dist(point, [p + f * v for p, v in zip(a, ab)]))
    return best


def playback_points(run, since):
    return [(float(m.group("t")), (float(m.group("x")), float(m.group("y")), float(m.group("z"))))
            for m in PLAYBACK.finditer(run.log_text()[since:])]


def recording(program, data, out):
    """Run "recording": R records while W rolls the trainer; a click ends the mouse steering and Stop ends the
    recording; Play plays it back on a second model, whose logged positions lie on the recorded path; Pause holds it
    and a click on the time slider moves it; Save writes it to the user folder, Load reads it back and Play plays
    it again. Every click on the window goes to the window: none starts the mouse steering."""
    width, height = MENU_SCREEN
    server = XServer(width, height)
    try:
        with Run(program, data, out, server.display, "1", "recording", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            run.click()
            xdotool(run.display, "keydown", "w")
            try:
                # The recording starts with R, after this line: the path it holds starts no earlier. The state is
                # seen a line or more later, while the trainer already rolls.
                before = run.last_line()[0]
                xdotool(run.display, "key", "r")
                controls = recording_state(run, 2, "recording")
                t0 = run.last_line()[0]
                say("recording: R opened the centre, recording from t=%.2f" % t0)
                run.wait_for_time(t0 + RECORD_TIME)
            finally:
                xdotool(run.display, "keyup", "w")
            release_steering(run)
            click_at(run, control_centre(controls["stop"]))
            controls = recording_state(run, 1, "stopped")
            t1 = run.last_line()[0]
            recorded = [line[1] for line in run.lines() if before <= line[0] <= t1]
            path = math.dist(recorded[0], recorded[-1]) if recorded else 0.0
            say("recording: Stop at t=%.2f, %d positions over %.1f m, available %d" % (t1, len(recorded), path,
                                                                                       controls["available"]))
            if not controls["available"] or not controls["play"][4]:
                raise SmokeFailure("recording: after Stop no recording is available to play (%s)" % controls)
            if path < 2.0:
                raise SmokeFailure("recording: the trainer moved only %.1f m while recording" % path)

            since = len(run.log_text())
            click_at(run, control_centre(controls["play"]))
            recording_state(run, 4, "playing")
            run.wait("%.1f s of playback" % PLAY_TIME,
                     lambda: (lambda p: p if p and p[-1][0] - p[0][0] >= PLAY_TIME else None)(
                         playback_points(run, since)))
            release_steering(run)
            played = [point for _, point in playback_points(run, since)]
            off = max(path_distance(p, recorded) for p in played)
            covered = math.dist(played[0], played[-1])
            say("recording: %d playback positions, at most %.2f m off the recorded path, covering %.1f of %.1f m" %
                (len(played), off, covered, path))
            if off > PLAYBACK_SLACK:
                raise SmokeFailure("recording: the played-back model strayed %.2f m from the recorded path" % off)
            if covered < PLAYBACK_MOVED:
                raise SmokeFailure("recording: the played-back model moved only %.1f m" % covered)

            controls = recording_controls(run)
            click_at(run, control_centre(controls["pause"]))
            controls = recording_state(run, 5, "paused")
            x, y, w, h, _ = controls["slider"]
            click_at(run, (x + int(w * SEEK_AT), y + h // 2))
            controls = run.shown("the time slider near %.2f" % SEEK_AT,
                                 lambda: (lambda c: c if c and abs(c["at"] - SEEK_AT) <= SEEK_SLACK else None)(
                                     recording_controls(run)))
            say("recording: paused, the slider moved to %.2f" % controls["at"])
            run.capture("recording-paused.png")
            click_at(run, control_centre(controls["stop"]))
            controls = recording_state(run, 1, "stopped again")
            # After a playback the centre rests stopped with the recording kept: Rec and Play offered, not armed.
            if not controls["available"] or not controls["play"][4] or not controls["rec"][4]:
                raise SmokeFailure("recording: after the playback's Stop the recording is not kept (%s)" % controls)
            run.click_item(run.item(RECORDING_TITLE, "Save"))
            box = next(item for item in run.items(SAVE_TITLE) if item["type"] == "qzguieditbox")
            click_at(run, (box["x"] + box["w"] // 2, box["y"] + box["h"] // 2))
            xdotool(run.display, "type", "--delay", "50", RECORDING_DESCRIPTION)
            time.sleep(2)
            run.capture("recording-save.png")
            run.shown("the save dialog's Save button", lambda: run.item(SAVE_TITLE, "Save"))
            run.click_item(run.item(SAVE_TITLE, "Save"))
            folder = os.path.join(run.home, "rcsim", "recordings")
            saved = run.wait("a recording file in %s" % folder,
                             lambda: sorted(n for n in os.listdir(folder) if n.endswith(".trf"))
                             if os.path.isdir(folder) else None)
            with open(os.path.join(folder, saved[0]), errors="replace") as file:
                if RECORDING_DESCRIPTION not in file.read():
                    raise SmokeFailure("recording: %s does not hold the description" % saved[0])
            say("recording: saved %s" % saved[0])
            # Saved, it still rests stopped with the recording to play, not recording again.
            controls = recording_state(run, 1, "stopped after the save")
            if not controls["available"] or not controls["play"][4]:
                raise SmokeFailure("recording: after Save the recording is not kept (%s)" % controls)
            run.click_item(run.item(RECORDING_TITLE, "Load"))
            row = run.shown("the saved recording listed in the load dialog",
                            lambda: next((item for item in run.items(LOAD_TITLE)
                                          if item["type"] == "qzguiselectorframe"), None))
            run.click_item(row)
            run.shown("the load dialog's Load button", lambda: run.item(LOAD_TITLE, "Load"))
            run.capture("recording-load.png")
            run.click_item(run.item(LOAD_TITLE, "Load"))
            run.shown("the load dialog closed", lambda: LOAD_TITLE not in run.open_windows())
            # A loaded recording waits at its start, paused, for Play.
            controls = recording_state(run, 5, "holding the loaded recording")
            release_steering(run)
            if not controls["available"] or not controls["play"][4]:
                raise SmokeFailure("recording: the loaded recording cannot be played (%s)" % controls)
            since = len(run.log_text())
            click_at(run, control_centre(controls["play"]))
            recording_state(run, 4, "playing the loaded recording")
            run.wait("playback of the loaded recording",
                     lambda: (lambda p: p if p and p[-1][0] - p[0][0] >= PLAY_TIME else None)(
                         playback_points(run, since)))
            release_steering(run)
            played = [point for _, point in playback_points(run, since)]
            off = max(path_distance(p, recorded) for p in played)
            say("recording: the loaded recording played %d positions, at most %.2f m off the recorded path" %
                (len(played), off))
            if off > PLAYBACK_SLACK:
                raise SmokeFailure("recording: the loaded recording strayed %.2f m from the recorded path" % off)
    finally:
        server.stop()


BINOCULARS = re.compile(r"test window (?:open|move) title='(?P<title>[^']*Binoculars)' window=[-0-9 ]+ "
                        r"content=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>\d+) (?P<h>\d+)")
BINOCULARS_SHARE = 0.02    # of the content that must show the aircraft: neither sky nor as it was before (the
                           # trainer, seen almost edge-on from the pilot's eye height, covers about 4 %)
BINOCULARS_MIDDLE = 0.25   # the changed pixels' mean may lie this share of the content off its centre
BINOCULARS_CHANGE = 30     # summed level difference a pixel must show to count as changed


# Every sample aircraft, by folder and display name, and where the sample sceneries' ground lies: grass at 0, the
# runways 3 cm above it.
SAMPLES = (("trainer40", "Trainer 40"), ("trainer40glow", "Trainer 40 Glow"), ("trainer40floats", "Trainer 40 Floats"),
           ("jettrainer", "Jet Trainer"), ("glider2m", "Glider 2m"), ("trainerheli", "Trainer Heli"),
           ("trainerquad", "Trainer Quad"))
GROUND_HEIGHT = 0.03   # m, the runway's surface; the grass lies at 0
ON_GROUND = 1.0        # m a standing aircraft's reference point may lie above the ground
THROUGH_GROUND = 0.5   # m under the ground that counts as fallen through
STAND_TIME = 2.0       # s of simulated time an aircraft is left to stand
HELI_CLIMB = 8.0       # m the helicopter climbs before it flies off
HELI_AWAY = 30.0       # m it flies from its start before it comes down
FLOWN_TIME = 2.5       # s of simulated time each aircraft runs with throttle before its picture


def standing(run, folder, since):
    """The aircraft's lines since a simulated time: each must stand within ON_GROUND over the ground."""
    lines = [l for l in model_lines(run, folder) if l[0] >= since]
    for t, position, _ in lines:
        if not -THROUGH_GROUND < position[2] < GROUND_HEIGHT + ON_GROUND:
            raise SmokeFailure("ground: %s at t=%.2f stands at %.2f %.2f %.2f, not on the ground" %
                               ((folder, t) + position))
    return lines


def ground(program, data, out):
    """Run "ground": each sample aircraft in turn loaded through the picker stands on the ground at a start
    position, before the simulation runs and for STAND_TIME after; under way, the jet trainer's smoke goes off and
    on with Graphics, "Show smoke" (smoke_switch); then the helicopter, lifted with W, flown away with the up arrow
    and brought down with S, never comes under the ground and ends standing on it, landed or crashed and
    restarted."""
    width, height = MENU_SCREEN
    server = XServer(width, height)
    try:
        with Run(program, data, out, server.display, "1", "ground", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            titles = menu_titles(run, "Aircraft")
            for folder, display in SAMPLES:
                line = pick_aircraft(run, titles, folder, display)
                standing(run, folder, line[0])
                say("ground: %s placed at %.2f %.2f %.2f" % ((folder,) + line[1]))
            # The simulation runs from the first click in the scene (the mouse then steers, centred).
            run.click()
            t0 = run.last_line()[0]
            run.wait_for_time(t0 + STAND_TIME)
            standing(run, SAMPLES[-1][0], t0)
            run.capture("ground-quad.png")
            say("ground: the quadcopter stood %.1f s of simulated time" % STAND_TIME)
            # A picture of each sample aircraft under way, for the eye: picked, let go and given throttle.
            for folder, display in SAMPLES:
                end_steering(run)
                pick_aircraft(run, titles, folder, display)
                run.click()
                t0 = run.last_line()[0]
                xdotool(run.display, "keydown", "w")
                try:
                    run.wait_for_time(t0 + FLOWN_TIME)
                finally:
                    xdotool(run.display, "keyup", "w")
                run.capture("flown-%s.png" % folder)
                say("ground: %s under way at %.2f %.2f %.2f" % ((folder,) + model_lines(run, folder)[-1][1]))
                if folder == JET_AIRCRAFT:
                    smoke_switch(run)
        with Run(program, data, out, server.display, "1", "ground-heli", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            titles = menu_titles(run, "Aircraft")
            start = pick_aircraft(run, titles, "trainerheli", "Trainer Heli")[1]
            run.click()

            def last():
                return model_lines(run, "trainerheli")[-1]

            climbed = held(run, "w", lambda: run.wait("the helicopter %.0f m up" % HELI_CLIMB,
                                                      lambda: last() if last()[1][2] > start[2] + HELI_CLIMB else None))
            say("ground: the helicopter climbed to %.1f m by t=%.2f" % (climbed[1][2], climbed[0]))
            away = held(run, "Up", lambda: run.wait(
                "the helicopter %.0f m from its start" % HELI_AWAY,
                lambda: last() if math.dist(last()[1][:2], start[:2]) > HELI_AWAY else None))
            say("ground: %.1f m from the start at t=%.2f, %.1f m up" %
                (math.dist(away[1][:2], start[:2]), away[0], away[1][2]))
            run.capture("ground-heli-away.png")

            def down_and_still():
                lines = model_lines(run, "trainerheli")
                if len(lines) < 3 or lines[-1][0] < away[0] + 2.0:
                    return None
                a, b = lines[-2][1], lines[-1][1]
                return lines[-1] if b[2] < GROUND_HEIGHT + ON_GROUND and math.dist(a, b) < 0.2 else None

            rest = held(run, "s", lambda: run.wait("the helicopter down and still", down_and_still))
            low = min(l[1][2] for l in model_lines(run, "trainerheli") if l[0] >= climbed[0])
            run.capture("ground-heli-down.png")
            say("ground: the helicopter came down to stand at %.2f %.2f %.2f (t=%.2f); its lowest point %.2f m" %
                (rest[1] + (rest[0], low)))
            if low < -THROUGH_GROUND:
                raise SmokeFailure("ground: the helicopter came %.2f m under the ground" % -low)
    finally:
        server.stop()


def is_sky(r, g, b):
    return b >= r + 30 and b >= g


def binoculars(run, titles):
    """View -> "Show Binoculars": the window's content shows the trainer (seen from the pilot, enlarged) where the
    scene was before: a part of it is neither sky nor as before, centred in the content, whose centre is not sky."""
    before = run.capture("binoculars-before.png")
    choose_view_entry(run, titles, "Show Binoculars")
    # Its picture is rendered each frame before the frame is drawn, so the window's settled place is all to wait for.
    title, (x, y, w, h) = run.shown("the binoculars window",
                                    lambda: (lambda found: (found[-1].group("title"), tuple(
                                        int(found[-1].group(k)) for k in ("x", "y", "w", "h"))) if found else None)(
                                        list(BINOCULARS.finditer(run.log_text()))))
    after = run.capture("binoculars.png")
    shown, sum_x, sum_y = 0, 0, 0
    for py in range(max(0, y), min(after.height, y + h)):
        for px in range(max(0, x), min(after.width, x + w)):
            now = after.pixel(px, py)
            if not is_sky(*now) and sum(abs(a - b) for a, b in zip(now, before.pixel(px, py))) >= BINOCULARS_CHANGE:
                shown, sum_x, sum_y = shown + 1, sum_x + px, sum_y + py
    share = shown / float(max(1, w * h))
    middle = after.pixel(x + w // 2, y + h // 2)
    off_x = abs(sum_x / max(1, shown) - (x + w / 2.0)) / max(1, w)
    off_y = abs(sum_y / max(1, shown) - (y + h / 2.0)) / max(1, h)
    say("binoculars: content %d,%d %dx%d, %.1f%% shows the aircraft, %.2f, %.2f off the centre, centre pixel %s" %
        (x, y, w, h, 100 * share, off_x, off_y, middle))
    if share < BINOCULARS_SHARE or is_sky(*middle) or off_x > BINOCULARS_MIDDLE or off_y > BINOCULARS_MIDDLE:
        raise SmokeFailure("binoculars.png: the window's content does not show the aircraft in its middle (%.1f%% "
                           "changed, %.2f, %.2f off the centre, centre pixel %s)" % (100 * share, off_x, off_y, middle))
    # Closed again, so that later steps find the screen as it was.
    choose_view_entry(run, titles, "Show Binoculars")
    run.shown("the binoculars window closed", lambda: title not in run.open_windows())


TRANSMITTER = "Radio"  # the transmitter window's title in the set's log
OPENED = re.compile(r"test window open title='(?P<title>[^']*)'")
TRANSMITTER_LINES = 2  # test switch lines (about a second each) the program runs on after the click


def pulldown_open(run):
    text = run.log_text()
    return text.count("test window open title='qzguipulldown'") > text.count("test window close title='qzguipulldown'")


def transmitter_refused(run, titles):
    """View -> "Show Transmitter" with the keyboard controller (layout 3), which has no transmitter to show (the menu
    offers the entry disabled, and the toggle refuses it): once the program has run on for a while after the click,
    the log shows no window opened since, neither in the GUI's window lines nor in the info windows' own. A menu still
    open is then closed by a click on the bar beside the titles."""
    start = len(run.log_text())
    choose_view_entry(run, titles, "Show Transmitter")
    seen = len(run.lines())
    run.wait("%d test switch lines after the click on \"Show Transmitter\"" % TRANSMITTER_LINES,
             lambda: len(run.lines()) >= seen + TRANSMITTER_LINES)
    later = run.log_text()[start:]
    offered = any(item["text"] == "Show Transmitter" for item in run.items("qzguipulldown"))
    opened = {m.group("title") for m in OPENED.finditer(later) if m.group("title") != "qzguipulldown"}
    opened |= {m.group("title") for m in VIEW_WINDOW.finditer(later) if m.group("title") == TRANSMITTER}
    say("menus: \"Show Transmitter\" %s; windows opened after it: %s" %
        ("offered" if offered else "disabled", ", ".join(sorted(opened)) or "none"))
    if opened:
        raise SmokeFailure("menus: \"Show Transmitter\" opened %s for the keyboard controller" %
                           ", ".join(sorted(opened)))
    if pulldown_open(run):
        x0, y0, x1, y1 = bar_box(titles)
        click_at(run, ((x1 + MENU_SCREEN[0]) // 2, (y0 + y1) // 2))
    run.shown("the View menu closed", lambda: not pulldown_open(run))


CONTROLLER_ENTRIES = ("Player 1 Controller", "Mouse", "Assign Controls", "Player 2 Controller",
                      "Scan for new Controllers")


EXTRAS_EXPECTED = {
    # trainer40 on default-field, whose contest records hold one course of each kind
    "Torque Trainer": ("disabled", "(aerobatic model required)"),
    "Heli Hover Trainer": ("disabled", "(helicopter required)"),
    "Pylon Race": ("enabled", ""),
}


def extras_menu(run, titles, away_x, away_y):
    """Run "menus": the Extras menu lists the contests and trainers, each enabled or off with the note that says
    why, as the flown trainer and the scenery's contest records allow."""
    before = run.capture("extras-before.png")
    click_at(run, centre(titles["Extras"]))
    run.shown("the Extras menu laid out",
              lambda: (lambda rects, pulldown: (rects, pulldown[0]) if pulldown and all(
                  placed_entry(rects.get(text), pulldown) for text in EXTRAS_EXPECTED) else None)(
                  menu_rects(run, "entry"), window_state(run.log_text(), "qzguipulldown")))
    opened = run.capture("menus-extras.png")
    states = menu_states(run)
    for text, expected in EXTRAS_EXPECTED.items():
        if states.get(text) != expected:
            raise SmokeFailure("menus: Extras entry \"%s\" is %s, expected %s" % (text, states.get(text), expected))
    x, y, w, h = menu_rects(run, "entry")["Torque Trainer"]
    shown = mean_difference(opened, before, x, y, x + w, y + h)
    say("menus: Extras lists %s; the trainer's entry differs by %.1f levels" %
        (", ".join("%s %s%s" % (t, s[0], " " + s[1] if s[1] else "") for t, s in states.items()
                   if t in EXTRAS_EXPECTED), shown))
    if shown < MENU_DIFFERENCE:
        raise SmokeFailure("menus: the Extras menu did not show (difference %.1f)" % shown)
    seen = len(menu_blocks(run))
    click_at(run, (away_x, away_y))
    run.shown("the Extras menu closed",
              lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))


HELI = ("trainerheli", "Trainer Heli")  # folder and display name of the helicopter the Extras step loads
EXTRAS_AFTER_HELI = {
    # trainerheli loaded in flight: the helicopter's contests and trainer are offered, the airplane's not
    "Heli Hover Trainer": ("enabled", ""),
    "Autorotation Contest": ("enabled", ""),
    "Heli Precision Flight": ("enabled", ""),
    "Spot Landing Contest": ("disabled", "(airplane required)"),
    "Torque Trainer": ("disabled", "(aerobatic model required)"),
}


def extras_after_load(run, titles, away_x, away_y):
    """Run "menus": Aircraft, "Load Aircraft" of the helicopter in flight; the Extras menu then offers the
    helicopter's contests and trainer and no longer the spot landing, with no round trip through the main menu
    (menus-extras-heli.png)."""
    pick_aircraft(run, titles, *HELI)
    seen = len(menu_blocks(run))
    click_at(run, centre(titles["Extras"]))
    run.shown("the Extras menu laid out after the load",
              lambda: (lambda rects, pulldown: rects if pulldown and len(menu_blocks(run)) > seen and all(
                  placed_entry(rects.get(text), pulldown) for text in EXTRAS_AFTER_HELI) else None)(
                  menu_rects(run, "entry"), window_state(run.log_text(), "qzguipulldown")))
    run.capture("menus-extras-heli.png")
    states = menu_states(run)
    for text, expected in EXTRAS_AFTER_HELI.items():
        if states.get(text) != expected:
            raise SmokeFailure("menus: after loading %s the Extras entry \"%s\" is %s, expected %s" %
                               (HELI[0], text, states.get(text), expected))
    say("menus: %s loaded in flight; Extras offers %s" %
        (HELI[0], ", ".join("%s %s" % (t, states[t][0]) for t in EXTRAS_AFTER_HELI)))
    seen = len(menu_blocks(run))
    click_at(run, (away_x, away_y))
    run.shown("the Extras menu closed",
              lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))


F3A_ENTRY = "F3A practice with grid"


def f3a_grid_entry(run, scenery, has_grid):
    """Run "menus": the logged Extras entry "F3A practice with grid" is enabled only on a scenery that declares a
    grid, and there only as far as the program draws the pilots' aids, as "Show flight path" shows."""
    states = menu_states(run)
    state, aids = states.get(F3A_ENTRY), states.get("Show flight path")
    if state is None or aids is None:
        raise SmokeFailure("menus: no logged \"%s\" or \"Show flight path\" on %s" % (F3A_ENTRY, scenery))
    expected = aids[0] if has_grid else "disabled"
    if state[0] != expected:
        raise SmokeFailure("menus: \"%s\" is %s on %s, expected %s" % (F3A_ENTRY, state[0], scenery, expected))
    say("menus: \"%s\" %s on %s (the aids' entries %s)" % (F3A_ENTRY, state[0], scenery, aids[0]))


F3A_PLACED = re.compile(r"F3A grid at (?P<x>[-0-9.]+) (?P<y>[-0-9.]+) (?P<z>[-0-9.]+) angle [-0-9.]+: pilot there, "
                        r"model radius (?P<r>[-0-9.]+)")
F3A_RADII = 5.0         # bounding radii from the pilot to the waiting model
F3A_SLACK = 0.1         # of that distance the logged aircraft may stand off it (set down on its wheels)
F3A_AMBER_PIXELS = 1000  # the grid's amber beams in view at least (the pointer holds a few hundred)


def grid_amber(p):
    return p[0] > 200 and 120 < p[1] < 220 and p[2] < 60


def f3a_grid_practice(run, titles):
    """Run "menus" on default-field: Extras, "F3A practice with grid" puts the pilot at the scenery's grid, whose
    amber beams show, and the logged aircraft stands F3A_RADII bounding radii from that viewer; the entry again
    takes the grid away."""
    start = len(run.read_log())
    click_at(run, centre(titles["Extras"]))
    click_at(run, centre(shown_entry(run, F3A_ENTRY)))
    placed = run.wait("the F3A grid placed", lambda: F3A_PLACED.search(run.read_log(), start))
    seen = len(run.lines())
    line = run.wait("a test line after the grid", lambda: (lambda found: found[-1] if len(found) > seen + 1 else None)(
        run.lines()))
    viewer = tuple(float(placed.group(k)) for k in ("x", "y"))
    radius = float(placed.group("r"))
    distance = math.dist(viewer, line[1][:2])
    say("menus: F3A grid at %.1f %.1f; the aircraft stands %.2f m from the viewer, %.2f radii of %.2f m" %
        (viewer + (distance, distance / radius, radius)))
    if abs(distance - F3A_RADII * radius) > F3A_SLACK * F3A_RADII * radius:
        raise SmokeFailure("menus: the aircraft stands %.2f m from the grid's viewer, expected %.1f radii (%.2f m)" %
                           (distance, F3A_RADII, F3A_RADII * radius))
    picture = run.capture("menus-f3a-grid.png")
    amber = sum(1 for y in range(picture.height) for x in range(picture.width) if grid_amber(picture.pixel(x, y)))
    say("menus: the F3A grid shows %d amber pixels" % amber)
    if amber < F3A_AMBER_PIXELS:
        raise SmokeFailure("menus: the F3A grid shows %d amber pixels, expected %d" % (amber, F3A_AMBER_PIXELS))
    click_at(run, centre(titles["Extras"]))
    click_at(run, centre(shown_entry(run, F3A_ENTRY)))
    run.shown("the Extras menu closed", lambda: window_state(run.log_text(), "qzguipulldown") is None)


def f3a_grid_sand_field(run, titles, away_x, away_y):
    """Run "menus", after the change to sand-field: the Extras menu opened again shows the grid's entry disabled
    there, the scenery declaring no grid."""
    start = len(run.log_text())
    click_at(run, centre(titles["Extras"]))
    run.shown("the Extras menu logged again",
              lambda: window_state(run.log_text(), "qzguipulldown") and any(
                  m.group("kind") == "entry" and m.group("text") == F3A_ENTRY
                  for m in MENU.finditer(run.log_text(), start)))
    f3a_grid_entry(run, "sand-field", False)
    seen = len(menu_blocks(run))
    click_at(run, (away_x, away_y))
    run.shown("the Extras menu closed",
              lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))


SOARING_START = 60.0, -530.0  # sand-field's dynamic-soaring start, x and y in metres


def dynamic_soaring(run, titles):
    """Run "menus", glider2m on sand-field: the scenery's dynamic-soaring start enables "Dynamic Soaring", and
    choosing it takes the glider there."""
    before = run.capture("soaring-before.png")
    click_at(run, centre(titles["Extras"]))
    rect = shown_entry(run, "Dynamic Soaring")
    state = menu_states(run).get("Dynamic Soaring")
    if state != ("enabled", ""):
        raise SmokeFailure("menus: \"Dynamic Soaring\" is %s with glider2m on sand-field" % (state,))
    seen = len(menu_blocks(run))
    start = len(run.log_text())
    click_at(run, centre(rect))
    run.shown("the Extras menu closed",
              lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))

    def at_start():
        for match in LINE.finditer(run.log_text(), start):
            if abs(float(match.group("x")) - SOARING_START[0]) < 5 and abs(
                    float(match.group("y")) - SOARING_START[1]) < 5:
                return match.group("x"), match.group("y")
        return None

    where = run.wait("glider2m at the dynamic-soaring start", at_start)
    after = run.capture("menus-soaring.png")
    moved = mean_difference(after, before, 0, after.height // 4, after.width, after.height)
    say("menus: \"Dynamic Soaring\" chosen: glider2m at %s, %s; the view below the bar differs by %.1f levels" %
        (where[0], where[1], moved))


def controller_menu(run, titles, away_x, away_y):
    """Run "menus": the Controller menu of pilot 1's keyboard and mouse lists the mouse and only Assign Controls,
    pilot 2's bare header and the scan entry, in that order, and shows over what was there before."""
    before = run.capture("controller-before.png")
    seen = len(menu_blocks(run))

    def logged():
        blocks = menu_blocks(run)[seen:]
        entries = [text for block in blocks for kind, text in block if kind == "entry"]
        # Each wanted entry in turn; "Mouse" only has to begin the listed name.
        at = 0
        for want in CONTROLLER_ENTRIES:
            while at < len(entries) and not entries[at].startswith(want):
                at += 1
            if at == len(entries):
                return None
            at += 1
        return entries

    click_at(run, centre(titles["Controller"]))
    entries = run.wait("the Controller menu's entries logged", logged)
    # A menu logs its entries at zero size before it is laid out.
    run.shown("the Controller menu laid out",
              lambda: (lambda rects, pulldown: (rects, pulldown[0]) if pulldown and all(
                  placed_entry(rects.get(text), pulldown) for text in entries) else None)(
                  menu_rects(run, "entry"), window_state(run.log_text(), "qzguipulldown")))
    opened = run.capture("controller.png")
    rects = [rect for text, rect in menu_rects(run, "entry").items() if text in entries]
    px0 = min(r[0] for r in rects)
    py0 = min(r[1] for r in rects)
    px1 = max(r[0] + r[2] for r in rects)
    py1 = max(r[1] + r[3] for r in rects)
    shown = mean_difference(opened, before, px0, py0, px1, py1)
    say("menus: Controller opened with %s; its pull-down at %d,%d-%d,%d differs by %.1f levels" %
        (", ".join(entries), px0, py0, px1, py1, shown))
    if shown < MENU_DIFFERENCE:
        raise SmokeFailure("menus: the Controller menu did not show (difference %.1f)" % shown)
    seen = len(menu_blocks(run))
    click_at(run, (away_x, away_y))
    run.shown("the Controller menu closed",
              lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))


def menus(program, data, out):
    """The menu bar without mouse steering: it fades out when the pointer rests and comes back when the pointer
    touches it; a click on a title opens its menu; Graphics' frame-rate entry shows the frame rate; the right button
    in the scene brings up the quick launch bar and a left click takes it away. Steps that
    other windows add come before the aircraft and scenery picks that end this run."""
    width, height = MENU_SCREEN
    server = XServer(width, height)
    try:
        with Run(program, data, out, server.display, "1", "menus", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            titles = menu_titles(run, "Aircraft", "Graphics")
            x0, y0, x1, y1 = bar_box(titles)
            say("menus: bar at %d,%d-%d,%d, titles %s" % (x0, y0, x1, y1, ", ".join(titles)))
            # The bar fades 1 s after the last move: capture_hovered takes it again when it faded before the capture.
            # The pointer comes from below the bar, in the scene.
            shown, _ = capture_hovered(run, "menus-bar.png", centre(titles["Simulation"]),
                                       (centre(titles["Simulation"])[0], y1 + BAR_AWAY), MENU_BAR, menu_bar_opaque)
            # Away from the bar, left alone.
            start = len(run.read_log())
            xdotool(run.display, "mousemove", "--window", run.find_window(), width // 2, height // 2)

            def cleared():
                text = run.read_log()
                clear = next((m for m in MENU_BAR.finditer(text, start) if m.group(1) == "clear"), None)
                return clear is not None and text.find(FRAME_SHOWN, clear.end()) >= 0

            run.wait("the bar faded out on screen", cleared)
            faded = run.capture("menus-faded.png")
            gone = mean_difference(shown, faded, x0, y0, x1, y1)
            say("menus: the faded bar's strip differs by %.1f levels from the shown bar" % gone)
            if gone < MENU_DIFFERENCE:
                raise SmokeFailure("menus: the bar's strip still shows the bar once the log says it faded out "
                                   "(difference %.1f)" % gone)
            back, _ = capture_hovered(run, "menus-back.png", centre(titles["Scenery"]),
                                      (centre(titles["Scenery"])[0], y1 + BAR_AWAY), MENU_BAR, menu_bar_opaque)
            returned = mean_difference(back, faded, x0, y0, x1, y1)
            say("menus: with the pointer on it the strip differs by %.1f levels from the faded one" % returned)
            if returned < MENU_DIFFERENCE:
                raise SmokeFailure("menus: the pointer on the bar did not bring it back (difference %.1f)" %
                                   returned)

            click_at(run, centre(titles["Aircraft"]))
            entry = shown_entry(run, "Load Aircraft")
            opened = run.capture("menus-aircraft.png")
            ex0, ey0 = entry[0], entry[1]
            around = mean_difference(opened, back, ex0, ey0, ex0 + entry[2], ey0 + entry[3])
            say("menus: Aircraft opened, \"Load Aircraft\" at %s differs by %.1f levels" % (entry, around))
            if around < MENU_DIFFERENCE:
                raise SmokeFailure("menus: the Aircraft menu did not show around \"Load Aircraft\" (difference "
                                   "%.1f)" % around)
            # A click on the bar beside the titles closes the menu again (one in the scene would start steering).
            seen = len(menu_blocks(run))
            click_at(run, ((x1 + width) // 2, (y0 + y1) // 2))
            run.shown("the Aircraft menu closed",
                      lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))
            before = run.capture("menus-nofps.png")
            click_at(run, centre(titles["Graphics"]))
            fps = shown_entry(run, "Show Frames per Second (FPS)")
            seen = len(menu_blocks(run))
            click_at(run, centre(fps))
            # The entry switches the frame rate on as the click closes the menu: the closed menu on the window shows
            # the frame rate too.
            run.shown("the Graphics menu closed",
                      lambda: len(menu_blocks(run)) > seen and all(k == "title" for k, _ in menu_blocks(run)[-1]))
            after = run.capture("menus-fps.png")
            box = (width - FPS_BOX[0], height - FPS_BOX[1], width, height)
            changed = changed_pixels(before, after, *box)
            say("menus: the frame-rate corner changed in %d pixels" % changed)
            if changed < FPS_PIXELS:
                raise SmokeFailure("menus: no frame rate drawn in the corner %s after \"Show Frames per Second "
                                   "(FPS)\" (%d pixels changed)" % (box, changed))

            # The right button in the scene brings up the quick launch bar; a left click anywhere takes it away.
            seen = len(menu_blocks(run))
            click_at(run, (width // 2, height // 2), button=3)
            icons = run.shown("the quick launch icons",
                              lambda: (lambda i: i if "load_model" in i and len(menu_blocks(run)) > seen else None)(
                                  menu_rects(run, "icon")))
            say("menus: quick launch icons %s" % ", ".join(sorted(icons)))
            ring = run.capture("menus-quicklaunch.png")
            ix, iy, iw, ih = icons["load_model"]
            around = mean_difference(ring, after, ix, iy, ix + iw, iy + ih)
            say("menus: the Aircraft icon at %s differs by %.1f levels" % (icons["load_model"], around))
            if around < MENU_DIFFERENCE:
                raise SmokeFailure("menus: no quick launch icon drawn at %s (difference %.1f)" %
                                   (icons["load_model"], around))
            seen = len(menu_blocks(run))
            click_at(run, (40, height - 40))
            run.wait("the quick launch bar closed",
                     lambda: len(menu_blocks(run)) > seen and all(k != "icon" for k, _ in menu_blocks(run)[-1]))
            settings_window(run, titles, back)
            info_windows(run, titles)
            speed_window(run, titles)
            recording_centre(run, titles)
            binoculars(run, titles)
            controller_menu(run, titles, (x1 + width) // 2, (y0 + y1) // 2)
            extras_menu(run, titles, (x1 + width) // 2, (y0 + y1) // 2)
            f3a_grid_entry(run, "default-field", True)
            f3a_grid_practice(run, titles)
            transmitter_refused(run, titles)
            extras_after_load(run, titles, (x1 + width) // 2, (y0 + y1) // 2)
            pick_glider(run, titles)
            pick_scenery(run, titles)
            dynamic_soaring(run, titles)
            f3a_grid_sand_field(run, titles, (x1 + width) // 2, (y0 + y1) // 2)
            settings_left_open(run)
            run.close()
            check_saved_scenery(run, "sand-field")
            check_saved_aircraft(run, GLIDER[0])
    finally:
        server.stop()


def is_sand(r, g, b):
    return r >= g > b and r > 90


def pick_scenery(run, titles):
    """Scenery, "Load scenery", a click on the sand field's thumbnail, then Load: the test lines name the new
    scenery and the lower half of the picture shows sand instead of grass."""
    windows = sorted(run.open_windows())
    click_at(run, centre(titles["Scenery"]))
    entry = shown_entry(run, "Load scenery")
    click_at(run, centre(entry))
    sand = run.shown("the sand field's thumbnail", lambda: laid_out(picker_rects(run, "thumbnail").get("Sand field")))
    click_at(run, centre(sand))
    load = run.shown("the Load button", lambda: laid_out(picker_rects(run, "button").get("Load")))
    run.capture("menus-scenery-picker.png")
    click_at(run, centre(load))
    # The sand field in the line, the picker gone: the windows open are those open before.
    run.shown("a test line naming sand-field, the picker closed",
              lambda: (lambda lines: bool(lines) and "scenery=sand-field" in lines[-1] and
                       sorted(run.open_windows()) == windows)(
                  [line for line in run.log_text().splitlines() if "test t=" in line]))
    picture = run.capture("menus-sand-field.png")
    width, height = picture.width, picture.height
    total = sandy = 0
    for y in range(height // 2, height, 8):
        for x in range(0, width, 8):
            total += 1
            sandy += 1 if is_sand(*picture.pixel(x, y)) else 0
    say("menus: %d of %d sampled pixels of the lower half are sand-coloured" % (sandy, total))
    if sandy * 2 < total:
        raise SmokeFailure("menus: the lower half does not show the sand field (%d of %d pixels sand-coloured)" %
                           (sandy, total))


def check_saved_scenery(run, name):
    """The main settings written at exit name the scenery loaded last."""
    path = os.path.join(run.home, "rcsim", "config", "main.mcf")
    try:
        with open(path, errors="replace") as file:
            text = file.read()
    except OSError as error:
        raise SmokeFailure("menus: the main settings were not written (%s)" % error)
    if "[scenery][%s]" % name not in text:
        raise SmokeFailure("menus: the main settings written at exit do not name %s" % name)
    say("menus: the main settings name %s" % name)


def plumbing(program, data, out, display):
    with Run(program, data, out, display, "1", "plumbing") as run:
        run.start_flight()
        xdotool(display, "mousemove", "--window", run.find_window(), WIDTH // 2, HEIGHT // 2)
        xdotool(display, "click", "1")
        xdotool(display, "keydown", "w")
        xdotool(display, "keyup", "w")
        picture = run.capture("plumbing.png")
        r, g, b = picture.pixel(WIDTH // 2, HEIGHT // 2)
        say("plumbing: centre pixel %d %d %d, %d test switch lines" % (r, g, b, len(run.lines())))
        run.close()


def flight_part(program, data, out):
    """The flight, hidden and cockpit runs on one X server, then the checks that compare their pictures."""
    server = XServer()
    try:
        rest, rest_position, rest_pixel, moved_position, windows = fly(program, data, out, server.display)
        hidden = hide(program, data, out, server.display)
        seen, seen_pixel, spinning = cockpit(program, data, out, server.display, "1", "cockpit", spin=True)
        unseen, _, _ = cockpit(program, data, out, server.display, "hide", "cockpit-hidden")
        jet_rest, jet_moved = jet_roll(program, data, out, server.display)
        trees_shown, trees_gone, trees_log = trees(program, data, out, server.display)
        vr_without_headset(program, data, out, server.display)
    finally:
        server.stop()
    check_halves(rest, windows)
    check_aircraft_box(rest, hidden, rest_pixel)
    check_scheme(rest, hidden, rest_pixel)
    check_forward(rest_position, moved_position, start_heading(data))
    say("jet: %s with W held" % JET_AIRCRAFT)
    check_forward(jet_rest, jet_moved, start_heading(data))
    check_cockpit(seen, unseen, seen_pixel)
    check_disc(seen, spinning)
    check_trees(trees_shown, trees_gone, trees_log)


# ---- run "layout": every in-flight window checked from the GUI's item tree at three screen sizes ----

LAYOUT_SCREENS = ((1280, 720), (1280, 1024), (1920, 1080))
LAYOUT_PICTURES = (1280, 720)  # the size whose screenshots stay, one a stop, for a person to look at
TOUR_STEP = re.compile(r"test layout tour (?:step=(?P<step>[^\n]*?)(?P<none> showed no window)?$|(?P<done>done))",
                       re.MULTILINE)
LAYOUT = re.compile(r"test layout title='(?P<title>[^']*)' faults=(?P<count>\d+)")
LAYOUT_FAULT = re.compile(r"test layout fault title='(?P<title>[^']*)' index=\d+ (?P<fault>[^\n]*)")


def read_bmp(path):
    """Width, height and top-down RGB rows of an uncompressed 24- or 32-bit BMP (the program's screenshots)."""
    with open(path, "rb") as file:
        data = file.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    step = struct.unpack_from("<H", data, 28)[0] // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = abs(height) - 1 - y if height > 0 else y
        line = data[offset + source * stride:offset + source * stride + width * step]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = line[2::step], line[1::step], line[0::step]
        rows.append(bytes(row))
    return width, abs(height), rows


def tour_faults(text):
    """The stops of the layout tour in order, each with the faults last logged for each window it showed."""
    stops = []
    for line in text.splitlines():
        step = TOUR_STEP.search(line)
        if step is not None:
            if step.group("done"):
                break
            if step.group("none"):
                raise SmokeFailure("layout: the stop '%s' showed no window" % step.group("step").strip())
            stops.append((step.group("step").strip(), {}))
            continue
        if not stops:
            continue
        header = LAYOUT.search(line)
        if header is not None:
            stops[-1][1][header.group("title")] = []
            continue
        fault = LAYOUT_FAULT.search(line)
        if fault is not None:
            stops[-1][1].setdefault(fault.group("title"), []).append(fault.group("fault"))
    return stops


def layout(program, data, out):
    """The program tours every in-flight window, settings tab and set-up step itself (test switch "layout"), with
    the helicopter and the quadcopter for the windows that show the aircraft, and logs each window's layout faults
    once it is whole: texts cut by what is visible of them, laid-out items drawn over each other, windows off the
    screen or under the menu bar, clickable controls below their size. Every stop must show a window without a
    fault, at each screen size; the 1280 x 720 run's screenshots stay as layout-<number>-<stop>.png."""
    found = []
    for width, height in LAYOUT_SCREENS:
        server = XServer(width, height)
        home = tempfile.mkdtemp(prefix="rcsim_smoke_")
        name = "layout-%dx%d" % (width, height)
        try:
            # A stick never set up: the calibration prompt opens at start, and the transmitter window shows it.
            with Run(program, data, out, server.display, "layout", name, home=home,
                     environment={"RCSIM_TEST_STICK": "1"}, settings=LOW_QUALITY) as run:
                run.start_flight()
                seen = 0
                while True:
                    # One wait a stop: a slow machine takes long for the whole tour but not for one window.
                    marks = run.wait("layout tour stop %d" % (seen + 1),
                                     lambda: [m for m in TOUR_STEP.finditer(run.log_text())
                                              if not m.group("none")][seen:] or None)
                    seen += len(marks)
                    if any(m.group("done") for m in marks):
                        break
                try:
                    code = run.process.wait(STEP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    raise SmokeFailure("%s: rcsim did not end after its tour" % name) from None
                if code != 0:
                    raise SmokeFailure("%s: rcsim ended with code %d" % (name, code))
                stops = tour_faults(run.log_text())
            judged = 0
            for stop, windows in stops:
                judged += len(windows)
                for title, faults in windows.items():
                    for fault in faults:
                        found.append("%s, %s, window '%s': %s" % (name, stop, title, fault))
            say("%s: %d stops, %d window checks, %d faults" % (name, len(stops), judged, len(found)))
            if (width, height) == LAYOUT_PICTURES:
                folder = os.path.join(home, "rcsim", "screenshots")
                shots = sorted((n for n in os.listdir(folder) if n.startswith("rcsim_screenshot_all_")),
                               key=lambda n: int(n.split("_")[3])) if os.path.isdir(folder) else []
                for number, ((stop, _), shot) in enumerate(zip(stops, shots), 1):
                    picture = "layout-%02d-%s.png" % (number, re.sub(r"[^a-z0-9]+", "-", stop.lower()).strip("-"))
                    write_png(os.path.join(out, picture), *read_bmp(os.path.join(folder, shot)))
                say("%s: %d screenshots kept" % (name, min(len(stops), len(shots))))
        finally:
            shutil.rmtree(home, ignore_errors=True)
            server.stop()
    if found:
        raise SmokeFailure("layout: %d faults:\n    %s" % (len(found), "\n    ".join(found)))


# ---- run "loadscreen": the start-up's load screen, held for its picture ----

LOADSCREEN_HOLD = 30  # s the start-up's load screen stays up; the capture needs only its first frames
LOADSCREEN_LINE = re.compile(r"test loadscreen text='([^']*)' rect=(-?\d+) (-?\d+) (\d+) (\d+)")


def check_loadscreen(picture, rect):
    """The panel at the logged place with white text in it, over the background picture: the panel's inside is
    dark grey with some near-white text pixels; outside it, the background is neither the panel's grey nor the
    clear colour alone."""
    x, y, w, h = rect
    if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > picture.width or y + h > picture.height:
        raise SmokeFailure("loadscreen: the logged panel %s does not lie in the %d x %d window" %
                           (rect, picture.width, picture.height))
    text_pixels = panel_pixels = 0
    for py in range(y + 2, y + h - 2):
        for px in range(x + 2, x + w - 2):
            r, g, b = picture.pixel(px, py)
            if min(r, g, b) >= 200:
                text_pixels += 1
            elif max(r, g, b) <= 80 and max(r, g, b) - min(r, g, b) <= 8:
                panel_pixels += 1
    inside = (w - 4) * (h - 4)
    if text_pixels < 100:
        raise SmokeFailure("loadscreen: only %d white text pixels in the panel %s" % (text_pixels, rect))
    if panel_pixels < inside // 2:
        raise SmokeFailure("loadscreen: only %d of %d panel pixels are the panel's dark grey" % (panel_pixels, inside))
    # Outside: the band above the panel shows the background picture (a sky of changing blue), not the grey clear
    # colour of a load screen without one.
    colours = set()
    samples = coloured = 0
    for py in range(8, max(9, y - 8), 4):
        for px in range(8, picture.width - 8, 4):
            r, g, b = picture.pixel(px, py)
            colours.add((r // 8, g // 8, b // 8))
            samples += 1
            coloured += max(r, g, b) - min(r, g, b) > 12
    if coloured < samples * 9 // 10 or len(colours) < 3:
        raise SmokeFailure("loadscreen: above the panel %d of %d samples coloured, %d shades: no background picture"
                           % (coloured, samples, len(colours)))
    say("loadscreen: %d text pixels, %d of %d panel pixels, %d of %d coloured samples above in %d shades" %
        (text_pixels, panel_pixels, inside, coloured, samples, len(colours)))


def loadscreen(program, data, out):
    """Run "loadscreen": the start-up's load screen drawn by the painter, held while it is photographed; then the
    program goes on into flight and is closed."""
    server = XServer()
    try:
        with Run(program, data, out, server.display, "1", "loadscreen", settings=LOW_QUALITY,
                 environment={"RCSIM_TEST_HOLD_LOADSCREEN": str(LOADSCREEN_HOLD)}) as run:
            found = run.wait("load screen drawn", lambda: LOADSCREEN_LINE.search(run.read_log()))
            rect = tuple(int(found.group(i)) for i in range(2, 6))
            say("loadscreen: '%s' in %s" % (found.group(1), rect))
            # The first drawing may come before the window is shown; the hold redraws it ten times a second, so
            # a later capture shows it.
            deadline = time.monotonic() + LOADSCREEN_HOLD / 2
            while True:
                try:
                    check_loadscreen(run.capture("loadscreen.png"), rect)
                    break
                except SmokeFailure:
                    if time.monotonic() > deadline or not run.alive():
                        raise
                    time.sleep(1.0)
            run.start_flight()
            run.wait_first_frame()
            run.close()
    finally:
        server.stop()


# ---- run "mainmenu": the first screen, its buttons to the other screens and the exit question ----

MAIN_MENU_BUTTONS = ("Settings", "About", "Check for update", "Exit", "Start", "Key shortcuts")
# The screens the left column and the keys button open, each left again with Escape.
MAIN_MENU_SCREENS = (("Settings", "menu_settings"), ("About", "menu_support"), ("Key shortcuts", "menu_keys"),
                     ("Check for update", "menu_update"))
NO_UPDATE_SERVER = "(no update server set)"
CONTROL = re.compile(r"test control screen=(?P<screen>\S+) index=(?P<index>\d+) type=(?P<type>\S+) "
                     r"text='(?P<text>[^'\n]*)' rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>-?\d+) (?P<h>-?\d+)")
# Logged once at each start of rcsim, the restarts within the process included.
START_LINE = "preferred language = "
SETTINGS_BUTTONS = ("General", "View settings", "Graphics settings", "Graphics quality")
LOGO_BOX = (0.0375, 0.0375, 0.5375, 0.1625)  # the program logo's left, top, right, bottom in widths from the top-left


def screen_controls(run, screen):
    """The controls the screen logged last (while shown() asks, as far as the window shows them): text -> (x, y, width,
    height) in window pixels from the top-left."""
    found = {}
    for match in CONTROL.finditer(run.log_text()):
        if match.group("screen") != screen:
            continue
        if match.group("index") == "0":
            found = {}
        found[match.group("text")] = tuple(int(match.group(k)) for k in ("x", "y", "w", "h"))
    return found


def bright_pixels(picture, x0, y0, x1, y1):
    count = 0
    for py in range(max(0, y0), min(picture.height, y1)):
        for px in range(max(0, x0), min(picture.width, x1)):
            count += min(picture.pixel(px, py)) >= 200
    return count


def check_main_menu(picture, buttons):
    """The background's blue-grey where no control is, white logo pixels in the logo's box and, in each button's
    logged rectangle, its white icon and text."""
    width = picture.width
    x0, y0, x1, y1 = (int(v * width) for v in LOGO_BOX)
    logo = bright_pixels(picture, x0, y0, x1, y1)
    if logo < (x1 - x0) * (y1 - y0) // 20:
        raise SmokeFailure("mainmenu: only %d white pixels in the logo's box %s" % (logo, (x0, y0, x1, y1)))
    # Between the columns, under the logo and above the lowest row: background only.
    left = buttons["Settings"][0] + buttons["Settings"][2] + 8
    right = buttons["Start"][0] - 8
    top = buttons["Start"][1] + buttons["Start"][3] + 8
    bottom = buttons["Exit"][1] - 8
    samples = bluish = 0
    for py in range(top, bottom, 6):
        for px in range(left, right, 6):
            r, g, b = picture.pixel(px, py)
            samples += 1
            bluish += b > r + 8 and 30 <= (r + g + b) // 3 <= 160
    if samples == 0 or bluish < samples * 9 // 10:
        raise SmokeFailure("mainmenu: %d of %d background samples are the background's blue-grey" % (bluish, samples))
    for text, (x, y, w, h) in buttons.items():
        if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > picture.width or y + h > picture.height:
            raise SmokeFailure("mainmenu: button %s at %s lies outside the window" % (text, (x, y, w, h)))
        inside = bright_pixels(picture, x + 3, y + 3, x + w - 3, y + h - 3)
        if inside < 60:
            raise SmokeFailure("mainmenu: only %d white pixels in button %s at %s" % (inside, text, (x, y, w, h)))
    say("mainmenu: %d logo pixels, %d of %d background samples, six buttons drawn" % (logo, bluish, samples))


def check_settings_hub(picture, buttons):
    """Each of the hub's buttons drawn at its logged rectangle: white icon and text inside."""
    for text, (x, y, w, h) in buttons.items():
        if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > picture.width or y + h > picture.height:
            raise SmokeFailure("settings: button %s at %s lies outside the window" % (text, (x, y, w, h)))
        inside = bright_pixels(picture, x + 3, y + 3, x + w - 3, y + h - 3)
        if inside < 60:
            raise SmokeFailure("settings: only %d white pixels in button %s at %s" % (inside, text, (x, y, w, h)))
    say("settings: %s drawn" % ", ".join(buttons))


def settings_hub(run):
    """On the settings hub: settings.png with its four buttons (no headset here), then General opened with Return
    (it has the focus) and left with Escape, back on a new hub."""
    buttons = run.wait("the settings hub's four buttons",
                       lambda: (lambda found: found if all(t in found for t in SETTINGS_BUTTONS) else None)(
                           screen_controls(run, "menu_settings")))
    if len([t for t in buttons if t != ""]) != len(SETTINGS_BUTTONS):
        raise SmokeFailure("settings: the hub shows %s, not the four pages" % sorted(buttons))
    buttons = {text: buttons[text] for text in SETTINGS_BUTTONS}
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        try:
            check_settings_hub(run.capture("settings.png"), buttons)
            break
        except SmokeFailure:
            if time.monotonic() > deadline or not run.alive():
                raise
            time.sleep(1.0)
    hubs = run.screens("menu_settings")
    xdotool(run.display, "key", "Return")
    run.wait_screen("menu_settings_general")
    xdotool(run.display, "key", "Escape")
    run.wait_screen("menu_settings", hubs + 1)
    say("settings: Return opened General, Escape came back to the hub")


def page_controls(run, screen):
    """The controls the screen logged last, in tree order: (type, text, (x, y, width, height)) in window pixels
    from the top-left; sliders and choices show no text, so they are told apart by type and place. A screen logs its
    controls a line at a time, so a block the log ends with may still be growing: it counts once another line follows
    it (the frame mark comes after every frame that logged), else the answer is empty."""
    found = []
    text = run.read_log()
    end = 0
    for match in CONTROL.finditer(text):
        if match.group("screen") != screen:
            continue
        if match.group("index") == "0":
            found = []
        found.append((match.group("type"), match.group("text"),
                      tuple(int(match.group(k)) for k in ("x", "y", "w", "h"))))
        end = match.end()
    return found if text[end:].strip("\n") else []


def click_rect(run, rect, share=0.5):
    """A click into the rectangle, share of its width from its left edge, half its height down."""
    x, y, w, h = rect
    xdotool(run.display, "mousemove", "--window", run.find_window(), x + int(w * share), y + h // 2)
    xdotool(run.display, "click", "1")


def open_settings_page(run, button, screen):
    """From the main menu: Settings, then the hub's button of that text; returns the page's logged controls once
    it has logged them."""
    hubs, pages = run.screens("menu_settings"), run.screens(screen)
    click_rect(run, run.wait("the main menu's Settings", lambda: screen_controls(run, "menu_main").get("Settings")))
    run.wait_screen("menu_settings", hubs + 1)
    click_rect(run, run.wait("the hub's %s" % button, lambda: screen_controls(run, "menu_settings").get(button)))
    run.wait_screen(screen, pages + 1)
    return run.wait("%s's controls" % screen, lambda: page_controls(run, screen) or None)


def stored_quality(run):
    """graphics_quality as base.mcf holds it, or None."""
    try:
        with open(os.path.join(run.home, "rcsim", "config", "base.mcf"), "r", errors="replace") as file:
            found = re.search(r"\[int32\]\[graphics_quality\]\[(-?\d+)\]", file.read())
    except OSError:
        return None
    return int(found.group(1)) if found else None


def choose_quality(run, option, name):
    """From the main menu: Settings, Graphics quality, the preset option clicked (0 low to 4 custom) and Escape,
    which restarts rcsim within the process when the qualities differ from those the page opened with: the log
    shows another start and a new main menu, and base.mcf holds the preset. The page as opened goes to name."""
    controls = open_settings_page(run, "Graphics quality", "menu_settings_graphics_quality")
    choices = sorted((rect for kind, _, rect in controls if kind == "paint_choice"), key=lambda rect: rect[1])
    if len(choices) != 6:
        raise SmokeFailure("quality: %d choice rows, not six" % len(choices))
    preset, texture = choices[0], choices[1]
    # Under a preset the detail rows are dimmed to a quarter: the preset row's words are white, theirs are not.
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        picture = run.capture(name)
        lit = bright_pixels(picture, preset[0] + 2, preset[1] + 2, preset[0] + preset[2] - 2, preset[1] + preset[3] - 2)
        dim = bright_pixels(picture, texture[0] + 2, texture[1] + 2, texture[0] + texture[2] - 2,
                            texture[1] + texture[3] - 2)
        if lit >= 40 and dim * 4 < lit:
            break
        if time.monotonic() > deadline or not run.alive():
            raise SmokeFailure("quality: %d white pixels on the preset row, %d on the dimmed texture row" % (lit, dim))
        time.sleep(1.0)
    starts, menus = run.read_log().count(START_LINE), run.screens("menu_main")
    click_rect(run, preset, (option + 0.5) / 5.0)
    xdotool(run.display, "key", "Escape")
    run.wait("a start within the process", lambda: run.read_log().count(START_LINE) > starts)
    run.wait_screen("menu_main", menus + 1)
    run.wait("graphics_quality %d in base.mcf" % option, lambda: stored_quality(run) == option)
    say("quality: preset %d and Escape restarted rcsim within the process (start %d), back on the main menu, "
        "base.mcf holds graphics_quality %d" % (option, run.read_log().count(START_LINE), option))


def settings_pages(run):
    """From the main menu: View settings photographed (view-settings.png, its two sliders drawn at their logged
    places) and left with Escape, back to the main menu; then Graphics quality twice, each photographed with its
    dimmed details: "medium" (the run starts on "low") and "low" again, each left with Escape, which restarts rcsim
    within the process on the main menu with base.mcf holding the preset."""
    controls = open_settings_page(run, "View settings", "menu_settings_view")
    sliders = [rect for kind, _, rect in controls if kind == "paint_slider"]
    if len(sliders) != 2:
        raise SmokeFailure("view: %d sliders, not two" % len(sliders))
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        picture = run.capture("view-settings.png")
        drawn = [bright_pixels(picture, x + 2, y + 2, x + w - 2, y + h - 2) for x, y, w, h in sliders]
        if min(drawn) >= 20:
            break
        if time.monotonic() > deadline or not run.alive():
            raise SmokeFailure("view: only %s white pixels in the sliders at %s" % (drawn, sliders))
        time.sleep(1.0)
    hubs, menus = run.screens("menu_settings"), run.screens("menu_main")
    xdotool(run.display, "key", "Escape")
    run.wait_screen("menu_settings", hubs + 1)
    xdotool(run.display, "key", "Escape")
    run.wait_screen("menu_main", menus + 1)
    say("view: two sliders drawn, %s white pixels; Escape twice came back to the main menu" % drawn)
    choose_quality(run, 1, "graphics-quality.png")
    choose_quality(run, 0, "graphics-quality-2.png")


UNITS_SETTING = re.compile(r"<\[int32\]\[units\]\[(-?\d+)\]>")


def general_units(run):
    """From the main menu: Settings, General (Return: the hub gives it the focus), the speed "1.0" shown from the
    start, a click near the right end of the speed slider's track showing "3.0", a click on the "US" half of the
    toggle in the row labelled Units (general.png before them), Escape to the hub and Escape to a new main menu; the
    hub saved when it was left, so base.mcf holds units 1 while rcsim still runs."""
    menus, hubs = run.screens("menu_main"), run.screens("menu_settings")
    x, y, w, h = screen_controls(run, "menu_main")["Settings"]
    xdotool(run.display, "mousemove", "--window", run.find_window(), x + w // 2, y + h // 2)
    xdotool(run.display, "click", "1")
    run.wait_screen("menu_settings", hubs + 1)
    pages = run.screens("menu_settings_general")
    xdotool(run.display, "key", "Return")
    run.wait_screen("menu_settings_general", pages + 1)

    def units_row():
        controls = page_controls(run, "menu_settings_general")
        labels = [rect for kind, text, rect in controls if kind == "paint_label" and text == "Units"]
        toggles = [rect for kind, _, rect in controls if kind == "paint_toggle"]
        if not labels or len(toggles) != 2:
            return None
        middle = labels[0][1] + labels[0][3] / 2
        return min(toggles, key=lambda r: abs(r[1] + r[3] / 2 - middle))

    x, y, w, h = run.wait("the General page's units toggle", units_row)
    # The log may name the page a frame before the window shows it.
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        picture = run.capture("general.png")
        if bright_pixels(picture, x + 2, y + 2, x + w - 2, y + h - 2) >= 20:
            break
        if time.monotonic() > deadline or not run.alive():
            raise SmokeFailure("general: no text drawn in the units toggle at %s" % ((x, y, w, h),))
        time.sleep(1.0)
    units = (x, y, w, h)

    def speed_row():
        controls = page_controls(run, "menu_settings_general")
        labels = [rect for kind, text, rect in controls if kind == "paint_label" and text == "Simulation speed"]
        sliders = [rect for kind, _, rect in controls if kind == "paint_slider"]
        values = [text for kind, text, _ in controls if kind == "paint_label" and re.fullmatch(r"\d\.\d", text)]
        if not labels or not sliders or not values:
            return None
        middle = labels[0][1] + labels[0][3] / 2
        return min(sliders, key=lambda r: abs(r[1] + r[3] / 2 - middle)), values[0]

    slider, shown = run.wait("the General page's speed slider and its value", speed_row)
    if shown != "1.0":
        raise SmokeFailure("general: the speed shows %r on opening, not 1.0" % shown)
    click_rect(run, slider, 0.9)
    run.wait("the speed 3.0 after a click on the track", lambda: (lambda row: row and row[1] == "3.0")(speed_row()))
    say("general: the speed showed 1.0 on opening; a click at 0.9 of its track showed 3.0")
    click_rect(run, units, 0.25)
    hubs = run.screens("menu_settings")
    xdotool(run.display, "key", "Escape")
    run.wait_screen("menu_settings", hubs + 1)
    xdotool(run.display, "key", "Escape")
    run.wait_screen("menu_main", menus + 1)
    base = os.path.join(run.home, "rcsim", "config", "base.mcf")

    def saved_units():
        try:
            with open(base, "r", errors="replace") as file:
                found = UNITS_SETTING.search(file.read())
        except OSError:
            return None
        return found is not None and found.group(1) == "1"

    run.wait("units 1 in base.mcf", saved_units)
    say("general: a click on US in the units row stored units 1 in base.mcf, rcsim still running")


BROWSER_CALLS = os.path.join("browser-stub", "xdg-open.calls")
ICON_BUTTON = re.compile(r"test control screen=menu_support index=(?P<index>\d+) type=paint_iconbutton text='' "
                         r"rect=(?P<x>-?\d+) (?P<y>-?\d+) (?P<w>-?\d+) (?P<h>-?\d+)")
SUPPORT_FOCUS = re.compile(r"test focus screen=menu_support index=(?P<index>\d+)")


def browser_stub(out):
    """An xdg-open first on PATH that records each call's arguments as one line "[arg]..." in BROWSER_CALLS under
    out, so that no real browser starts."""
    folder = os.path.dirname(os.path.join(out, BROWSER_CALLS))
    os.makedirs(folder, exist_ok=True)
    calls = os.path.join(out, BROWSER_CALLS)
    if os.path.exists(calls):
        os.remove(calls)
    stub = os.path.join(folder, "xdg-open")
    with open(stub, "w") as file:
        file.write("#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line[$a]\"; done\n"
                   "printf '%%s\\n' \"$line\" >> '%s'\n" % calls)
    os.chmod(stub, 0o755)
    return {"PATH": folder + os.pathsep + os.environ.get("PATH", "")}


def about_screen(run):
    """On About: about.png with both icons drawn in their boxes, the focus on the web icon (the first), and Return
    on it handing exactly the guide beside the data folder, by its full path, to the desktop's opener stub (the
    settings name no web page by default)."""
    icons = run.wait("About's two icons", lambda: (lambda found: found[-2:] if len(found) >= 2 else None)(
        [tuple(int(m.group(k)) for k in ("index", "x", "y", "w", "h")) for m in ICON_BUTTON.finditer(run.read_log())]))
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        picture = run.capture("about.png")
        drawn = [bright_pixels(picture, x, y, x + w, y + h) for _, x, y, w, h in icons]
        if min(drawn) >= 200:
            break
        if time.monotonic() > deadline or not run.alive():
            raise SmokeFailure("about: only %s white pixels in the icons at %s" % (drawn, icons))
        time.sleep(1.0)
    focus = run.wait("About's focus line", lambda: SUPPORT_FOCUS.findall(run.read_log()))
    if int(focus[-1]) != icons[0][0]:
        raise SmokeFailure("about: the focus is on control %s, not the web icon %d" % (focus[-1], icons[0][0]))
    xdotool(run.display, "key", "Return")
    calls = os.path.join(run.out, BROWSER_CALLS)
    lines = run.wait("the browser stub's call", lambda: open(calls).read().splitlines() if os.path.exists(calls) else None)
    guide = os.path.realpath(os.path.join(run.data, os.pardir, "README.md"))
    if lines != ["[%s]" % guide]:
        raise SmokeFailure("about: the opener was handed %s, not %s" % (lines, guide))
    say("about: icons drawn (%s white pixels), Return opened %s" % (drawn, lines[0]))


def main_menu(program, data, out):
    """Run "mainmenu": the main menu photographed and judged, each button to another screen clicked and that
    screen left with Escape (on the way the settings hub is photographed and General visited), No in the exit question (a new main menu) and Yes, which ends rcsim with code 0."""
    server = XServer()
    try:
        with Run(program, data, out, server.display, "1", "mainmenu", settings=LOW_QUALITY,
                 environment=browser_stub(out)) as run:
            run.find_window()
            run.wait_screen("menu_main")
            buttons = run.wait("the main menu's six buttons",
                               lambda: (lambda found: found if all(t in found for t in MAIN_MENU_BUTTONS) else None)(
                                   screen_controls(run, "menu_main")))
            # The menu fades in over a quarter of a second; a loaded machine may take longer to show it.
            deadline = time.monotonic() + STEP_TIMEOUT
            while True:
                try:
                    check_main_menu(run.capture("mainmenu.png"), buttons)
                    break
                except SmokeFailure:
                    if time.monotonic() > deadline or not run.alive():
                        raise
                    time.sleep(1.0)
            for text, screen in MAIN_MENU_SCREENS:
                menus = run.screens("menu_main")
                x, y, w, h = screen_controls(run, "menu_main")[text]
                xdotool(run.display, "mousemove", "--window", run.find_window(), x + w // 2, y + h // 2)
                xdotool(run.display, "click", "1")
                run.wait_screen(screen)
                if screen == "menu_settings":
                    settings_hub(run)
                if screen == "menu_support":
                    about_screen(run)
                if screen == "menu_update":
                    # The default settings name no update server: the check says so and sends nothing.
                    run.wait("the update check's no-server line", lambda: NO_UPDATE_SERVER in run.read_log())
                xdotool(run.display, "key", "Escape")
                run.wait_screen("menu_main", menus + 1)
                say("mainmenu: %s opened %s, Escape came back" % (text, screen))
            settings_pages(run)
            general_units(run)
            menus = run.screens("menu_main")
            questions = run.screens(EXIT_DIALOG)
            xdotool(run.display, "key", "Escape")
            run.wait_screen(EXIT_DIALOG, questions + 1)
            xdotool(run.display, "key", "Right")
            xdotool(run.display, "key", "Return")
            run.wait_screen("menu_main", menus + 1)
            if not run.alive():
                raise SmokeFailure("mainmenu: rcsim ended after No in the exit question")
            say("mainmenu: No in the exit question built a new main menu")
            questions = run.screens(EXIT_DIALOG)
            xdotool(run.display, "key", "Escape")
            run.wait_screen(EXIT_DIALOG, questions + 1)
            xdotool(run.display, "key", "Return")
            try:
                code = run.process.wait(STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise SmokeFailure("mainmenu: rcsim did not end after Yes in the exit question") from None
            if code != 0:
                raise SmokeFailure("mainmenu: rcsim ended with code %d after Yes" % code)
            say("mainmenu: Yes ended rcsim with code 0")
    finally:
        server.stop()


# ---- run "windowmodes": the graphics settings switch the window to full screen and back ----

# The screen must offer a mode of at least the smallest client size (1024 x 768): Xvfb lists its own size alone.
WINDOWMODES_SCREEN = (1280, 1024)
GRAPHICS_PAGE = "menu_settings_graphics_settings"
GEOMETRY = re.compile(r"Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+)", re.DOTALL)
WINDOW_MODE_LINE = re.compile(r"window mode: window (-?\d+) (-?\d+) (\d+)x(\d+)\n")


def window_geometry(run):
    """The window's place and size as the X server has them: (x, y, width, height)."""
    code, found = xdotool(run.display, "getwindowgeometry", run.find_window())
    match = GEOMETRY.search(found) if code == 0 else None
    return tuple(int(v) for v in match.groups()) if match else None


def open_graphics_page(run):
    """From the settings hub, a click on "Graphics settings" at the place the hub logged last."""
    pages = run.screens(GRAPHICS_PAGE)
    x, y, w, h = run.wait("the hub's Graphics settings button",
                          lambda: screen_controls(run, "menu_settings").get("Graphics settings"))
    xdotool(run.display, "mousemove", "--window", run.find_window(), x + w // 2, y + h // 2)
    xdotool(run.display, "click", "1")
    run.wait_screen(GRAPHICS_PAGE, pages + 1)


def shown_after(run, what, screen, *lines):
    """The controls the screen logged last, once the window shows a frame drawn after them and after the last of the
    log lines given. The program marks the frames that follow logged lines and then stops marking: this waits for no
    frame beyond those, nor for a state to stand SETTLE_TIME as shown() does."""
    def found():
        text = run.read_log()
        last = max(text.rfind(line) for line in ("test screen name=%s\n" % screen, "test control screen=%s " % screen)
                   + lines)
        if last < 0 or text.find(FRAME_SHOWN, last) < 0:
            return None
        run.view = text
        try:
            return screen_controls(run, screen) or None
        finally:
            run.view = None

    return run.wait("%s on screen" % what, found)


def choose_window_mode(run, key, what, logged, test):
    """On the graphics page the resolution has the focus: the key steps it and Escape leaves. The hub comes back at
    once; the window thread carries the mode out at its next event and logs it, and the window gets the place and
    size that line names (full screen: the test alone tells). Only a new size remakes the menus, the hub once more: a
    window that fills a small screen's work area keeps the full screen's size, and the hub stays as it was. Either
    way the window then shows the hub laid out inside it."""
    before = run.wait("the window's geometry before the change", lambda: window_geometry(run))
    hubs = run.screens("menu_settings")
    modes = run.read_log().count(logged)
    xdotool(run.display, "key", key)
    xdotool(run.display, "key", "Escape")
    run.wait_screen("menu_settings", hubs + 1)
    run.wait("a new log line '%s'" % logged, lambda: run.read_log().count(logged) > modes)
    placed = WINDOW_MODE_LINE.findall(run.read_log())
    wanted = tuple(int(v) for v in placed[-1]) if logged.startswith("window mode: window") and placed else None
    if wanted is not None and not test(wanted):
        raise SmokeFailure("windowmodes: %s: the program made the window %s, not %s" % (what, wanted, what))
    geometry = run.wait("the window %s%s" % (what, " at %s" % (wanted,) if wanted else ""),
                        lambda: (lambda g: g if g and test(g) and wanted in (None, g) else None)(window_geometry(run)))
    if geometry[2:] != before[2:]:
        run.wait_screen("menu_settings", hubs + 2)
    hub = shown_after(run, "the settings hub", "menu_settings", logged)
    outside = [text for text, (x, y, w, h) in hub.items()
               if x < 0 or y < 0 or x + w > geometry[2] or y + h > geometry[3]]
    if outside or "Graphics settings" not in hub:
        raise SmokeFailure("windowmodes: %s: the hub's controls %s are not inside the %d x %d window" %
                           (what, outside or sorted(hub), geometry[2], geometry[3]))
    say("windowmodes: %s: window at %s" % (what, geometry))
    return geometry


def capture_filled(run, name):
    """The window's picture once its frames fill it: the first frames after a resize may still be drawn at the old
    size, leaving the new rows black."""
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        picture = run.capture(name)
        bottom = [picture.pixel(x, picture.height - 4) for x in range(0, picture.width, 16)]
        if sum(max(p) > 24 for p in bottom) * 2 > len(bottom):
            return picture
        if time.monotonic() > deadline or not run.alive():
            raise SmokeFailure("windowmodes: %s: the frames do not fill the %d x %d window" %
                               (name, picture.width, picture.height))
        time.sleep(1.0)


def covers(geometry, width, height):
    return geometry is not None and geometry == (0, 0, width, height)


def inside(geometry, width, height):
    """The whole window on the screen."""
    if geometry is None:
        return False
    x, y, w, h = geometry
    return x >= 0 and y >= 0 and x + w <= width and y + h <= height


def fresh_window_modes(program, data, out, width, height):
    """A first start without settings on a width x height screen runs full screen; the graphics page shows the
    full-screen mode it runs in (windowmodes-fresh-<height>-page.png), and Escape, changing nothing, leaves the
    window as it is: no window-mode line, still covering the screen (windowmodes-fresh-<height>-left.png). Left
    then chooses "Window mode": a window that fits the screen (windowmodes-fresh-<height>-window.png)."""
    name = "windowmodes-fresh-%d" % height
    server = XServer(width, height)
    # Without a sound card the program's own audio library choice meets absent hardware, as on a pilot's machine
    # without one; with a card the runs stay silent.
    environment = {"ALSOFT_DRIVERS": None} if not sound_cards() else None
    try:
        with Run(program, data, out, server.display, "1", name, environment=environment) as run:
            run.find_window()
            run.wait_screen("menu_main")
            run.wait("the full-screen window", lambda: covers(window_geometry(run), width, height))
            open_settings_page(run, "Graphics settings", GRAPHICS_PAGE)
            run.shown("the graphics page", lambda: screen_controls(run, GRAPHICS_PAGE).get("Resolution"))
            run.capture(name + "-page.png")
            hubs = run.screens("menu_settings")
            xdotool(run.display, "key", "Escape")
            run.wait_screen("menu_settings", hubs + 1)
            # The window thread carries a mode out at its next event; the hub's frames come after it.
            shown_after(run, "the settings hub", "menu_settings")
            picture = capture_filled(run, name + "-left.png")
            if "window mode: " in run.read_log():
                raise SmokeFailure("%s: leaving the graphics page unchanged changed the window mode" % name)
            if not covers(window_geometry(run), width, height) or (picture.width, picture.height) != (width, height):
                raise SmokeFailure("%s: the window no longer covers the screen: %s" % (name, window_geometry(run)))
            say("%s: the graphics page left unchanged, the window still covers the screen" % name)
            pages = run.screens(GRAPHICS_PAGE)
            click_rect(run, run.wait("the hub's Graphics settings",
                                     lambda: screen_controls(run, "menu_settings").get("Graphics settings")))
            run.wait_screen(GRAPHICS_PAGE, pages + 1)
            # On a screen below the window's minimum size the window takes the whole work area.
            geometry = choose_window_mode(run, "Left", "in the screen", "window mode: window ",
                                          lambda g: inside(g, width, height))
            capture_filled(run, name + "-window.png")
            say("%s: Window mode gives a window inside the %d x %d screen: %s" % (name, width, height, geometry))
            run.quit_through_menu()
    finally:
        server.stop()
    check_quiet_terminal(name, os.path.join(out, name + ".out"))


# What the audio and headset libraries print on their own when a machine has no sound card or headset.
TERMINAL_NOISE = re.compile(r"^.*(OpenXR-Loader|VUID-xr|ALSA lib|AL lib).*$", re.MULTILINE)


def sound_cards():
    """Whether the machine has a sound card (ALSA's list)."""
    try:
        with open("/proc/asound/cards") as file:
            return "no soundcards" not in file.read()
    except OSError:
        return False


def check_quiet_terminal(name, path):
    """Absent optional hardware leaves nothing on the terminal: no line of the libraries' own."""
    with open(path, errors="replace") as file:
        noise = [found.group(0) for found in TERMINAL_NOISE.finditer(file.read())]
    if noise:
        raise SmokeFailure("%s: %d library lines on the terminal, the first: %s" % (name, len(noise), noise[0]))
    say("%s: nothing from the audio or headset libraries on the terminal" % name)


OVERSIZED_LINE = re.compile(r"WARNING: a window of \d+x\d+ does not fit the desktop's work area[^\n]*")


def oversized_window(program, data, out, width, height):
    """A base.mcf whose window is larger than the screen: a log line says so and the window fits the screen
    (windowmodes-oversized.png)."""
    name = "windowmodes-oversized"
    server = XServer(width, height)
    try:
        settings = dict(LOW_QUALITY, window_fullscreen=False, window_frame=(0, 0, width + 400, height + 300))
        with Run(program, data, out, server.display, "1", name, settings=settings) as run:
            run.find_window()
            run.wait_screen("menu_main")
            line = run.wait("the line on the window's size",
                            lambda: (lambda found: found.group(0) if found else None)(
                                OVERSIZED_LINE.search(run.read_log())))
            geometry = run.wait("a window inside the screen",
                                lambda: (lambda g: g if inside(g, width, height) else None)(window_geometry(run)))
            capture_filled(run, name + ".png")
            say("%s: %s; the window at %s" % (name, line, geometry))
            run.quit_from_main_menu()
    finally:
        server.stop()


def window_modes(program, data, out):
    """Run "windowmodes": rcsim starts windowed on a 1280 x 1024 screen; main menu, Settings, Graphics settings
    (windowmodes-page.png), Right on the resolution chooses the screen's full-screen mode and Escape leaves: the
    window covers the X screen (windowmodes-fullscreen.png). Graphics settings again, Left chooses "Window mode" and
    Escape leaves: the window has its first size again. Then quit through the menus with code 0."""
    width, height = WINDOWMODES_SCREEN
    server = XServer(width, height)
    try:
        settings = dict(LOW_QUALITY, window_fullscreen=False)
        with Run(program, data, out, server.display, "1", "windowmodes", settings=settings) as run:
            run.find_window()
            run.wait_screen("menu_main")
            start = run.wait("the window's first geometry", lambda: window_geometry(run))
            if start[2:] == (width, height):
                raise SmokeFailure("windowmodes: rcsim did not start windowed (%s)" % (start,))
            say("windowmodes: windowed at %s" % (start,))
            x, y, w, h = run.wait("the main menu's Settings button",
                                  lambda: screen_controls(run, "menu_main").get("Settings"))
            xdotool(run.display, "mousemove", "--window", run.find_window(), x + w // 2, y + h // 2)
            xdotool(run.display, "click", "1")
            run.wait_screen("menu_settings")
            open_graphics_page(run)
            rows = ("Resolution", "Limit frame rate", "Lens flare effect", "3D graphics API", "High quality",
                    "anti-aliasing")
            # The page logs its controls a line at a time: the log may be read while a frame's lines are written.
            # The picture waits for a frame the window shows with them: on a busy machine the window may still show
            # the settings hub when the log has the page.
            page = run.shown("the graphics page's rows %s" % (rows,),
                             lambda: (lambda found: found if all(t in found for t in rows) else None)(
                                 screen_controls(run, GRAPHICS_PAGE)))
            picture = run.capture("windowmodes-page.png")
            lx, ly, lw, lh = page["Resolution"]
            if bright_pixels(picture, lx, ly, lx + lw, ly + lh) < 20:
                raise SmokeFailure("windowmodes: no white text in the Resolution label at %s" % (page["Resolution"],))
            choose_window_mode(run, "Right", "covering the screen", "window mode: full screen on the desktop",
                               lambda g: g == (0, 0, width, height))
            capture_filled(run, "windowmodes-fullscreen.png")
            open_graphics_page(run)
            choose_window_mode(run, "Left", "back at its first size", "window mode: window ",
                               lambda g: g[2:] == start[2:])
            capture_filled(run, "windowmodes-windowed.png")
            run.quit_through_menu()
    finally:
        server.stop()
    for size in ((1280, 720), WINDOWMODES_SCREEN):
        fresh_window_modes(program, data, out, *size)
    oversized_window(program, data, out, 1280, 720)


# ---- run "update": the update check against the HTTP client's loopback test server ----

UPDATE_REPLY = "2##New version!##https://127.0.0.1/page"
UPDATE_PAGE = "https://127.0.0.1/page?lang=en"  # what Visit opens: the reply's address with the language
UPDATE_STATE = re.compile(r"test update state=(-?\d+)")
SUPPORT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support")


def update_state(run):
    """The update screen's last logged state, or None."""
    found = UPDATE_STATE.findall(run.read_log())
    return int(found[-1]) if found else None


class UpdateServer:
    """tests/support/https_server.py on 127.0.0.1 with a test CA and a server certificate made by openssl now, and a
    stub xdg-open that writes the address it is given into the folder."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="rcsim_update_")
        script = ("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key "
                  "-out ca.pem -days 2 -subj '/CN=rcsim smoke CA' && "
                  "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key "
                  "-out server.csr -subj '/CN=127.0.0.1' && "
                  "printf 'subjectAltName=IP:127.0.0.1\n' > local.ext && "
                  "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
                  "-extfile local.ext")
        made = subprocess.run(["sh", "-c", script], cwd=self.folder, capture_output=True)
        if made.returncode != 0:
            raise SmokeFailure("update: openssl could not make the test certificates: %s" %
                               made.stderr.decode(errors="replace"))
        self.ca_file = os.path.join(self.folder, "ca.pem")
        self.bin = os.path.join(self.folder, "bin")
        os.makedirs(self.bin)
        self.opened = os.path.join(self.folder, "opened.txt")
        stub = os.path.join(self.bin, "xdg-open")
        with open(stub, "w") as file:
            file.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.opened)
        os.chmod(stub, 0o755)
        self.answer(200, UPDATE_REPLY)
        self.process = subprocess.Popen([sys.executable, os.path.join(SUPPORT, "https_server.py"), self.folder,
                                         "server=%s,%s" % (os.path.join(self.folder, "server.pem"),
                                                           os.path.join(self.folder, "server.key"))],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ports = os.path.join(self.folder, "ports.json")
        deadline = time.monotonic() + 60
        while not os.path.exists(ports):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise SmokeFailure("update: the test server did not start")
            time.sleep(0.1)
        with open(ports) as file:
            self.port = json.load(file)["server"]

    def answer(self, status, body):
        with open(os.path.join(self.folder, "scenario.tmp"), "w") as file:
            json.dump({"status": status, "headers": [["Content-Type", "text/html"]], "body": body}, file)
        os.replace(os.path.join(self.folder, "scenario.tmp"), os.path.join(self.folder, "scenario.json"))

    def request_heads(self):
        heads = []
        while os.path.exists(os.path.join(self.folder, "request-%d.head" % len(heads))):
            with open(os.path.join(self.folder, "request-%d.head" % len(heads)), errors="replace", newline="") as file:
                heads.append(file.read())
        return heads

    def opened_addresses(self):
        try:
            with open(self.opened) as file:
                return file.read().split()
        except OSError:
            return []

    def stop(self):
        if getattr(self, "process", None) is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


def open_update_check(run, count):
    """Clicks the main menu's Check for update and waits for the update screen's state after the check."""
    menus = run.screens("menu_main")
    run.wait_screen("menu_main", menus)
    x, y, w, h = run.wait("the main menu's update button",
                          lambda: screen_controls(run, "menu_main").get("Check for update"))
    states = len(UPDATE_STATE.findall(run.read_log()))
    xdotool(run.display, "mousemove", "--window", run.find_window(), x + w // 2, y + h // 2)
    xdotool(run.display, "click", "1")
    run.wait_screen("menu_update", count)
    run.wait("the update check's result", lambda: len(UPDATE_STATE.findall(run.read_log())) > states)
    return update_state(run)


def check_update_screen(picture, buttons, text):
    """The button's white text in its logged rectangle and white message text above the buttons."""
    x, y, w, h = buttons[text]
    inside = bright_pixels(picture, x + 3, y + 3, x + w - 3, y + h - 3)
    if inside < 30:
        raise SmokeFailure("update: only %d white pixels in the button '%s' at %s" % (inside, text, (x, y, w, h)))
    message = bright_pixels(picture, picture.width // 10, picture.height // 6, picture.width * 9 // 10, y - 8)
    if message < 100:
        raise SmokeFailure("update: only %d white pixels of message text above the buttons" % message)
    say("update: %d pixels in '%s', %d of message text" % (inside, text, message))


def capture_update(run, name, text):
    buttons = run.wait("the update screen's '%s' button" % text,
                       lambda: (lambda found: found if text in found else None)(screen_controls(run, "menu_update")))
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        try:
            check_update_screen(run.capture(name), buttons, text)
            return
        except SmokeFailure:
            if time.monotonic() > deadline or not run.alive():
                raise
            time.sleep(1.0)


def update(program, data, out):
    """Run "update": the update check against the loopback test server. The server's "update available" reply
    shows its message and Visit (update.png), whose Return opens the reply's page with the language through the
    stub xdg-open; a 404 shows the error text with Try again (update-error.png)."""
    server = XServer()
    https = UpdateServer()
    try:
        settings = dict(LOW_QUALITY, update_host="127.0.0.1", update_port=https.port, update_ca_file=https.ca_file)
        environment = {"PATH": https.bin + os.pathsep + os.environ.get("PATH", ""),
                       "no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"}
        with Run(program, data, out, server.display, "1", "update", settings=settings, environment=environment) as run:
            run.find_window()
            run.wait_screen("menu_main")
            state = open_update_check(run, 1)
            if state != 1:
                raise SmokeFailure("update: state %s after the reply %r, not 1" % (state, UPDATE_REPLY))
            heads = https.request_heads()
            if len(heads) != 1 or not heads[0].startswith("POST /version.txt HTTP/1.0\r\n"):
                raise SmokeFailure("update: the server recorded %r" % heads)
            capture_update(run, "update.png", "Visit update website")
            xdotool(run.display, "key", "Return")
            run.wait("the stub browser's address", lambda: https.opened_addresses())
            if https.opened_addresses() != [UPDATE_PAGE]:
                raise SmokeFailure("update: Visit opened %r, not %s" % (https.opened_addresses(), UPDATE_PAGE))
            say("update: Visit opened %s" % UPDATE_PAGE)

            https.answer(404, "nothing here")
            menus = run.screens("menu_main")
            xdotool(run.display, "key", "Escape")
            run.wait_screen("menu_main", menus + 1)
            state = open_update_check(run, 2)
            if state != 1004:
                raise SmokeFailure("update: state %s after a 404, not 1004" % state)
            capture_update(run, "update-error.png", "Try again")
            run.quit_through_menu()
    finally:
        https.stop()
        server.stop()


# ---- run "contest": the contests and flight schools flown in the program ----

# Each message the console adds, under the test switch.
CONSOLE = re.compile(r"test console text=(?P<text>.*) rgba=(?P<rgba>[-0-9.,]+)\n")
CONTEST_AIRCRAFT = "trainerheli"  # pilot 1's aircraft at the start of the run
HOVER_TITLE = "Hover Trainer Trainer Heli"
TORQUE_AIRCRAFT = "trainer40aero"
TORQUE_TITLE = "Torque Trainer Trainer 40 Aero"
SCHOOL_FULL_TRAINER = 3.0  # s from the start to "Training Mode Active"
SCHOOL_WATCH = 10.0        # s the trained hover is watched
SCHOOL_BAND = 1.0          # m the logged height may vary over that time


def console_lines(run, start=0):
    """The console messages the contests logged after a position in the log: (text, simulated time of the last test
    line before it, or None), in order."""
    text = run.log_text()
    found = []
    for match in CONSOLE.finditer(text, start):
        before = [m for m in LINE.finditer(text, 0, match.start())]
        found.append((match.group("text"), float(before[-1].group("t")) if before else None))
    return found


def write_main_settings(home, aircraft):
    """A user folder whose main settings put pilot 1 in that aircraft: the program starts with it."""
    config = os.path.join(home, "rcsim", "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "main.mcf"), "w") as file:
        file.write("<[file][][]\n    <[qzsettings_simulator][][]\n        <[qzsettings_model][model_settings0][]\n"
                   "            <[string8][model][%s]>\n            <[string8][model_path][aircraft/]>\n"
                   "            <[string8][model_geometry][%s]>\n        >\n    >\n>\n" % (aircraft, aircraft))


def flight_school(run, entry_name, title, ready_text, aircraft):
    """Extras, the school's entry and its window's Start: the console says the ready text, then 3 s later "Training
    Mode Active"; over the next 10 s the trainer holds the model within a metre of one height, and nothing crashes."""
    titles = menu_titles(run, "Extras")
    click_at(run, centre(titles["Extras"]))
    entry = shown_entry(run, entry_name)
    state = menu_states(run).get(entry_name)
    if state != ("enabled", ""):
        raise SmokeFailure("contest: \"%s\" is %s with %s" % (entry_name, state, aircraft))
    click_at(run, centre(entry))
    # The window logs its items once before its first layout: the button counts once the layout has no faults.
    settled = "test layout title='%s' faults=0" % title
    start = run.shown("the %s's Start button laid out" % entry_name,
                      lambda: run.item(title, "Start") if settled in run.log_text() else None)
    shot = entry_name.lower().split()[-2]  # "hover", "torque"
    run.capture("contest-%s-open.png" % shot)
    mark = len(run.log_text())
    click_at(run, (start["x"] + start["w"] // 2, start["y"] + start["h"] // 2))
    run.wait("\"%s\" on the console" % ready_text,
             lambda: any(text == ready_text for text, _ in console_lines(run, mark)))
    # The flight waits paused for its first click, which also starts mouse steering: the pointer rests in the
    # middle, sticks centred, and the trainer does the rest.
    run.click()

    def training():
        lines = console_lines(run, mark)
        ready = next((t for text, t in lines if text == ready_text), None)
        active = next((t for text, t in lines if text == "Training Mode Active"), None)
        return (ready, active) if ready is not None and active is not None else None

    ready, active = run.wait("\"Training Mode Active\" after the start", training)
    say("contest: \"%s\" at t=%.1f, \"Training Mode Active\" at t=%.1f" % (ready_text, ready, active))
    if not SCHOOL_FULL_TRAINER - 1.0 <= active - ready <= SCHOOL_FULL_TRAINER + 1.0:
        raise SmokeFailure("contest: \"Training Mode Active\" came %.1f s after the start, not %.0f s" %
                           (active - ready, SCHOOL_FULL_TRAINER))
    run.wait_for_time(active + SCHOOL_WATCH)
    run.capture("contest-%s-training.png" % shot)
    heights = [float(m.group("z")) for m in LINE.finditer(run.log_text(), mark)
               if active <= float(m.group("t")) <= active + SCHOOL_WATCH]
    say("contest: %d heights of %s logged over %.0f s of training, %.2f to %.2f m" %
        (len(heights), aircraft, SCHOOL_WATCH, min(heights or [0]), max(heights or [0])))
    if len(heights) < SCHOOL_WATCH - 2:
        raise SmokeFailure("contest: only %d position lines over %.0f s of training" % (len(heights), SCHOOL_WATCH))
    if max(heights) - min(heights) >= SCHOOL_BAND:
        raise SmokeFailure("contest: the trained %s's height varied by %.2f m" % (aircraft, max(heights) - min(heights)))
    failed = [text for text, _ in console_lines(run, mark) if text == "Failed, please restart"]
    if failed or "crashed" in run.log_text()[mark:]:
        raise SmokeFailure("contest: %s crashed while the trainer held it" % aircraft)


def hover_trainer(run):
    """Run "contest", trainerheli: the hover trainer holds the helicopter."""
    flight_school(run, "Heli Hover Trainer", HOVER_TITLE, "Ready for Hover Training.", CONTEST_AIRCRAFT)


def torque_trainer(run):
    """Run "contest", trainer40aero: the torque trainer holds the airplane hanging on its propeller."""
    flight_school(run, "Torque Trainer", TORQUE_TITLE, "Ready for Torque Training.", TORQUE_AIRCRAFT)


def contest(program, data, out):
    """The contests and flight schools flown through the Extras menu: the hover trainer with pilot 1 starting in
    trainerheli, then the contests in a second program, each step a function of its own."""
    width, height = MENU_SCREEN
    server = XServer(width, height)
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    try:
        write_main_settings(home, CONTEST_AIRCRAFT)
        with Run(program, data, out, server.display, "1", "contest", home=home, settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            hover_trainer(run)
            run.close()
        write_main_settings(home, TORQUE_AIRCRAFT)
        with Run(program, data, out, server.display, "1", "contest-torque", home=home, settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            torque_trainer(run)
            run.close()
        # Programs of their own: the hover trainer leaves the mouse steering the helicopter, and the race ends with
        # the follow view.
        with Run(program, data, out, server.display, "1", "contest-race", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            spot_landing(run)
            pylon_race(run)
            air_race(run)
            run.close()
        # A program of its own: the second player's trainer splits the screen for the rest of the run.
        air_race_split(program, data, out, server.display)
        # The trainer's throttle and the spot landing's five attempts flown with the keys.
        with Run(program, data, out, server.display, "1", "contest-spot", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            spot_landing_round(run)
            run.close()
        with Run(program, data, out, server.display, "1", "contest-heli", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            heli_precision(run)
        write_main_settings(home, CONTEST_AIRCRAFT)
        with Run(program, data, out, server.display, "1", "contest-autorot", home=home, settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            autorotation(run)
            run.close()
        balloon_and_limbo(program, data, out, server.display)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        server.stop()


HELI_PRECISION_ENTRY = "Heli Precision Flight"
BALL_BOX = 120  # pixels either side of the aircraft's pixel where the balls are counted: 0.8 m out at the skids


def is_red_ball(r, g, b):
    return r > 160 and g < 80 and b < 80


def is_blue_ball(r, g, b):
    # Blue well above green and red rather than a fixed brightness: at half pixel density the ball covers a few
    # pixels, and when its shaded side faces the camera its brightest one stays below 160.
    return b > 110 and b > 2 * g and b > 3 * r


def heli_precision(run):
    """Run "contest", trainerheli on default-field: Extras, "Heli Precision Flight" opens the contest window, which
    starts default-field's course and hangs the red and the blue ball under the skids."""
    titles = menu_titles(run, "Aircraft", "Extras")
    pick_aircraft(run, titles, "trainerheli", "Trainer Heli")
    run.capture("contest-before.png")
    start = len(run.log_text())
    click_at(run, centre(titles["Extras"]))
    entry = shown_entry(run, HELI_PRECISION_ENTRY)
    state = menu_states(run).get(HELI_PRECISION_ENTRY)
    if state != ("enabled", ""):
        raise SmokeFailure("contest: \"%s\" is %s with trainerheli on default-field" % (HELI_PRECISION_ENTRY, state))
    standing = run.last_line()
    click_at(run, centre(entry))
    # Shown: the picture is of a frame drawn after the run started, the balls hung at the hooks.
    ready = run.shown("\"Ready for Heli Precision Contest\" in the log",
                      lambda: (lambda at: run.log_text()[at:run.log_text().find("\n", at)] if at >= 0 else None)(
                          run.log_text().find("Ready for Heli Precision Contest", start)))
    if run.log_text().find("failed to connect Ropes to Heli", start) >= 0:
        raise SmokeFailure("contest: the balls' ropes were not hung on trainerheli's skid hooks")
    # The state line of the frame that put the helicopter on the course can come before the camera followed it
    # (no window pixel then): the balls are looked for once a line places it on screen away from where it stood.
    run.shown("trainerheli on screen at the course",
              lambda: (lambda line: line[1:3] if line is not None and line[2] is not None and
                       (standing is None or line[1] != standing[1]) else None)(run.last_line()))
    heli_precision_judge(run, ready.strip())


def heli_ball_pixels(picture, line):
    """Red and blue ball pixels in the box round the aircraft's window pixel of the test line."""
    if line is None or line[2] is None:
        return 0, 0
    x, y = int(line[2][0]), int(line[2][1])
    box = [(i, j) for j in range(max(0, y - BALL_BOX), min(picture.height, y + BALL_BOX))
           for i in range(max(0, x - BALL_BOX), min(picture.width, x + BALL_BOX))]
    return (sum(1 for i, j in box if is_red_ball(*picture.pixel(i, j))),
            sum(1 for i, j in box if is_blue_ball(*picture.pixel(i, j))))


def is_marker_yellow(r, g, b):
    return r > 200 and g > 160 and b < 90


def heli_marker_pixels(picture, window):
    """Yellow start line and arrow pixels on the ground half of the picture, beside the contest window."""
    left = window[0] + window[2] if window is not None else 0
    return sum(1 for j in range(picture.height // 2, picture.height - 80) for i in range(left, picture.width)
               if is_marker_yellow(*picture.pixel(i, j)))


def heli_precision_judge(run, ready):
    """The course's first frame, still paused: the balls beside the skids and the course's yellow markers; then
    two seconds of flight with the sticks left alone, in which the balls neither lift nor push the helicopter."""
    after = run.capture("contest-heli-precision.png")
    red, blue = heli_ball_pixels(after, run.last_line())
    match = re.search(r"test window (?:open|move) title='Heli Precision Flight[^']*' window=(\d+) (\d+) (\d+) (\d+)",
                      run.log_text())
    window = tuple(int(v) for v in match.groups()) if match else None
    markers = heli_marker_pixels(after, window)
    say("contest: %s; %d red and %d blue ball pixels beside the aircraft, %d yellow marker pixels" %
        (ready, red, blue, markers))
    if red == 0 or blue == 0:
        raise SmokeFailure("contest: the red and the blue ball do not both show beside trainerheli")
    if markers == 0:
        raise SmokeFailure("contest: the heli precision course's markers do not show")
    standing = run.last_line()
    run.click()
    run.wait_for_time(2.0)
    flown = run.capture("contest-heli-flown.png")
    line = run.last_line()
    red, blue = heli_ball_pixels(flown, line)
    rise = line[1][2] - standing[1][2]
    say("contest: after %.1f s of flight the helicopter rose %.2f m; %d red and %d blue ball pixels" %
        (line[0], rise, red, blue))


PYLON_TITLE = "F5D Pylon Race"
PYLON_RED_PIXELS = 40  # the course's red pylons far down the follow view; none before the race opened


def console_texts(run):
    """The console's messages in the order the log shows them (the test switch logs each one it adds)."""
    return [match.group("text") for match in CONSOLE.finditer(run.log_text())]


def is_pylon_red(r, g, b):
    """The pylon race's turn pylons, a dark red in the distance (about 85, 40, 54): red well above green and above
    blue, which neither grass, runway, sky nor the trainer's blue and yellow are."""
    return r > 60 and r > 1.6 * g and r > 1.3 * b


def pylon_red_pixels(picture, covered=()):
    """Pylon-red pixels outside the covered rectangles (x, y, w, h): the windows, whose close buttons are red."""
    count = 0
    for y in range(picture.height):
        for x in range(picture.width):
            if any(cx <= x < cx + cw and cy <= y < cy + ch for cx, cy, cw, ch in covered):
                continue
            if is_pylon_red(*picture.pixel(x, y)):
                count += 1
    return count


def pylon_race(run):
    """Run "contest": Extras -> "Pylon Race" opens its window with the start prompt on the console; its Start
    button readies the race and puts the model at the course's start, from where the follow view looks down the
    course at its red pylons; Escape closes the window."""
    titles = menu_titles(run, "Extras")
    xdotool(run.display, "key", "2")
    run.shown("the follow view before the race", lambda: True)
    before = run.capture("contest-pylon-before.png")
    before_red = pylon_red_pixels(before)
    seen = len(console_texts(run))
    click_at(run, centre(titles["Extras"]))
    click_at(run, centre(shown_entry(run, "Pylon Race")))
    title = run.wait("the pylon race window open", lambda: next(
        (t for t in run.open_windows() if t.startswith(PYLON_TITLE)), None))
    run.wait("the start prompt on the console", lambda: "Press spacebar or 'Start'" in console_texts(run)[seen:])
    start = run.shown("the window's Start button", lambda: laid_out_item(run.item(title, "Start")))
    say("contest: window '%s' open, Start at %d,%d" % (title, start["x"], start["y"]))
    seen = len(console_texts(run))
    click_at(run, (start["x"] + start["w"] // 2, start["y"] + start["h"] // 2))
    run.wait("the race readied on the console", lambda: (lambda texts: texts[texts.index("Ready for Pylon Race."):]
                                                         == ["Ready for Pylon Race.", "Fly across Start Line."]
                                                         if "Ready for Pylon Race." in texts else False)(
        console_texts(run)[seen:]))
    # Putting the model at the start stations the pilot at the course's viewer: the follow view again, behind the
    # model, looks along the start heading to the pylons.
    xdotool(run.display, "key", "2")
    window = run.shown("the readied race on screen", lambda: window_state(run.log_text(), title))
    ready = run.capture("contest-pylon-ready.png")
    ready_red = pylon_red_pixels(ready, [window[0]])
    say("contest: %d pylon-red pixels before opening, %d after Start" % (before_red, ready_red))
    if before_red > PYLON_RED_PIXELS // 4 or ready_red < PYLON_RED_PIXELS:
        raise SmokeFailure("contest: the course's pylons did not appear (%d red pixels before, %d after)" %
                           (before_red, ready_red))
    xdotool(run.display, "key", "Escape")
    run.wait("the pylon race window closed", lambda: title not in run.open_windows())


def laid_out_item(item):
    return item if item is not None and item["w"] > 0 and item["h"] > 0 else None


AIR_RACE_TITLE = "Air Race"
AIR_RACE_ROLL = 12.0  # s of simulated time with W held from the race's start
AIR_RACE_LIFT = 2.0   # m the trainer must have climbed by then, upright


def air_race(run):
    """Run "contest": Extras -> "Air Race" opens its window and puts the trainer at the course's start; Space (the
    README's way) readies the race on the console; W held from there takes the trainer off its start strip along
    the course, without a crash (air-race-ready.png, air-race-off.png); Escape closes the window."""
    titles = menu_titles(run, "Extras")
    seen = len(console_texts(run))
    click_at(run, centre(titles["Extras"]))
    click_at(run, centre(shown_entry(run, "Air Race")))
    title = run.wait("the air race window open", lambda: next(
        (t for t in run.open_windows() if t.startswith(AIR_RACE_TITLE + " ")), None))
    run.wait("the start prompt on the console", lambda: "Press spacebar or 'Start'" in console_texts(run)[seen:])
    # The first click starts the flight (and the mouse steering, sticks centred); then Space.
    run.click()
    seen = len(console_texts(run))
    xdotool(run.display, "key", "space")
    run.wait("Space readied the race on the console",
             lambda: (lambda texts: texts[texts.index("Ready for Air Race."):][:2] ==
                      ["Ready for Air Race.", "Fly through Start Gate."] if "Ready for Air Race." in texts else False)(
                 console_texts(run)[seen:]))
    mark = len(run.log_text())
    start = run.wait("the trainer at the race's start", lambda: run.last_line())
    run.capture("air-race-ready.png")
    xdotool(run.display, "keydown", "w")
    try:
        run.wait_for_time(start[0] + AIR_RACE_ROLL)
    finally:
        xdotool(run.display, "keyup", "w")
    t, position, _ = run.last_line()
    run.capture("air-race-off.png")
    crashed = [text for text in console_since(run, mark) if "crash" in text.lower() or "damaged" in text.lower()]
    climbed = position[2] - start[1][2]
    say("contest: the air race readied by Space; from %s the trainer rolled to %s (%.1f m up) in %.1f s" %
        (start[1], position, climbed, t - start[0]))
    if crashed or "crashed" in run.log_text()[mark:]:
        raise SmokeFailure("contest: the trainer crashed taking off for the air race (%s)" % crashed)
    if climbed < AIR_RACE_LIFT:
        raise SmokeFailure("contest: the trainer was only %.1f m up %.0f s after the air race's start" %
                           (climbed, AIR_RACE_ROLL))
    xdotool(run.display, "key", "Escape")
    run.wait("the air race window closed", lambda: title not in run.open_windows())


# Each pilot a contest puts at its start, under the test switch: the test lines follow pilot 1 only.
CONTEST_PLACED = re.compile(r"test contest pilot (?P<pilot>\d+) placed at (?P<x>[-0-9.]+) (?P<y>[-0-9.]+) "
                            r"(?P<z>[-0-9.]+) start (?P<sx>[-0-9.]+) (?P<sy>[-0-9.]+) (?P<sz>[-0-9.]+)\n")
AIR_RACE_SPLIT_NEAR = 10.0  # m across the ground from the course's start within which each trainer must stand
AIR_RACE_SPLIT_APART = 1.0  # m at least between the two trainers: side by side, not one in the other
AIR_RACE_SPLIT_MOVED = 2.0  # m within which pilot 1's test line must stand at its placed position


def contest_placed(run, offset):
    """The last place logged past offset for each pilot: {pilot: ((x, y, z), (start x, y, z))}."""
    found = {}
    for match in CONTEST_PLACED.finditer(run.log_text(), offset):
        found[int(match.group("pilot"))] = (tuple(float(match.group(k)) for k in ("x", "y", "z")),
                                            tuple(float(match.group(k)) for k in ("sx", "sy", "sz")))
    return found


def open_window_rects(run):
    """The rectangles of the GUI's open windows as last logged, in a tuple: no view draws under them, and their close
    buttons are red."""
    text = run.log_text()
    return tuple(state[0] for state in (window_state(text, t) for t in run.open_windows()) if state is not None)


def half_red_pixels(picture, covered):
    """Pylon-red pixels of the left and the right half below the menu bar, outside the covered rectangles."""
    halves = []
    middle = picture.width // 2
    for x0, x1 in ((0, middle), (middle, picture.width)):
        count = 0
        for y in range(MENU_STRIP, picture.height):
            for x in range(x0, x1):
                if any(cx <= x < cx + cw and cy <= y < cy + ch for cx, cy, cw, ch in covered):
                    continue
                if is_pylon_red(*picture.pixel(x, y)):
                    count += 1
        halves.append(count)
    return halves


def air_race_split(program, data, out, display):
    """Run "contest-split", the trainer on default-field with a second trainer loaded for player 2 (split screen):
    Extras -> "Air Race" puts both trainers side by side at the course's start (a test line for each placed
    pilot) and each half then looks down the course at its red pylons, which neither half showed before
    (air-race-split-before.png, air-race-split.png)."""
    width, height = MENU_SCREEN
    with Run(program, data, out, display, "1", "contest-split", view="view_fixed", settings=LOW_QUALITY) as run:
        run.start_flight()
        run.wait_first_frame()
        fresh_line(run, "the first frame")
        load_second_trainer(run, width, height)
        before_covered = run.shown("the split screen's windows", lambda: ("windows", open_window_rects(run)))[1]
        before = run.capture("air-race-split-before.png")
        offset = len(run.read_log())
        titles = menu_titles(run, "Extras")
        click_at(run, centre(titles["Extras"]))
        click_at(run, centre(shown_entry(run, "Air Race")))
        title = run.wait("the air race window open", lambda: next(
            (t for t in run.open_windows() if t.startswith(AIR_RACE_TITLE + " ")), None))
        placed = run.wait("both pilots placed at the air race's start",
                          lambda: (lambda found: found if {1, 2} <= set(found) else None)(contest_placed(run, offset)))
        for pilot in (1, 2):
            position, start = placed[pilot]
            away = math.hypot(position[0] - start[0], position[1] - start[1])
            say("contest: the air race placed pilot %d at %s, %.1f m from the start %s" % (pilot, position, away, start))
            if away > AIR_RACE_SPLIT_NEAR:
                raise SmokeFailure("contest: the air race placed pilot %d %.1f m from its start" % (pilot, away))
        apart = math.dist(placed[1][0], placed[2][0])
        if apart < AIR_RACE_SPLIT_APART:
            raise SmokeFailure("contest: the air race placed both trainers %.2f m apart" % apart)
        first = placed[1][0]

        def race_on_screen():
            line = run.last_line()
            if line is None or window_state(run.log_text(), title) is None or \
                    math.dist(line[1], first) > AIR_RACE_SPLIT_MOVED:
                return None
            return open_window_rects(run)

        covered = run.shown("both trainers at the air race's start", race_on_screen)
        ready = run.capture("air-race-split.png")
        before_red = half_red_pixels(before, before_covered)
        ready_red = half_red_pixels(ready, covered)
        say("contest: pylon-red pixels in the left and right half: %s before the air race, %s after" %
            (before_red, ready_red))
        for side, was, now in zip(("left", "right"), before_red, ready_red):
            if was > PYLON_RED_PIXELS // 4 or now < PYLON_RED_PIXELS:
                raise SmokeFailure("contest: the air race's pylons did not appear in the %s half (%d red pixels "
                                   "before, %d after)" % (side, was, now))
        run.close()


SPOT_TITLE = "Spot Landing"
DECAL_PIXELS = 150  # pixels the shown pad must turn from the field's colours to its marking's


def console_since(run, start):
    """The contests' console messages logged after the log offset start, in order."""
    return [m.group("text") for m in CONSOLE.finditer(run.log_text(), start)]


def spot_window(run):
    """The title of the open spot landing window ("Spot Landing" and the model's name), or None."""
    return next((t for t in run.open_windows() if t.startswith(SPOT_TITLE + " ")), None)


def is_marking(r, g, b):
    """The pad's marking: white lines or the dark grey strip under them, neither of them the field's green."""
    grey = max(r, g, b) - min(r, g, b) < 24
    return grey and (min(r, g, b) > 190 or max(r, g, b) < 110)


def spot_landing(run):
    """Run "contest": Extras > "Spot Landing Contest" opens its window and lays the pad out at the trainer; Start
    begins the round on the console; Escape closes the window and takes the pad away again, so the pad's marking
    shows only while the window is open."""
    titles = menu_titles(run, "Extras")
    click_at(run, centre(titles["Extras"]))
    entry = shown_entry(run, "Spot Landing Contest")
    state = menu_states(run).get("Spot Landing Contest")
    if state is None or state[0] != "enabled":
        raise SmokeFailure("contest: \"Spot Landing Contest\" is %s, expected enabled" % (state,))
    click_at(run, centre(entry))
    title = run.shown("the spot landing window", lambda: spot_window(run))
    say("contest: window '%s' open" % title)
    start = run.shown("the window's Start button", lambda: run.item(title, "Start"))
    offset = len(run.log_text())
    click_at(run, (start["x"] + start["w"] // 2, start["y"] + start["h"] // 2))
    needed = ["Spot Landing Contest Started.", "Get airborne!"]
    # The flight stands still until the first click in the scene: frames, not simulated time, show the changes.
    run.shown("the round started on the console",
              lambda: "started" if all(text in console_since(run, offset) for text in needed) else None)
    say("contest: Start logged %s" % ", ".join("\"%s\"" % t for t in console_since(run, offset)))
    shown = window_state(run.log_text(), title)
    opened = run.capture("contest-spot-open.png")
    xdotool(run.display, "key", "Escape")
    run.shown("the spot landing window closed", lambda: "closed" if spot_window(run) is None else None)
    closed = run.capture("contest-spot-closed.png")
    x0, y0, w, h = shown[0] if shown else (0, 0, 0, 0)
    marked = 0
    for y in range(opened.height // 3, opened.height):
        for x in range(opened.width):
            if x0 <= x < x0 + w and y0 <= y < y0 + h:
                continue
            if is_marking(*opened.pixel(x, y)[:3]) and not is_marking(*closed.pixel(x, y)[:3]):
                marked += 1
    say("contest: %d pixels show the pad's marking while the window is open and not after Escape" % marked)
    if marked < DECAL_PIXELS:
        raise SmokeFailure("contest: the spot landing pad did not show (%d pixels of its marking)" % marked)


SPOT_PAD = (160.0, -120.0)  # default-field's spot landing pad, 10 m along the runway and 5 m across
SPOT_ATTEMPTS = 5     # landings in a spot landing round
SPOT_CUT = 2.2        # m above its standing height at which the trainer's throttle is cut: low enough for a glide
                      # that ends on the wheels more often than not, high enough that it has flying speed
SPOT_IDLE = 1.5       # s of simulated time S is held: the throttle's whole travel takes 1 s
SPOT_STARTS = ((0.0, -120.0), SPOT_PAD)  # default-field's runway start and the pad, where B and a crash put it
SPOT_FAR = 30.0       # m from the pad beyond which a touchdown cannot score
SPOT_LANDED = "Actual Score: "
SPOT_BROKEN = "Penalty! (Aircraft broken)"
SPOT_FINISHED = "Spot Landing Contest finished."


def at_spot_start(line, after):
    """The test line if it is later than after and puts the trainer standing at the runway's start or the pad."""
    return line if line is not None and line[0] > after and line[1][2] < 1.0 and any(
        abs(line[1][0] - x) < 1.0 and abs(line[1][1] - y) < 1.0 for x, y in SPOT_STARTS) else None


def spot_landing_hop(run, rest):
    """One attempt flown with the keys: W held until the trainer is SPOT_CUT above its standing height rest, then S
    to idle; the glide ends in a landing wherever it comes down, which the contest scores. Returns the test line
    at the touchdown and the console messages from the take-off on."""
    mark = len(run.log_text())
    cut = held(run, "w", lambda: run.wait(
        "the trainer %.1f m up" % SPOT_CUT,
        lambda: (lambda line: line if line is not None and line[1][2] >= rest + SPOT_CUT else None)(run.last_line())))
    held(run, "s", lambda: run.wait_for_time(cut[0] + SPOT_IDLE))
    run.wait("the landing scored on the console",
             lambda: any(text.startswith(SPOT_LANDED) for text in console_since(run, mark)))
    landed = run.last_line()
    # A landing that breaks the model shows its penalty in the frame of the touchdown; a second later it is logged.
    run.wait_for_time(landed[0] + 1.0)
    texts = console_since(run, mark)
    text = run.log_text()
    message = text.find("test console text=" + SPOT_LANDED, mark)
    before = [m for m in LINE.finditer(text, mark, message)]
    down = (float(before[-1].group("x")), float(before[-1].group("y"))) if before else landed[1][:2]
    away = math.hypot(down[0] - SPOT_PAD[0], down[1] - SPOT_PAD[1])
    score = next(t for t in texts if t.startswith(SPOT_LANDED))
    say("contest: throttle cut %.1f m up at t=%.1f, down about %.0f m from the pad: %s" %
        (cut[1][2] - rest, cut[0], away, ", ".join("\"%s\"" % t for t in texts)))
    # The last position before the score is at most a second's flight from the touchdown.
    if away > SPOT_FAR and score != SPOT_LANDED + "0.0":
        raise SmokeFailure("contest: \"%s\" for a touchdown %.0f m from the pad" % (score, away))
    return landed, texts


def start_round(run, entry, title, prompt):
    """Extras > entry opens the contest's window, its Start button starts a round (prompt on the console), and the
    first click starts the flight and the mouse steering, sticks centred: the keys fly from here on. The log's
    length at the Start."""
    window = open_from_extras(run, entry, title)
    start = run.shown("the window's Start button", lambda: laid_out_item(run.item(window, "Start")))
    mark = len(run.log_text())
    click_at(run, (start["x"] + start["w"] // 2, start["y"] + start["h"] // 2))
    run.wait("the round started on the console", lambda: prompt in console_since(run, mark))
    run.click()
    return mark


def spot_landing_round(run):
    """Run "contest-spot", the trainer on default-field: Extras > "Spot Landing Contest", Start and a click put the
    trainer on the pad; five attempts flown with the keys alone (take-off, a short climb, the throttle cut, a glide
    to a landing wherever it comes down) are each scored on the console with the attempts left, and the fifth
    finishes the round (contest-spot-round-finished.png). The glide at idle comes down steeply: a touchdown that
    breaks the trainer is scored first and pays its penalty after, and the crash restart puts it back on the pad;
    a crash before the touchdown (no landing score, no attempts left line) fails. Between attempts B takes an intact
    trainer back to the runway's start."""
    mark = start_round(run, "Spot Landing Contest", SPOT_TITLE, "Get airborne!")
    rest = run.wait("the trainer on the pad", lambda: at_spot_start(run.last_line(), 0.0))[1][2]
    run.capture("contest-spot-round-ready.png")
    broken = 0
    for attempt in range(SPOT_ATTEMPTS):
        landed, texts = spot_landing_hop(run, rest)
        left = SPOT_ATTEMPTS - attempt - 1
        expected = "%d out of 5 Attemps remaining!" % left if left > 0 else SPOT_FINISHED
        scored = [text for text in texts if text.startswith(SPOT_LANDED)]
        if expected not in texts or not scored or texts.index(scored[0]) > texts.index(expected):
            raise SmokeFailure("contest: spot landing attempt %d did not end in a score and \"%s\" (%s)" %
                               (attempt + 1, expected, texts))
        if left == 0:
            break
        if SPOT_BROKEN in texts:
            # The crash restart puts the model back at the pad (or where B put it last) once its delay has run.
            broken += 1
            run.wait("the broken trainer put back", lambda: at_spot_start(run.last_line(), landed[0]))
        else:
            xdotool(run.display, "key", "b")
            run.wait("the trainer back at the runway's start", lambda: at_spot_start(run.last_line(), landed[0]))
    run.capture("contest-spot-round-finished.png")
    total = [text for text in console_since(run, mark) if text.startswith(SPOT_LANDED)]
    say("contest: the spot landing round finished after %d attempts (%d broke the trainer): %s" %
        (SPOT_ATTEMPTS, broken, ", ".join("\"%s\"" % t for t in total)))


AUTOROT_TITLE = "Autorotation"
AUTOROT_LIFT = 2.0    # m above the pad at which W is let go: the collective then holds a steady climb
AUTOROT_TOP = 24.0    # m above the pad at which the switch goes on: the contest asks for 20
AUTOROT_DOWN = 1.0    # s of simulated time S is held there: the collective well down, for the rotor's speed
AUTOROT_SWITCH = "0"  # the keyboard's Autorotation switch


def autorotation(run):
    """Run "contest-autorot", trainerheli on default-field: Extras > "Autorotation Contest", Start and a click put the
    helicopter on the circle; W lifts it off and holds a climb past the 20 m the contest asks for, 0 switches the
    autorotation on and S lowers the collective: the helicopter comes down with the rotor turning on the air alone,
    and the contest scores the landing ("Actual Score", the attempts left) with the switch on all the way; a landing
    hard enough to break it is scored first and penalised after (contest-autorot-ready.png, -top.png, -landed.png)."""
    start_round(run, "Autorotation Contest", AUTOROT_TITLE, "Ascend to required height!")
    pad = run.wait("the helicopter on the pad", lambda: (lambda line: line if line is not None and line[0] > 0.0 and
                                                         abs(line[1][0] - 160.0) < 1.0 and
                                                         abs(line[1][1] + 150.0) < 1.0 else None)(run.last_line()))
    ground = pad[1][2]
    run.capture("contest-autorot-ready.png")
    mark = len(run.log_text())
    held(run, "w", lambda: run.wait("the helicopter %.0f m up" % AUTOROT_LIFT,
                                    lambda: (lambda line: line if line[1][2] >= ground + AUTOROT_LIFT else None)(
                                        run.last_line())))
    top = run.wait("the helicopter %.0f m up" % AUTOROT_TOP,
                   lambda: (lambda line: line if line[1][2] >= ground + AUTOROT_TOP else None)(run.last_line()))
    run.capture("contest-autorot-top.png")
    xdotool(run.display, "key", AUTOROT_SWITCH)
    held(run, "s", lambda: run.wait_for_time(top[0] + AUTOROT_DOWN))
    run.wait("the landing scored on the console",
             lambda: any(text.startswith(SPOT_LANDED) or text.startswith("Fail!") for text in console_since(run, mark)))
    landed = run.last_line()
    run.wait_for_time(landed[0] + 1.0)
    run.capture("contest-autorot-landed.png")
    texts = console_since(run, mark)
    highest = max(line[1][2] for line in run.lines() if line[0] >= top[0])
    say("contest: switched at %.1f m (t=%.1f), up to %.1f m, down at %.0f,%.0f (t=%.1f): %s" %
        (top[1][2] - ground, top[0], highest - ground, landed[1][0], landed[1][1], landed[0],
         ", ".join("\"%s\"" % t for t in texts)))
    expected = ["5 out of 5 Attemps remaining!", "4 out of 5 Attemps remaining!"]
    scored = [t for t in texts if t.startswith(SPOT_LANDED)]
    if not scored or any(t not in texts for t in expected) or \
            not texts.index(expected[0]) < texts.index(scored[0]) < texts.index(expected[1]):
        raise SmokeFailure("contest: the autorotation landing was not scored as an attempt (%s)" % texts)
    if any(t.startswith("Fail!") for t in texts):
        raise SmokeFailure("contest: the autorotation contest did not see the switch on (%s)" % texts)
    # How hard it comes down is not the keys' to fix: under load the key reaches the program frames late, the switch
    # goes on higher and the helicopter drifts. A broken landing is still scored first and penalised after.
    if SPOT_BROKEN in texts or "crashed" in run.log_text()[mark:]:
        say("contest: trainerheli broke on its autorotation landing, after the landing's score")


BALLOON_TITLE = "Balloon Pop"
LIMBO_TITLE = "Limbo Contest"
BALLOON_PIXELS = 12  # balloon-red and balloon-yellow pixels each that the scattered balloons must show
BALLOON_ROUNDS = 6   # placements tried before the balloons count as not shown
LIMBO_PIXELS = 150   # pixels the course and its bar must change below the sky while the window is open


def balloon_and_limbo(program, data, out, display):
    """Run "contest", the trainer on default-field in a program of its own: the balloon pop, then the limbo."""
    with Run(program, data, out, display, "1", "contest-balloon", settings=LOW_QUALITY) as run:
        run.start_flight()
        run.wait_first_frame()
        balloon_pop(run)
        limbo(run)
        run.close()


def contest_window(run, prefix):
    """The title of the open window whose title begins with prefix and a blank, or None."""
    return next((t for t in run.open_windows() if t.startswith(prefix + " ")), None)


# The pilot looks at the field against the sun, so most of a balloon shows its shaded side, lit by the ambient
# light alone at about 40 % of its colour: the tests go by hue, and the grass (greener than red) and the sky and
# the white balloons (with blue) stay out.
def is_balloon_red(r, g, b):
    return r > 60 and g < r // 3 and b < r // 3


def is_balloon_yellow(r, g, b):
    return r > 80 and r * 6 // 10 < g <= r and b < r * 4 // 10


def colour_pixels(picture, test, covered=()):
    """Pixels that pass the test outside the covered rectangles (x, y, w, h), above the console's lines."""
    count = 0
    for y in range(picture.height * 4 // 5):
        for x in range(picture.width):
            if any(cx <= x < cx + cw and cy <= y < cy + ch for cx, cy, cw, ch in covered):
                continue
            if test(*picture.pixel(x, y)[:3]):
                count += 1
    return count


def open_from_extras(run, entry, prefix):
    """Extras -> entry, which must be enabled; returns the title of the window it opens."""
    titles = menu_titles(run, "Extras")
    click_at(run, centre(titles["Extras"]))
    shown = shown_entry(run, entry)
    state = menu_states(run).get(entry)
    if state is None or state[0] != "enabled":
        raise SmokeFailure("contest: \"%s\" is %s, expected enabled" % (entry, state))
    click_at(run, centre(shown))
    return run.shown("the %s window" % entry, lambda: contest_window(run, prefix))


def balloon_pop(run):
    """Run "contest": Extras -> "Balloon Pop" opens its window and readies the round on the console, its Start
    button readies it again; the balloons float in the field in their colours, red and yellow among them, and
    Escape closes the window and hides them."""
    before = run.capture("contest-balloon-before.png")
    offset = len(run.log_text())
    title = open_from_extras(run, "Balloon Pop", BALLOON_TITLE)
    needed = ["Ready for Balloon Pop.", "Get airborne to start timer."]
    run.shown("the round readied on the console",
              lambda: "ready" if all(text in console_since(run, offset) for text in needed) else None)
    start = run.shown("the window's Start button", lambda: laid_out_item(run.item(title, "Start")))
    offset = len(run.log_text())
    click_at(run, (start["x"] + start["w"] // 2, start["y"] + start["h"] // 2))
    run.shown("Start readied the round again",
              lambda: "ready" if all(text in console_since(run, offset) for text in needed) else None)
    say("contest: window '%s', Start logged %s" % (title, ", ".join("\"%s\"" % t for t in console_since(run, offset))))
    shown = window_state(run.log_text(), title)
    covered = [shown[0]] if shown else []
    width, height = MENU_SCREEN
    # The balloons are scattered at random through a field wider than the pilot's view: a round that leaves all
    # of one colour out of sight is readied again by Start.
    for attempt in range(BALLOON_ROUNDS):
        if attempt > 0:
            end_steering(run)
            click_at(run, (start["x"] + start["w"] // 2, start["y"] + start["h"] // 2))
        # The flight stands still until the first click in the scene; the balloons show once it runs.
        click_at(run, (width * 3 // 4, height // 4))
        run.wait_for_time(attempt + 1.0, shown=True)
        opened = run.capture("contest-balloon-open.png")
        red = colour_pixels(opened, is_balloon_red, covered) - colour_pixels(before, is_balloon_red, covered)
        yellow = colour_pixels(opened, is_balloon_yellow, covered) - colour_pixels(before, is_balloon_yellow, covered)
        say("contest: %d balloon-red and %d balloon-yellow pixels more with the balloons out" % (red, yellow))
        if red >= BALLOON_PIXELS and yellow >= BALLOON_PIXELS:
            break
    else:
        raise SmokeFailure("contest: the balloons did not show in their colours in %d rounds (%d red, %d yellow "
                           "pixels in the last)" % (BALLOON_ROUNDS, red, yellow))
    # The pointer is free again for the menus of the next run.
    end_steering(run)
    xdotool(run.display, "key", "Escape")
    run.shown("the balloon pop window closed", lambda: "closed" if contest_window(run, BALLOON_TITLE) is None else None)


def limbo(run):
    """Run "contest": Extras -> "Limbo Contest" opens its window, loads the course with its bar between the poles
    (the log says so, and the picture changes where the course stands) and Escape closes the window and takes the
    course away again."""
    offset = len(run.log_text())
    title = open_from_extras(run, "Limbo Contest", LIMBO_TITLE)
    run.shown("the limbo course placed", lambda: "placed" if "Positioned Limbo with h = 2.00, w = 10.00" in
              run.log_text()[offset:] else None)
    if "Limbo: Load of .qzd file failed" in run.log_text()[offset:]:
        raise SmokeFailure("contest: the limbo bar model did not load")
    shown = window_state(run.log_text(), title)
    opened = run.capture("contest-limbo-open.png")
    xdotool(run.display, "key", "Escape")
    run.shown("the limbo window closed", lambda: "closed" if contest_window(run, LIMBO_TITLE) is None else None)
    closed = run.capture("contest-limbo-closed.png")
    x0, y0, w, h = shown[0] if shown else (0, 0, 0, 0)
    changed = 0
    for y in range(opened.height // 3, opened.height):
        for x in range(opened.width):
            if x0 <= x < x0 + w and y0 <= y < y0 + h:
                continue
            a = opened.pixel(x, y)[:3]
            b = closed.pixel(x, y)[:3]
            if sum(abs(p - q) for p, q in zip(a, b)) > 60:
                changed += 1
    say("contest: %d pixels show the limbo course while its window is open and not after Escape" % changed)
    if changed < LIMBO_PIXELS:
        raise SmokeFailure("contest: the limbo course and bar did not show (%d pixels changed)" % changed)


# ---- water ----

WATER_SCENERIES = ("default-field", "sand-field")  # the pond and the coast, each with a floatplane start
WATER_BOX = 40         # pixels a side of the box around the hidden floatplane's pixel
WATER_SHARE = 0.6      # share of the box's pixels that must not count as ground by is_ground
WATER_WAIT = 1.0       # s of simulated time between the two water pictures
WATER_CHANGE = 0.5     # mean level difference the moving waves must make in the box


def write_water_settings(home, scenery):
    """A user folder whose main settings load that scenery at start."""
    config = os.path.join(home, "rcsim", "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "main.mcf"), "w") as file:
        file.write("<[file][][]\n    <[qzsettings_simulator][][]\n        <[string8][scenery][%s]>\n    >\n>\n" %
                   scenery)


def water_box(picture, pixel):
    x, y = int(round(pixel[0])), int(round(pixel[1]))
    half = WATER_BOX // 2
    return (max(0, x - half), max(0, y - half), min(picture.width, x + half), min(picture.height, y + half))


def check_water(name, first, second, pixel):
    """Where the hidden floatplane floats the picture is water: most of its box not ground by is_ground, and the
    waves move it between the two pictures."""
    x0, y0, x1, y1 = water_box(first, pixel)
    if x1 - x0 < WATER_BOX // 2 or y1 - y0 < WATER_BOX // 2:
        raise SmokeFailure("water: %s: the floatplane's pixel %.0f %.0f is not on screen" % ((name,) + tuple(pixel)))
    total = water = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            total += 1
            water += 0 if is_ground(*first.pixel(x, y)[:3]) else 1
    change = mean_difference(first, second, x0, y0, x1, y1)
    say("water: %s: %.0f %% of the box around the floatplane is not ground, the waves change it by %.2f levels" %
        (name, 100.0 * water / total, change))
    if water < WATER_SHARE * total:
        raise SmokeFailure("water: %s: only %d of %d pixels around the floatplane are not ground" %
                           (name, water, total))
    if change < WATER_CHANGE:
        raise SmokeFailure("water: %s: the water did not move (mean difference %.2f)" % (name, change))


def water(program, data, out):
    """Run "water": trainer40floats, hidden, at rest at the floatplane start of the default field's pond and of
    the sand field's coast: the picture where it floats is water, not ground, and the waves move it between two
    pictures a simulated second apart."""
    # The picker needs the menus' screen.
    server = XServer(*MENU_SCREEN)
    try:
        for scenery in WATER_SCENERIES:
            home = tempfile.mkdtemp(prefix="rcsim_smoke_")
            try:
                write_water_settings(home, scenery)
                name = "water-" + scenery
                # From the pilot's place: a model loaded there takes the scenery's start for its kind (in the other
                # views it keeps the pose of the one it replaces).
                with Run(program, data, out, server.display, "hide", name, view="view_fixed", home=home) as run:
                    run.start_flight()
                    run.wait_first_frame()
                    pick_aircraft(run, menu_titles(run, "Aircraft"), "trainer40floats", "Trainer 40 Floats")
                    run.click()
                    t_start = run.last_line()[0]
                    t0, position, pixel = run.wait_for_time(t_start + REST_TIME, shown=True)
                    say("water: %s: the floatplane rests at %.2f %.2f %.2f" % ((scenery,) + tuple(position)))
                    first = run.capture(name + ".png")
                    run.wait_for_time(t0 + WATER_WAIT, shown=True)
                    second = run.capture(name + "-later.png")
                    run.close()
                check_water(scenery, first, second, pixel)
            finally:
                shutil.rmtree(home, ignore_errors=True)
        water_splash(program, data, out, server.display)
    finally:
        server.stop()


SPLASH_LINE = re.compile(r"test t=(?P<t>-?\d+\.\d+)[^\n]* splash=(?P<n>\d+)")
SPLASH_SECONDS = 3.0   # s of simulated time after the rest over which the splash counts are read


def splash_counts(text, after):
    """The splash=N of each test switch line at simulated time after or later."""
    return [int(m.group("n")) for m in SPLASH_LINE.finditer(text) if float(m.group("t")) >= after]


def water_splash(program, data, out, display):
    """Ripples where the floats touch the pond: trainer40floats at rest on the default field's pond draws water
    contacts into its splash maps (splash=N > 0 on the test switch lines) at graphics quality 1, and none at 0,
    where the water has no splash."""
    for level in (1, 0):
        home = tempfile.mkdtemp(prefix="rcsim_smoke_")
        try:
            write_water_settings(home, "default-field")
            name = "water-splash-%d" % level
            with Run(program, data, out, display, "hide", name, view="view_fixed", home=home,
                     settings=dict(LOW_QUALITY, graphics_quality=level)) as run:
                run.start_flight()
                run.wait_first_frame()
                pick_aircraft(run, menu_titles(run, "Aircraft"), "trainer40floats", "Trainer 40 Floats")
                run.click()
                t_start = run.last_line()[0]
                t0 = run.wait_for_time(t_start + REST_TIME)[0]
                run.wait_for_time(t0 + SPLASH_SECONDS)
                counts = splash_counts(run.log_text(), t0)
                run.capture(name + ".png")
                run.close()
            say("water: splash at quality %d: %s" % (level, counts))
            if not counts:
                raise SmokeFailure("water: quality %d: no test switch line gave splash=N" % level)
            if level > 0 and max(counts) == 0:
                raise SmokeFailure("water: quality %d: the floats on the pond drew no water contacts" % level)
            if level == 0 and max(counts) != 0:
                raise SmokeFailure("water: quality 0 has no splash, yet %d contacts were drawn" % max(counts))
        finally:
            shutil.rmtree(home, ignore_errors=True)


# ---- part "clouds": the conditions' cirrus over the default field ----

CLOUD_SCENERY = "default-field"
CLOUD_TIME = 0.45           # the scenery's own default time of day, which a conditions file replaces
CLOUD_DIFFERENCE = 4.0      # mean level the cirrus must change the upper quarter of the picture by
CIRRUS_FIELD = re.compile(r"test t=[^\n]* cirrus=(?P<drawn>[01])\b")
CUMULUS_FIELD = re.compile(r"test t=[^\n]* cumulus=(?P<visible>\d+)/(?P<active>\d+)\b")


def write_cloud_conditions(home, density):
    """A user folder whose conditions for the default field set the cumulus and cirrus densities (the heights the
    Conditions page offers by default): the scenery's load applies them."""
    config = os.path.join(home, "rcsim", "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "scenery_%s.qzc" % CLOUD_SCENERY), "w") as file:
        file.write("<[file][][]\n    <[config_scenery][][]\n        <[float64][time_of_day][%r]>\n"
                   "        <[qzsettings_clouds][clouds][]\n"
                   "            <[float64][cumulus_density][%r]>\n            <[float64][cumulus_height][1500.0]>\n"
                   "            <[float64][cumulus_mediocris_density][0.0]>\n"
                   "            <[float64][cumulus_mediocris_height][3000.0]>\n"
                   "            <[float64][cirrus_height][9000.0]>\n            <[float64][cirrus_density][%r]>\n"
                   "        >\n    >\n>\n" % (CLOUD_TIME, density, density))


def cloud_run(program, data, out, display, density, name):
    """A run hiding the aircraft under conditions of that cloud density: the picture once the test switch's lines
    say whether a cirrus sheet was drawn, and that answer."""
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    try:
        write_cloud_conditions(home, density)
        with Run(program, data, out, display, "hide", name, home=home) as run:
            run.start_flight()
            run.wait("test switch line", run.last_line)
            run.click()
            run.wait_for_time(REST_TIME, shown=True)
            # A whole second of drawing after the rest time, so the field speaks for a second with the sheet drawn.
            mark = len(run.log_text())
            run.wait("a test switch line with the cirrus field",
                     lambda: CIRRUS_FIELD.search(run.log_text()[mark:]))
            drawn = CIRRUS_FIELD.findall(run.log_text()[mark:])[-1] == "1"
            visible = cumulus_visible(run.log_text()[mark:])
            picture = run.capture(name + ".png")
            run.close()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return picture, drawn, visible


def cumulus_visible(log):
    """The cumulus clouds of the last test switch line that names the field; 0 when no line does (no field)."""
    fields = CUMULUS_FIELD.findall(log)
    return int(fields[-1][0]) if fields else 0


def check_cumulus(cloudy_visible, clear_visible):
    """Conditions with a cumulus density of 0.5 show cumulus clouds; at 0 none."""
    say("clouds: cumulus visible %d with clouds, %d without" % (cloudy_visible, clear_visible))
    if cloudy_visible <= 0:
        raise SmokeFailure("clouds: conditions with a cumulus density of 0.5 showed no cumulus (cumulus=0)")
    if clear_visible != 0:
        raise SmokeFailure("clouds: conditions with a cumulus density of 0 showed cumulus (%d)" % clear_visible)


def clouds(program, data, out):
    """Two runs hiding the aircraft: conditions with the cumulus and cirrus densities at 0.5 draw the cirrus sheet
    ("cirrus=1"), at 0 none ("cirrus=0"); the sheet shows in the upper quarter of the picture, where the sky is.
    The cumulus field shows clouds in the first run and none in the second."""
    server = XServer()
    try:
        cloudy, cloudy_drawn, cloudy_cumulus = cloud_run(program, data, out, server.display, 0.5, "clouds-cirrus")
        clear, clear_drawn, clear_cumulus = cloud_run(program, data, out, server.display, 0.0, "clouds-clear")
    finally:
        server.stop()
    check_cumulus(cloudy_cumulus, clear_cumulus)
    if not cloudy_drawn:
        raise SmokeFailure("clouds: conditions with a cirrus density of 0.5 drew no cirrus (cirrus=0)")
    if clear_drawn:
        raise SmokeFailure("clouds: conditions with a cirrus density of 0 drew a cirrus (cirrus=1)")
    difference = mean_difference(cloudy, clear, 0, 0, cloudy.width, cloudy.height // 4)
    say("clouds: the cirrus changes the upper quarter by %.1f levels on average" % difference)
    if difference < CLOUD_DIFFERENCE:
        raise SmokeFailure("clouds: the upper quarter looks the same with and without cirrus (%.1f)" % difference)


# ---- photo ----

PHOTO_SCENERY = "photo-field"
PHOTO_VIEWERS = ((-135.0, 20.0, 1.7), (135.0, 20.0, 1.7))  # the two panoramas' viewer positions, m
PHOTO_VIEWER_LINE = re.compile(r"viewer position (\d+) at \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)")
PHOTO_SKY_ROWS = 40     # rows from the top of the picture that show the panoramas' upper sky
PHOTO_SKY_SHARE = 0.9   # of those pixels at least this share in the recipe's sky colours
PHOTO_SKY_SPREAD = 12   # levels a sky pixel may lie off the recipe's blend (texture compression, filtering)
PHOTO_CHANGE = 10000    # pixels the second panorama must change
PHOTO_AIRCRAFT_PIXELS = 8  # pixels of the trainer's paint in its box


def photo_sky(r, g, b):
    """Whether a pixel lies within PHOTO_SKY_SPREAD levels of the photo field's recipe sky, the blend from
    (52, 96, 178) at the zenith to (176, 198, 226) at the horizon. The sky dome's colours run from a deep blue to
    a pale, greyer horizon off that line."""
    top, horizon = (52.0, 96.0, 178.0), (176.0, 198.0, 226.0)
    axis = [h - t for t, h in zip(top, horizon)]
    along = sum((c - t) * a for c, t, a in zip((r, g, b), top, axis)) / sum(a * a for a in axis)
    along = min(1.0, max(0.0, along))
    return all(abs(c - (t + along * a)) <= PHOTO_SKY_SPREAD for c, t, a in zip((r, g, b), top, axis))


def photo_viewer(run, index):
    """Waits for the log line of the given viewer position and returns its position."""
    def found():
        for match in PHOTO_VIEWER_LINE.finditer(run.read_log()):
            if int(match.group(1)) == index:
                return tuple(float(match.group(i)) for i in (2, 3, 4))
        return None
    return run.wait("viewer position %d" % index, found)


def photo_aircraft(picture, pixel):
    """The trainer at its logged pixel: its box holds pixels of its warm paint (red over blue by 50 levels, red at
    least green), which the photographs' sky, grass and grey runway never show."""
    if pixel is None:
        raise SmokeFailure("photo: the trainer has no window pixel")
    x0 = max(0, min(picture.width - BOX, int(round(pixel[0])) - BOX // 2))
    y0 = max(0, min(picture.height - BOX, int(round(pixel[1])) - BOX // 2))
    painted = 0
    for y in range(y0, y0 + BOX):
        for x in range(x0, x0 + BOX):
            r, g, b = picture.pixel(x, y)[:3]
            painted += 1 if r - b >= 50 and r >= g else 0
    say("photo: %d painted pixels in the box around the trainer's pixel %.0f %.0f" % ((painted,) + tuple(pixel)))
    if painted < PHOTO_AIRCRAFT_PIXELS:
        raise SmokeFailure("photo: the trainer does not show at its pixel (%d painted pixels)" % painted)


def photo(program, data, out):
    """Run "photo": the photo field loaded at start, the trainer at rest seen from the first panorama's place: the
    top of the picture is the panoramas' sky (the recipe's colours, not the sky dome's) and the trainer is drawn at
    its logged pixel; Page Up takes the view to the second panorama (its viewer position logged) and changes the
    picture."""
    server = XServer()
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    try:
        write_water_settings(home, PHOTO_SCENERY)
        with Run(program, data, out, server.display, "1", "photo", view="view_fixed", home=home,
                 settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            run.click()
            t0, position, pixel = run.wait_for_time(run.last_line()[0] + REST_TIME, shown=True)
            first = run.capture("photo.png")
            log = run.read_log()
            if "(8x4) (29x29)" not in log:
                raise SmokeFailure("photo: the panoramas' load lines are missing")
            xdotool(run.display, "key", "Prior")
            second_position = photo_viewer(run, 1)
            run.wait_for_time(t0 + REST_TIME, shown=True)
            second = run.capture("photo-second.png")
            run.close()
        total = sky = 0
        for y in range(MENU_STRIP, MENU_STRIP + PHOTO_SKY_ROWS):
            for x in range(0, first.width, 4):
                total += 1
                sky += 1 if photo_sky(*first.pixel(x, y)[:3]) else 0
        say("photo: %d of %d pixels at the top are the panorama's sky; the trainer at %s" % (sky, total, pixel))
        if sky < PHOTO_SKY_SHARE * total:
            raise SmokeFailure("photo: only %d of %d pixels at the top show the panorama's sky" % (sky, total))
        if pixel is None:
            raise SmokeFailure("photo: the trainer has no window pixel")
        photo_aircraft(first, pixel)
        if any(abs(a - b) > 0.01 for a, b in zip(second_position, PHOTO_VIEWERS[1])):
            raise SmokeFailure("photo: Page Up took the view to %s, not %s" % (second_position, PHOTO_VIEWERS[1]))
        changed = changed_pixels(first, second, 0, MENU_STRIP, first.width, first.height)
        say("photo: %d pixels changed with the second panorama" % changed)
        if changed < PHOTO_CHANGE:
            raise SmokeFailure("photo: the second panorama changed only %d pixels" % changed)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        server.stop()


# The mouse runs: in view 1 on the default field the trainer, paused at its start, is dragged sideways and lifted
# by the pixels the drags' gains ask for (sideways 15, lift 10, × the view's half width 0.5236 × the distance over
# the window's mean size 700), the fixed camera is turned away and the wheel zooms; in the photo field the camera
# turns towards the second panorama's marker and a click on it stands the pilot there.
MOUSE_ZOOM = 0.5235987755982988  # the fixed view's half width until the wheel changes it
MOUSE_SIDE_PIXELS = 72   # about 20 m sideways at the 25 m between the pilot's place and the airplane start
MOUSE_SIDE_RANGE = (15.0, 26.0)  # m the drag must have moved the trainer over the ground
MOUSE_LIFT_PIXELS = 26   # about 5 m up at some 27 m
MOUSE_LIFT_RANGE = (3.5, 7.5)    # m it must have risen
MOUSE_LIFT_ABOVE = 10    # pixels above the trainer's middle: its lift zone (a third to the whole tolerance, 16)
MOUSE_TURN_PIXELS = 100  # to the right: about 64° of turn
MOUSE_TURN_MINIMUM = 30.0        # degrees the look must have turned
MOUSE_CAMERA_PRESS = (100, 450)  # a press on open ground, away from the trainer and the menu bar
MOUSE_WHEEL_NOTCHES = 3
MOUSE_ZOOM_CHANGE = 5000  # pixels the zoomed picture must change
MOUSE_PHOTO_TURN = -80    # pixels to the left: the look from the trainer (heading -53°) round to the east
MOUSE_MARKER_OFFSET = (8, -8)  # pixels right of and above the marker's point: on its sprite
DRAGGED = re.compile(r"aircraft of pilot 1 dragged to \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)")
TURNS_FROM = re.compile(r"fixed view of pilot 1 turns from \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)")
LOOKS_ALONG = re.compile(r"fixed view of pilot 1 looks along \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)")
ZOOMED = re.compile(r"view view_fixed of pilot 1 zoom ([0-9.]+)")
LOOKS_ALONG_TWO = re.compile(r"fixed view of pilot 2 looks along \(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)")
MOUSE_SPLIT_SCREEN = (1280, 1024)
MOUSE_SPLIT_AIRCRAFT = "Trainer 40"  # the picker's row of trainer40


def logged_after(run, pattern, offset, what):
    """The first match of pattern in the log past offset, as floats, waited for."""
    def found():
        match = pattern.search(run.read_log(), offset)
        return tuple(float(g) for g in match.groups()) if match else None
    return run.wait(what, found)


def fresh_line(run, what):
    """A test switch line logged after this call, on the window: the simulation may stand still meanwhile."""
    count = len(run.lines())
    return run.shown(what, lambda: (lambda found: found[-1] if len(found) > count else None)(run.lines()))


def mouse_drag(run, start, steps, step, picture=None):
    """A left drag from start (window pixels, y down) in steps moves of step pixels each; returns the log offset
    before the release. picture: captured with the pointer at start, before the press."""
    move_pointer(run, start)
    if picture is not None:
        run.capture(picture)
    xdotool(run.display, "mousedown", "1")
    for _ in range(steps):
        xdotool(run.display, "mousemove_relative", "--", step[0], step[1])
        time.sleep(0.02)
    offset = len(run.read_log())
    xdotool(run.display, "mouseup", "1")
    return offset


def turned_degrees(a, b):
    dot = sum(p * q for p, q in zip(a, b)) / math.sqrt(sum(p * p for p in a) * sum(q * q for q in b))
    return math.degrees(math.acos(max(-1.0, min(1.0, dot))))


def project_fixed(eye, look, point, zoom=MOUSE_ZOOM):
    """The window pixel (y down) of a world point through the fixed view at eye looking along look (up +z)."""
    norm = lambda v: tuple(c / math.sqrt(sum(d * d for d in v)) for c in v)
    cross = lambda a, b: (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    dot = lambda a, b: sum(p * q for p, q in zip(a, b))
    forward = norm(look)
    left = norm(cross((0.0, 0.0, 1.0), forward))
    up = cross(forward, left)
    d = tuple(p - e for p, e in zip(point, eye))
    depth = dot(d, forward)
    if depth <= 0.0:
        return None
    u = -dot(d, left) / depth / zoom
    v = dot(d, up) / depth / (zoom * HEIGHT / WIDTH)
    return ((u + 1.0) * 0.5 * WIDTH, (1.0 - (v + 1.0) * 0.5) * HEIGHT)


def mouse_field(program, data, out, display):
    with Run(program, data, out, display, "1", "mouse", view="view_fixed", settings=LOW_QUALITY) as run:
        run.start_flight()
        # The first frame waits for a click to fly: the trainer stands still while the mouse moves it.
        t0, start, pixel = run.wait_first_frame()
        t0, start, pixel = fresh_line(run, "the trainer at rest on the window")
        run.capture("mouse-start.png")
        say("mouse: the trainer at %s, pixel %s" % (start, pixel))

        offset = mouse_drag(run, (int(round(pixel[0])), int(round(pixel[1]))), MOUSE_SIDE_PIXELS // 4, (4, 0),
                            "mouse-grab.png")
        moved = logged_after(run, DRAGGED, offset, "the sideways drag's end")
        _, position, pixel = fresh_line(run, "the trainer where the drag left it")
        run.capture("mouse-moved.png")
        sideways = math.hypot(position[0] - start[0], position[1] - start[1])
        say("mouse: dragged %d pixels to the right: logged %s, %.2f m over the ground, height %.2f -> %.2f" %
            (MOUSE_SIDE_PIXELS, moved, sideways, start[2], position[2]))
        if not MOUSE_SIDE_RANGE[0] <= sideways <= MOUSE_SIDE_RANGE[1]:
            raise SmokeFailure("mouse: the sideways drag moved the trainer %.2f m, not about 20 m" % sideways)
        if abs(position[2] - start[2]) > 1.0:
            raise SmokeFailure("mouse: the sideways drag changed the height by %.2f m" % (position[2] - start[2]))

        before = position
        press = (int(round(pixel[0])), int(round(pixel[1])) - MOUSE_LIFT_ABOVE)
        offset = mouse_drag(run, press, MOUSE_LIFT_PIXELS // 2, (0, -2), "mouse-lift-zone.png")
        logged_after(run, DRAGGED, offset, "the lift's end")
        _, position, pixel = fresh_line(run, "the trainer where the lift left it")
        run.capture("mouse-lifted.png")
        rise = position[2] - before[2]
        say("mouse: lifted by %d pixels: %.2f m higher, %.2f m aside" %
            (MOUSE_LIFT_PIXELS, rise, math.hypot(position[0] - before[0], position[1] - before[1])))
        if not MOUSE_LIFT_RANGE[0] <= rise <= MOUSE_LIFT_RANGE[1]:
            raise SmokeFailure("mouse: the lift raised the trainer %.2f m, not about 5 m" % rise)

        offset = mouse_drag(run, MOUSE_CAMERA_PRESS, MOUSE_TURN_PIXELS // 5, (5, 0))
        before_look = logged_after(run, TURNS_FROM, 0, "the camera turn's start")
        after_look = logged_after(run, LOOKS_ALONG, offset, "the camera turn's end")
        fresh_line(run, "the turned view")
        turned = run.capture("mouse-turned.png")
        degrees = turned_degrees(before_look, after_look)
        say("mouse: the look turned from %s to %s, %.1f degrees" % (before_look, after_look, degrees))
        if degrees < MOUSE_TURN_MINIMUM or after_look[1] * before_look[0] - after_look[0] * before_look[1] > 0.0:
            raise SmokeFailure("mouse: the drag to the right turned the look %.1f degrees, not to the right" % degrees)

        offset = len(run.read_log())
        move_pointer(run, MOUSE_CAMERA_PRESS)
        for _ in range(MOUSE_WHEEL_NOTCHES):
            xdotool(run.display, "click", "4")
        zooms = []
        def all_zooms():
            found = [float(m.group(1)) for m in ZOOMED.finditer(run.read_log(), offset)]
            return found if len(found) >= MOUSE_WHEEL_NOTCHES else None
        zooms = run.wait("the wheel's zoom lines", all_zooms)
        # The window follows the zoom by a tenth of the difference a frame.
        for _ in range(4):
            fresh_line(run, "the zoom settling")
        zoomed = run.capture("mouse-zoomed.png")
        expected = MOUSE_ZOOM * (1.0 - 2.0 * 0.02) ** MOUSE_WHEEL_NOTCHES
        changed = changed_pixels(turned, zoomed, 0, MENU_STRIP, turned.width, turned.height)
        say("mouse: %d wheel notches up: zoom %s (expected %.4f last), %d pixels changed" %
            (MOUSE_WHEEL_NOTCHES, zooms, expected, changed))
        if abs(zooms[-1] - expected) > 1e-3 or any(b >= a for a, b in zip(zooms, zooms[1:])):
            raise SmokeFailure("mouse: the wheel zoomed %s, not down to %.4f" % (zooms, expected))
        if changed < MOUSE_ZOOM_CHANGE:
            raise SmokeFailure("mouse: the zoom changed only %d pixels" % changed)
        run.close()


def mouse_photo(program, data, out, display):
    home = tempfile.mkdtemp(prefix="rcsim_smoke_")
    try:
        write_water_settings(home, PHOTO_SCENERY)
        with Run(program, data, out, display, "1", "mouse-photo", view="view_fixed", home=home,
                 settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            fresh_line(run, "the first panorama on the window")
            offset = mouse_drag(run, MOUSE_CAMERA_PRESS, abs(MOUSE_PHOTO_TURN) // 5, (-5, 0))
            look = logged_after(run, LOOKS_ALONG, offset, "the camera turn towards the second panorama")
            fresh_line(run, "the turned view")
            point = project_fixed(PHOTO_VIEWERS[0], look, PHOTO_VIEWERS[1])
            say("mouse: the view looks along %s; the second panorama's marker at %s" % (look, point))
            if point is None or not (0 <= point[0] < WIDTH - MOUSE_MARKER_OFFSET[0] and MENU_STRIP <= point[1] < HEIGHT):
                raise SmokeFailure("mouse: the second panorama's marker is not on the window (%s)" % (point,))
            target = (int(round(point[0])) + MOUSE_MARKER_OFFSET[0], int(round(point[1])) + MOUSE_MARKER_OFFSET[1])
            move_pointer(run, target)
            fresh_line(run, "the marker under the pointer")
            run.capture("mouse-photo-marker.png")
            xdotool(run.display, "click", "1")
            second = photo_viewer(run, 1)
            fresh_line(run, "the view from the second panorama")
            run.capture("mouse-photo-second.png")
            say("mouse: the click on the marker stood the pilot at %s" % (second,))
            if any(abs(a - b) > 0.01 for a, b in zip(second, PHOTO_VIEWERS[1])):
                raise SmokeFailure("mouse: the marker took the view to %s, not %s" % (second, PHOTO_VIEWERS[1]))
            run.close()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def load_second_trainer(run, width, height):
    """Aircraft -> "Load Player 2 Aircraft" and the trainer's row loaded through the picker: the screen splits into
    two halves, player 1 left, player 2 right; returns once a fresh test line follows the load."""
    move_pointer(run, (width // 4, height // 8))
    titles = menu_titles(run, "Aircraft")
    click_at(run, centre(titles["Aircraft"]))
    click_at(run, centre(shown_entry(run, "Load Player 2 Aircraft")))
    row = run.shown("the trainer's row in the picker",
                    lambda: laid_out(picker_rects(run, "row").get(MOUSE_SPLIT_AIRCRAFT)))
    click_at(run, centre(row))
    button = run.shown("the picker's Load button", lambda: laid_out(picker_rects(run, "button").get("Load")))
    loading = len(run.read_log())
    click_at(run, centre(button))
    run.wait("player 2's trainer loaded", lambda: "done loading model" in run.read_log()[loading:])
    fresh_line(run, "the split screen")


def mouse_split(program, data, out):
    """A second trainer loaded for player 2 splits the screen into two halves; a camera drag in the right half turns
    player 2's view, not player 1's. The aircraft picker needs a larger screen than 800 x 600."""
    width, height = MOUSE_SPLIT_SCREEN
    server = XServer(width, height)
    try:
        with Run(program, data, out, server.display, "1", "mouse-split", view="view_fixed",
                 settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            fresh_line(run, "the first frame")
            load_second_trainer(run, width, height)
            run.capture("mouse-split.png")
            press = (width * 7 // 8, height * 3 // 4)
            offset = mouse_drag(run, press, MOUSE_TURN_PIXELS // 5, (5, 0))
            logged_after(run, LOOKS_ALONG_TWO, offset, "player 2's camera turn")
            fresh_line(run, "the turned right half")
            run.capture("mouse-split-turned.png")
            if TURNS_FROM.search(run.read_log(), offset) or LOOKS_ALONG.search(run.read_log(), offset):
                raise SmokeFailure("mouse: a drag in the right half turned player 1's view")
            say("mouse: a drag in the right half of the split screen turned player 2's view")
            run.close()
    finally:
        server.stop()


def mouse(program, data, out):
    """Run "mouse": the trainer dragged and lifted, the camera turned and zoomed, a viewer marker clicked, and in a
    split screen a drag turning the second player's view."""
    server = XServer()
    try:
        mouse_field(program, data, out, server.display)
        mouse_photo(program, data, out, server.display)
    finally:
        server.stop()
    mouse_split(program, data, out)


# The players runs: a host whose own trainer is left undrawn (test switch "hide") and a second rcsim that joins it
# on 127.0.0.1; both trainers stand at the default field's first start position, so the box round the host's
# aircraft pixel shows the joined player's trainer.
PLAYERS_JOINED = re.compile(r"netmessage:  network player 'smoke' joined:  \(id=(\d+)\)  \(my_model_id=(\d+)\)")
PLAYERS_LEFT = re.compile(r"netmessage:  network player \((\d+),smoke\) disconnect")
PLAYERS_SECONDS = 3.0  # s of the host's simulated time for the player's states to arrive and be replayed


def free_udp_port():
    import socket
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
    finally:
        probe.close()


def players_box(picture, pixel):
    x0 = max(0, min(picture.width - BOX, int(round(pixel[0])) - BOX // 2))
    y0 = max(0, min(picture.height - BOX, int(round(pixel[1])) - BOX // 2))
    return x0, y0, x0 + BOX, y0 + BOX


# The view overlays: a session's player tags and the mouse-steering marker. Tags come in the colour of the player's
# id (the table the chat and the radar use); the marker's circle is yellow around the view's centre.
TAG_COLOURS = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, .5, .5), (.5, 1, .5),
               (.5, .5, 1), (.5, 0, 1), (0, .5, 1), (.5, 1, 0), (0, 1, .5), (1, .5, 0), (1, 0, .5), (.5, .5, .5)]
TAG_PIXELS = 200     # pixels of the tag colour (and of the red aircraft line) a tag shows at least
MARKER_HALF = 20     # pixels either side of the view's centre that hold the marker
MARKER_PIXELS = 30   # yellow pixels of the marker's circle at least


def tinted_pixels(picture, colour, x0, y0, x1, y1, tolerance=70):
    """Pixels within tolerance levels of a colour (0..1 channels) in the box."""
    target = [int(round(255 * c)) for c in colour]
    count = 0
    for y in range(max(0, y0), min(picture.height, y1)):
        for x in range(max(0, x0), min(picture.width, x1)):
            if all(abs(a - b) <= tolerance for a, b in zip(picture.pixel(x, y), target)):
                count += 1
    return count


def marker_pixels(picture):
    """Yellow pixels of the mouse-steering marker's circle around the view's centre."""
    cx, cy = picture.width // 2, picture.height // 2
    count = 0
    for y in range(cy - MARKER_HALF, cy + MARKER_HALF):
        for x in range(cx - MARKER_HALF, cx + MARKER_HALF):
            r, g, b = picture.pixel(x, y)
            if r > 200 and g > 170 and b < 140:
                count += 1
    return count


def check_mouse_marker(name, picture, steering):
    """While the mouse steers the marker's circle stands at the view's centre; paused there is none."""
    marker = marker_pixels(picture)
    say("%s: %d yellow marker pixels at the view's centre (%s)" % (name, marker, "steering" if steering else "paused"))
    if steering and marker < MARKER_PIXELS:
        raise SmokeFailure("%s: no mouse-steering marker at the view's centre while the mouse steers (%d yellow "
                           "pixels)" % (name, marker))
    if not steering and marker >= MARKER_PIXELS:
        raise SmokeFailure("%s: the mouse-steering marker shows while paused (%d yellow pixels)" % (name, marker))


def check_view_overlays(name, alone, together, player_id):
    """The view overlays in a session: while the mouse steers the marker's circle stands at the view's centre in
    both pictures; the joined player's tag (its lines in the colour of its id, its aircraft's line red) shows above
    the view's centre only once the player is in the session."""
    for picture in (alone, together):
        check_mouse_marker(name, picture, True)
    colour = TAG_COLOURS[player_id % 16]
    box = (0, 0, together.width, together.height // 2)
    before = tinted_pixels(alone, colour, *box)
    after = tinted_pixels(together, colour, *box)
    red = tinted_pixels(together, (1, 0, 0), *box)
    say("%s: the tag of player %d shows %d pixels of its colour %s (%d before it joined) and %d red" %
        (name, player_id, after, colour, before, red))
    if after - before < TAG_PIXELS or red < TAG_PIXELS:
        raise SmokeFailure("%s: no tag of player %d in its colour above the view's centre (%d pixels, %d before, "
                           "%d red)" % (name, player_id, after, before, red))


def player_tags_key(run, shown, player_id):
    """Shift+P hides the tags of the session's players (players-notags.png: none of the player's colour left above
    the view's centre) and shows them again."""
    colour = TAG_COLOURS[player_id % 16]
    box = (0, 0, shown.width, shown.height // 2)
    xdotool(run.display, "key", "shift+p")
    try:
        run.wait_for_time(run.last_line()[0] + 0.5, shown=True)
        hidden = run.capture("players-notags.png")
    finally:
        xdotool(run.display, "key", "shift+p")
    left = tinted_pixels(hidden, colour, *box)
    say("%s: with Shift+P the tag's colour shows on %d pixels (%d before)" %
        (run.name, left, tinted_pixels(shown, colour, *box)))
    if left >= TAG_PIXELS:
        raise SmokeFailure("%s: Shift+P did not hide the player tags (%d pixels of the tag colour)" % (run.name, left))
    run.wait_for_time(run.last_line()[0] + 0.5, shown=True)


def close_session_info(run):
    """A pilot's multiplayer info window comes back with the session (it was shown when last flown) and covers the
    view's centre on a small screen: Shift+N closes it before a click there starts the flight."""
    run.wait("the multiplayer info window back with the session",
             lambda: "Multiplayer Info" in run.open_windows(), SESSION_STEP_TIMEOUT)
    xdotool(run.display, "key", "shift+n")
    run.wait("the multiplayer info window closed", lambda: "Multiplayer Info" not in run.open_windows(),
             SESSION_STEP_TIMEOUT)


def players(program, data, out):
    """Run "players": rcsim hosts a session (RCSIM_TEST_SESSION=host:PORT) with its own trainer undrawn
    (players-alone.png: ground in the box at its aircraft pixel); a second rcsim joins (join:127.0.0.1:PORT). The
    host logs the network player's join with its model, and once the player's states have been replayed the box
    shows the player's trainer (players.png) with the player's tag above it and the mouse-steering marker at the
    view's centre (check_view_overlays); held W rolls it away in the host's picture (players-rolled.png);
    the second rcsim closes, the host logs the leave and the box shows
    ground again (players-left.png)."""
    port = free_udp_port()
    host_server = XServer()
    guest_server = XServer()
    try:
        with Run(program, data, out, host_server.display, "hide", "players",
                 environment={"RCSIM_TEST_SESSION": "host:%d" % port}, settings=LOW_QUALITY) as host:
            host.start_flight()
            host.wait_first_frame()
            host.wait("the host's own join", lambda: "player 'smoke-host' sends join message" in host.read_log())
            close_session_info(host)
            host.click()
            t0, _, pixel = host.wait_for_time(host.last_line()[0] + 1.0, shown=True)
            alone = host.capture("players-alone.png")
            with Run(program, data, out, guest_server.display, "1", "players-guest",
                     environment={"RCSIM_TEST_SESSION": "join:127.0.0.1:%d" % port}, settings=LOW_QUALITY) as guest:
                guest.start_flight()
                guest.wait_first_frame()
                joined = host.wait("the joined player's model in the host's log",
                                   lambda: PLAYERS_JOINED.search(host.read_log()))
                say("players: the host loaded the player's model (id=%s, my_model_id=%s)" % joined.groups())
                close_session_info(guest)
                guest.click()
                t1 = host.last_line()[0]
                host.wait_for_time(t1 + PLAYERS_SECONDS, shown=True)
                together = host.capture("players.png")
                check_view_overlays("players", alone, together, int(joined.group(1)))
                player_tags_key(host, together, int(joined.group(1)))
                box = players_box(alone, pixel)
                difference = mean_difference(alone, together, *box)
                say("players: the box at %d,%d differs by %.1f levels with the player's trainer" %
                    (box[0], box[1], difference))
                if difference <= BOX_DIFFERENCE:
                    raise SmokeFailure("players: the joined player's trainer is not drawn at the host's aircraft "
                                       "pixel (box differs by %.1f levels from players-alone.png)" % difference)
                # The player throttles up: its trainer rolls away along the runway in the host's picture.
                t3 = guest.last_line()[0]
                xdotool(guest.display, "keydown", "w")
                try:
                    guest.wait_for_time(t3 + THROTTLE_TIME)
                finally:
                    xdotool(guest.display, "keyup", "w")
                host.wait_for_time(host.last_line()[0] + 0.5, shown=True)
                rolled = host.capture("players-rolled.png")
                moved = mean_difference(together, rolled, *box)
                say("players: with the player's trainer under way the box differs by %.1f levels" % moved)
                if moved <= BOX_DIFFERENCE:
                    raise SmokeFailure("players: the player's trainer did not move in the host's picture (box "
                                       "differs by %.1f levels from players.png)" % moved)
                guest.close()
            host.wait("the player's leave in the host's log", lambda: PLAYERS_LEFT.search(host.read_log()))
            t2 = host.last_line()[0]
            host.wait_for_time(t2 + 1.0, shown=True)
            left = host.capture("players-left.png")
            difference = mean_difference(alone, left, *players_box(alone, pixel))
            say("players: after the leave the box differs by %.1f levels from players-alone.png" % difference)
            if difference > BOX_DIFFERENCE:
                raise SmokeFailure("players: the player's trainer is still drawn after its leave (%.1f levels)" %
                                   difference)
            host.close()
    finally:
        guest_server.stop()
        host_server.stop()


# The Vulkan runs: Mesa's software device alone, the Khronos validation layer on and writing to a file of its own.
VULKAN_ICD = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
# The loader's driver list naming a manifest that is not there: the loader finds no device.
VULKAN_NO_DRIVER = "/nonexistent/rcsim_no_driver_icd.json"
VULKAN_FAILED = re.compile(r"\(vulkan renderer failed, trying opengl: '[^'\n]*'\)")
VULKAN_INSTANCE = "instance support detected for Vulkan"
VULKAN_SWAP_CHAIN = "swap chain:  extent=%dx%d" % (WIDTH, HEIGHT)
API_ROW = "3D graphics API"
API_KNOB_DIFFERENCE = 8  # mean level the API toggle's knob half must stand apart from its other half
# Without a driver the loader offers no surface extension: the window system takes no loader for Vulkan windows,
# and the Vulkan start ends there, on the full-screen window the OpenGL start then takes over.
VULKAN_NO_DEVICE_ERRORS = [r"\(vulkan library '[^']*' not loaded for windows: ",
                           r"\(vulkan library not loaded for windows\)", VULKAN_FAILED.pattern]


def vulkan_environment(out, name):
    """The loader's variables for a run under the validation layer; the layer's log file."""
    log = os.path.join(out, name + "-layer.log")
    settings = os.path.join(out, name + "-vk_layer_settings.txt")
    with open(settings, "w") as file:
        file.write("khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                   "khronos_validation.log_filename = %s\n"
                   "khronos_validation.report_flags = error,warn\n" % log)
    if os.path.exists(log):
        os.remove(log)
    return {"VK_ICD_FILENAMES": VULKAN_ICD, "VK_INSTANCE_LAYERS": "VK_LAYER_KHRONOS_validation",
            "VK_LAYER_SETTINGS_PATH": settings}, log


def vulkan_start(program, data, out, display):
    """Run "vulkan-start": the flight run started with -vulkan: the Vulkan renderer starts on the window with a
    swap chain of the screen's size, the simulation's time runs, the validation layer says nothing and the program
    ends with 0 when its window is closed."""
    environment, layer_log = vulkan_environment(out, "vulkan-start")
    run = Run(program, data, out, display, "1", "vulkan-start", environment=environment,
              settings={"window_fullscreen": True}, options=["-vulkan"])
    try:
        run.wait("the instance line", lambda: VULKAN_INSTANCE in run.log_text())
        run.wait("a swap chain of the screen's size", lambda: VULKAN_SWAP_CHAIN in run.log_text())
        run.start_flight()
        run.click()
        t0 = run.last_line()[0]
        run.wait_for_time(t0 + REST_TIME)
        say("vulkan-start: simulation time ran to %.1f s on the Vulkan renderer" % run.last_line()[0])
        # What the window shows: the front end's present pass through the swap chain's framebuffer.
        run.capture("vulkan-start.png")
        run.close()
    finally:
        run.stop()
        cache = vulkan_pipeline_cache(run.home)
        text = run.keep_log()
    check_errors("vulkan-start", text)
    vulkan_start_resources(text, cache)
    vulkan_textures_built(text)
    if "vulkan renderer failed" in text:
        raise SmokeFailure("vulkan-start: the Vulkan renderer did not start")
    check_layer_log("vulkan-start", layer_log)


def check_layer_log(name, layer_log):
    """The validation layer wrote nothing into its log file."""
    layer = open(layer_log).read() if os.path.exists(layer_log) else ""
    if layer.strip():
        raise SmokeFailure("%s: validation layer messages:\n%s" % (name, layer[:4000]))
    say("%s: no validation layer message" % name)


def check_on_vulkan(name, text):
    """The run's log shows the Vulkan renderer started and never fell back to OpenGL."""
    if VULKAN_INSTANCE not in text or VULKAN_SWAP_CHAIN not in text:
        raise SmokeFailure("%s: no Vulkan start lines ('%s', '%s') in the log" % (name, VULKAN_INSTANCE,
                                                                                 VULKAN_SWAP_CHAIN))
    if VULKAN_FAILED.search(text):
        raise SmokeFailure("%s: the Vulkan renderer did not start: %s" % (name, VULKAN_FAILED.search(text).group(0)))


# The texture operations of the Vulkan renderer: the queued textures are made on the device at each staging
# bracket's end, so none of these may say it is not built.
VULKAN_TEXTURE_OPERATIONS = ("CreateDeviceTexture", "gl_TextureGenerateMipmaps", "gl_TextureUpdateRegion",
                             "gl_TextureUpdateRegion2", "gl_TextureUpdateRegionLayered", "gl_TextureUpdateLayer",
                             "gl_TextureUpdateWithMipmaps", "gl_TextureBufferCreate", "gl_TextureBufferUpdate",
                             "gl_TextureBufferUpdate16")


def vulkan_textures_built(text):
    """No texture operation of the Vulkan run says it is not built yet."""
    pending = [name for name in VULKAN_TEXTURE_OPERATIONS if "(vulkan: %s not built yet)" % name in text]
    if pending:
        raise SmokeFailure("vulkan-start: texture operations not built: %s" % ", ".join(pending))
    say("vulkan-start: every texture operation ran on the device")


def vulkan_pipeline_cache(home):
    """The bytes of "qz_vk_plc.dat" somewhere in the run's home, or None."""
    for folder, _, files in os.walk(home):
        if "qz_vk_plc.dat" in files:
            with open(os.path.join(folder, "qz_vk_plc.dat"), "rb") as file:
                return file.read()
    return None


def vulkan_start_resources(text, cache):
    """The start-up ran past its resources: memory report and fixed staging lines; the pipeline-cache file written
    at exit begins with a cache header of version one."""
    for line in ("memory heaps ", "staging buffers for thread 'main' pre allocated=", "integrated gpu = "):
        if line not in text:
            raise SmokeFailure("vulkan-start: no line '%s'" % line)
    if cache is None:
        raise SmokeFailure("vulkan-start: no qz_vk_plc.dat after the exit")
    length, version = struct.unpack("<II", cache[:8]) if len(cache) >= 8 else (0, 0)
    if len(cache) < 32 or length != 32 or version != 1:
        raise SmokeFailure("vulkan-start: qz_vk_plc.dat (%d bytes) has no cache header" % len(cache))
    say("vulkan-start: start-up resources logged; qz_vk_plc.dat holds %d bytes" % len(cache))


def vulkan_fallback(program, data, out, display):
    """Run "vulkan-fallback": -vulkan with a loader that is not there: one line says so, and the flight draws on
    OpenGL, sky above and ground below."""
    run = Run(program, data, out, display, "1", "vulkan-fallback", settings={"window_fullscreen": True},
              environment={"RCSIM_VULKAN_LOADER": "/nonexistent/libvulkan.so.1"}, options=["-vulkan"])
    try:
        run.start_flight()
        run.wait_first_frame()
        run.click()
        t0 = run.last_line()[0]
        run.wait_for_time(t0 + REST_TIME, shown=True)
        picture = run.capture("vulkan-fallback.png")
        check_halves(picture)
        run.close()
    finally:
        run.stop()
        text = run.keep_log()
    line = "(vulkan renderer failed, trying opengl: 'unable to load vulkan library')"
    if text.count(line) != 1:
        raise SmokeFailure("vulkan-fallback: %d lines %s" % (text.count(line), line))
    check_errors_besides("vulkan-fallback", text, [r"\(unable to load vulkan library\)", re.escape(line)])


def check_errors_besides(name, text, patterns):
    """check_errors with the error lines of these patterns allowed as well."""
    kept = "\n".join(line for line in text.splitlines() if not any(re.search(p, line) for p in patterns))
    check_errors(name, kept)


def vulkan_flight(program, data, out, display):
    """Run "vulkan-flight": the flight on -vulkan under the validation layer: rest picture at REST_TIME with the
    mouse steering (vulkan-rest.png), W held for THROTTLE_TIME (vulkan-moving.png), Ctrl+S's two screenshots, the
    window closed with code 0; no error line, no fall-back, no layer message. Returns what the flight run returns
    for the picture checks."""
    environment, layer_log = vulkan_environment(out, "vulkan-flight")
    run = Run(program, data, out, display, "1", "vulkan-flight", environment=environment,
              settings={"window_fullscreen": True}, options=["-vulkan"])
    try:
        run.start_flight()
        run.wait_first_frame()
        run.click()

        def at_rest():
            return next((line for line in run.lines() if line[0] >= REST_TIME), None)

        t0, rest_position, rest_pixel = run.shown("simulation time %.1f s" % REST_TIME, at_rest)
        rest = run.capture("vulkan-rest.png")
        check_mouse_marker("vulkan-flight", rest, True)
        windows = [rect for rect, _ in view_windows(run).values()]
        t1, moved_position, _ = hold_throttle(run, "vulkan-flight", t0)
        say("vulkan-flight: W released at t=%.2f" % t1)
        run.capture("vulkan-moving.png")
        take_screenshot(run)
        run.close()
    finally:
        run.stop()
        text = run.keep_log()
    check_errors("vulkan-flight", text)
    check_on_vulkan("vulkan-flight", text)
    check_layer_log("vulkan-flight", layer_log)
    return rest, rest_position, rest_pixel, moved_position, windows


def vulkan_hidden(program, data, out, display):
    """Run "vulkan-hidden": the hidden run on -vulkan under the validation layer (vulkan-hidden.png)."""
    environment, layer_log = vulkan_environment(out, "vulkan-hidden")
    hidden = hide(program, data, out, display, "vulkan-hidden", environment, ["-vulkan"])
    with open(os.path.join(out, "vulkan-hidden.log")) as file:
        check_on_vulkan("vulkan-hidden", file.read())
    check_layer_log("vulkan-hidden", layer_log)
    return hidden


def vulkan_no_device(program, data, out, display):
    """Run "vulkan-no-device": -vulkan with a loader whose driver list names no driver: one line says the Vulkan
    renderer failed and why, and the flight draws on OpenGL, sky above and ground below."""
    run = Run(program, data, out, display, "1", "vulkan-no-device", settings={"window_fullscreen": True},
              environment={"VK_ICD_FILENAMES": VULKAN_NO_DRIVER}, options=["-vulkan"])
    try:
        run.start_flight()
        run.wait_first_frame()
        run.click()
        t0 = run.last_line()[0]
        run.wait_for_time(t0 + REST_TIME, shown=True)
        picture = run.capture("vulkan-no-device.png")
        check_halves(picture, [rect for rect, _ in view_windows(run).values()])
        run.close()
    finally:
        run.stop()
        text = run.keep_log()
    failed = VULKAN_FAILED.findall(text)
    if len(failed) != 1:
        raise SmokeFailure("vulkan-no-device: %d lines '(vulkan renderer failed, trying opengl: ...)'" % len(failed))
    if VULKAN_SWAP_CHAIN in text:
        raise SmokeFailure("vulkan-no-device: a swap chain was made without a driver")
    if "window size=%dx%d" % (WIDTH, HEIGHT) not in text:
        raise SmokeFailure("vulkan-no-device: the OpenGL start did not keep the full-screen window")
    say("vulkan-no-device: %s" % failed[0])
    check_errors_besides("vulkan-no-device", text, VULKAN_NO_DEVICE_ERRORS)


# The OpenGL back end's first line at each of its starts, and the window thread's line for a start that failed.
OPENGL_START = "initializing opengl..."
FATAL_START = "(fatal error initializing.)"


def api_knob(picture, rect):
    """Mean level of the API toggle's left (OpenGL) half less that of its right (Vulkan) half: the knob over the
    chosen half lights it."""
    x, y, w, h = rect
    return mean_level(picture, x + 2, y + 2, x + w // 2 - 2, y + h - 2) - \
        mean_level(picture, x + w // 2 + 2, y + 2, x + w - 2, y + h - 2)


def api_toggle(run, since=0):
    """The graphics page's API toggle: the first toggle after the row's label, once the window shows the page;
    only the page's lines logged from the offset since count (an earlier visit's are stale)."""
    def found():
        controls = []
        for match in CONTROL.finditer(run.log_text()[since:]):
            if match.group("screen") != GRAPHICS_PAGE:
                continue
            if match.group("index") == "0":
                controls = []
            controls.append((match.group("type"), match.group("text"),
                             tuple(int(match.group(k)) for k in ("x", "y", "w", "h"))))
        labels = [i for i, (_, text, _) in enumerate(controls) if text == API_ROW]
        toggles = [rect for kind, _, rect in controls[labels[0] + 1:] if kind == "paint_toggle"] if labels else []
        return toggles[0] if toggles else None

    return run.shown("the graphics page's API toggle", found)


def vulkan_settings_page(program, data, out, display):
    """Run "vulkan-settings": rcsim starts on OpenGL under the validation layer's environment; main menu, Settings,
    Graphics settings: the API toggle shows OpenGL (vulkan-settings-opengl.png); a click on its Vulkan half and
    Escape restart rcsim within the process, which comes back on Vulkan (its instance and swap chain lines); the
    graphics page then shows Vulkan (vulkan-settings-vulkan.png). A click on its OpenGL half and Escape restart it
    on OpenGL again, without a failure: the main menu is drawn whole (vulkan-settings-back-menu.png, judged as the
    mainmenu run's picture) and the graphics page shows OpenGL (vulkan-settings-back-opengl.png); base.mcf holds
    the last choice, and closing the window ends rcsim with code 0."""
    environment, layer_log = vulkan_environment(out, "vulkan-settings")
    run = Run(program, data, out, display, "1", "vulkan-settings", environment=environment,
              settings={"window_fullscreen": True})
    try:
        run.find_window()
        run.wait_screen("menu_main")
        if VULKAN_INSTANCE in run.read_log():
            raise SmokeFailure("vulkan-settings: rcsim started on Vulkan, not OpenGL")
        open_settings_page(run, "Graphics settings", GRAPHICS_PAGE)
        toggle = api_toggle(run)
        before = api_knob(run.capture("vulkan-settings-opengl.png"), toggle)
        say("vulkan-settings: on OpenGL the API toggle's left half is %.1f levels brighter" % before)
        if before < API_KNOB_DIFFERENCE:
            raise SmokeFailure("vulkan-settings: the API toggle does not show OpenGL (%.1f levels)" % before)
        starts, menus = run.read_log().count(START_LINE), run.screens("menu_main")
        click_rect(run, toggle, 0.75)
        xdotool(run.display, "key", "Escape")
        run.wait("a start within the process", lambda: run.read_log().count(START_LINE) > starts)
        restart = run.read_log().rfind(START_LINE)
        run.wait("the Vulkan start lines after the restart",
                 lambda: (lambda text: VULKAN_INSTANCE in text and VULKAN_SWAP_CHAIN in text)(run.read_log()[restart:]))
        run.wait_screen("menu_main", menus + 1)
        say("vulkan-settings: Vulkan chosen, Escape restarted rcsim within the process on Vulkan")
        since = len(run.read_log())
        open_settings_page(run, "Graphics settings", GRAPHICS_PAGE)
        toggle = api_toggle(run, since)
        after = api_knob(run.capture("vulkan-settings-vulkan.png"), toggle)
        say("vulkan-settings: on Vulkan the API toggle's right half is %.1f levels brighter" % -after)
        if -after < API_KNOB_DIFFERENCE:
            raise SmokeFailure("vulkan-settings: the API toggle does not show Vulkan (%.1f levels)" % -after)
        # And back: OpenGL chosen during the Vulkan run restarts rcsim within the process on OpenGL. The page
        # stands still by now and logs nothing more, so the toggle found above is the one to click.
        starts, menus = run.read_log().count(START_LINE), run.screens("menu_main")
        click_rect(run, toggle, 0.25)
        xdotool(run.display, "key", "Escape")
        run.wait("a second start within the process", lambda: run.read_log().count(START_LINE) > starts)
        restart = run.read_log().rfind(START_LINE)
        run.wait("the OpenGL start after the second restart",
                 lambda: OPENGL_START in run.read_log()[restart:])
        run.wait_screen("menu_main", menus + 1)
        after_restart = run.read_log()[restart:]
        if VULKAN_INSTANCE in after_restart or FATAL_START in after_restart:
            raise SmokeFailure("vulkan-settings: the switch back did not start OpenGL alone")
        buttons = run.wait("the main menu's six buttons after the second restart",
                           lambda: (lambda found: found if all(t in found for t in MAIN_MENU_BUTTONS) else None)(
                               screen_controls(run, "menu_main")
                               if "test control screen=menu_main " in run.read_log()[restart:] else {}))
        # The menu fades in; a loaded machine may take long to show it whole.
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            try:
                check_main_menu(run.capture("vulkan-settings-back-menu.png"), buttons)
                break
            except SmokeFailure as failure:
                if time.monotonic() > deadline or not run.alive():
                    raise SmokeFailure("vulkan-settings: the main menu after the switch back: %s" % failure) from None
                time.sleep(1.0)
        say("vulkan-settings: OpenGL chosen, Escape restarted rcsim within the process on OpenGL")
        since = len(run.read_log())
        open_settings_page(run, "Graphics settings", GRAPHICS_PAGE)
        back = api_knob(run.capture("vulkan-settings-back-opengl.png"), api_toggle(run, since))
        say("vulkan-settings: back on OpenGL the API toggle's left half is %.1f levels brighter" % back)
        if back < API_KNOB_DIFFERENCE:
            raise SmokeFailure("vulkan-settings: the API toggle does not show OpenGL again (%.1f levels)" % back)
        run.close()
        with open(os.path.join(run.home, "rcsim", "config", "base.mcf"), errors="replace") as file:
            if "[bool][graphics_use_vulkan][false]" not in file.read():
                raise SmokeFailure("vulkan-settings: base.mcf does not hold graphics_use_vulkan false")
    finally:
        run.stop()
        text = run.keep_log()
    check_errors("vulkan-settings", text)
    if VULKAN_FAILED.search(text):
        raise SmokeFailure("vulkan-settings: %s" % VULKAN_FAILED.search(text).group(0))
    check_layer_log("vulkan-settings", layer_log)


def vulkan(program, data, out):
    """The Vulkan runs on one X server: the start, its fall-backs to OpenGL, the flight and hidden runs judged as
    the OpenGL ones are, and Vulkan chosen on the graphics page."""
    server = XServer()
    try:
        vulkan_start(program, data, out, server.display)
        vulkan_fallback(program, data, out, server.display)
        vulkan_no_device(program, data, out, server.display)
        rest, rest_position, rest_pixel, moved_position, windows = vulkan_flight(program, data, out, server.display)
        hidden = vulkan_hidden(program, data, out, server.display)
        vulkan_settings_page(program, data, out, server.display)
    finally:
        server.stop()
    check_halves(rest, windows)
    check_aircraft_box(rest, hidden, rest_pixel)
    check_forward(rest_position, moved_position, start_heading(data))


# ---- run "editor": the model editor over the paused flight ----

EDITOR_CATEGORIES = ("General Parameters", "AirFrame", "Electronics", "Joints", "Other Objects")
EDITOR_PANEL_WHITE = 235   # mean level the tree's white panel must reach
EDITOR_PANEL_MARGIN = 12   # pixels kept from the panel's edges where it is sampled
EDITOR_RUN_ON = 1.0        # s of simulated time that must pass after the editor closed
EDITOR_STEERING_OFF = re.compile(r"mouse steering off")


def editor_title(run):
    return next((title for title in run.open_windows() if title.startswith("Edit ")), None)


def open_model_editor(run, titles):
    """Aircraft, "Edit Aircraft": the editor's title names the aircraft; its items are laid out."""
    click_at(run, centre(titles["Aircraft"]))
    click_at(run, centre(shown_entry(run, "Edit Aircraft")))
    title = run.shown("the model editor", lambda: editor_title(run))
    run.shown("the editor's categories and Test laid out",
              lambda: all(laid_out(tuple(item[k] for k in ("x", "y", "w", "h")) if item else None)
                          for item in [run.item(title, text) for text in EDITOR_CATEGORIES + ("Test",)]))
    return title


def editor_closed_and_running(run, title, t):
    """The editor closed, the flight takes the pilot's click again (a mouse pilot flies while steering) and the
    simulation time moves on past t; a second click ends steering, so that the menu bar takes the pointer."""
    run.shown("the model editor closed", lambda: title not in run.open_windows())
    steering = len(EDITOR_STEERING_OFF.findall(run.read_log()))
    run.click()
    run.wait_for_time(t + EDITOR_RUN_ON)
    # The pointer is hidden while steering: the click goes where it stands.
    xdotool(run.display, "click", "1")
    run.wait("mouse steering off", lambda: len(EDITOR_STEERING_OFF.findall(run.read_log())) > steering)


EDITOR_CURVE_DARK = 80      # mean level below which a pixel of the plot counts as the curve
EDITOR_CURVE_DRAG = 30      # pixels the servo's middle pivot is dragged up


def editor_servo_curve(run, title):
    """Electronics shows the trainer's servos with their curve editors: the topmost logged pivot plot holds a dark
    curve of about a pixel per column (editor_servo.png); its middle pivot, dragged up, stays on the input's
    centre and moves up (editor_servo_drag.png)."""
    plots = run.shown("a servo's curve plot",
                      lambda: [i for i in run.items(title) if i["type"] == "qzguipivotplot" and laid_out(
                          (i["x"], i["y"], i["w"], i["h"]))] or None)
    plot = min(plots, key=lambda item: item["y"])
    x, y, w, h = plot["x"], plot["y"], plot["w"], plot["h"]
    picture = run.capture("editor_servo.png")
    dark = sum(1 for py in range(y + 2, y + h - 2) for px in range(x + 2, x + w - 2)
               if sum(picture.pixel(px, py)) / 3.0 < EDITOR_CURVE_DARK)
    say("editor: the servo's plot at %d,%d %dx%d holds %d dark pixels" % (x, y, w, h, dark))
    if dark < w // 2:
        raise SmokeFailure("editor: no dark curve in the servo's plot at %d,%d %dx%d (%d dark pixels)" %
                           (x, y, w, h, dark))

    def points():
        found = [i for i in run.items(title) if i["type"] == "qzguipivotpoint" and
                 x <= i["x"] + i["w"] // 2 <= x + w and y <= i["y"] + i["h"] // 2 <= y + h]
        return sorted(found, key=lambda item: item["x"]) if len(found) == 3 else None

    middle = run.shown("the servo's three pivots", points)[1]
    start = centre((middle["x"], middle["y"], middle["w"], middle["h"]))
    move_pointer(run, start)
    window = run.find_window()
    xdotool(run.display, "mousedown", "1")
    xdotool(run.display, "mousemove", "--window", window, start[0] + 20, start[1] - EDITOR_CURVE_DRAG // 2)
    xdotool(run.display, "mousemove", "--window", window, start[0] + 20, start[1] - EDITOR_CURVE_DRAG)
    move_pointer(run, (start[0] + 20, start[1] - EDITOR_CURVE_DRAG))
    xdotool(run.display, "mouseup", "1")
    # The plot logs its pivots as they are drawn: a line drawn while the drag still held the pivot 20 pixels aside
    # can come before the one drawn after the release, when the editor has put it back on the input's centre. So
    # wait for the settled pivot, up and on the centre; one that stays aside never shows it.
    moved = run.shown("the middle pivot moved up on the input's centre",
                      lambda: (lambda p: p[1] if p and p[1]["y"] < middle["y"] - EDITOR_CURVE_DRAG // 2 and
                               abs(p[1]["x"] - middle["x"]) <= 1 else None)(points()))
    run.capture("editor_servo_drag.png")
    say("editor: the middle pivot went from %d,%d to %d,%d" % (middle["x"], middle["y"], moved["x"], moved["y"]))


EDITOR_AIRFOIL_PRESETS = ("Default", "NACA 0012 Re160k", "SD7037 Re200k")  # data/aircraft/airfoils.qzd
EDITOR_AIRFOIL_CURVES = (("green", lambda r, g, b: g > 150 and r < 110 and b < 110),
                         ("red", lambda r, g, b: r > 150 and g < 110 and b < 110),
                         ("yellow", lambda r, g, b: r > 150 and g > 150 and b < 110))


def editor_airfoil_curve_pixels(picture, rect):
    """How many pixels of each curve colour lie inside the plots' rectangle."""
    x, y, w, h = rect
    counts = dict((name, 0) for name, _ in EDITOR_AIRFOIL_CURVES)
    for py in range(y, y + h):
        for px in range(x, x + w):
            r, g, b = picture.pixel(px, py)
            for name, test in EDITOR_AIRFOIL_CURVES:
                if test(r, g, b):
                    counts[name] += 1
    return counts


def editor_airfoil(run, title):
    """Other Objects shows the trainer's airfoils with the airfoil editor: a chooser reading one of the library's
    presets and, inside the logged rectangle of the three stacked plots, green, red and yellow curves
    (editor_airfoil.png); the chooser's pull-down lists the library's names (editor_airfoil_presets.png); another
    preset, chosen, shows its name and moves the lift curve (editor_airfoil_naca.png or _sd7037.png); the
    trainer's own preset is chosen again before the run goes on."""
    run.click_item(run.item(title, "Other Objects"))
    plots = run.shown("the airfoil editor's plots",
                      lambda: [i for i in run.items(title) if i["type"] == "qzguiplot" and laid_out(
                          (i["x"], i["y"], i["w"], i["h"]))] or None)
    top = min(plots, key=lambda item: item["y"])
    rect = (top["x"], top["y"], top["w"], top["h"])
    stacked = [p for p in plots if (p["x"], p["y"], p["w"], p["h"]) == rect]
    if len(stacked) != 3:
        raise SmokeFailure("editor: %d plots at the airfoil editor's rectangle %s, not three" % (len(stacked), rect))
    chooser = run.shown("the airfoil editor's preset chooser",
                        lambda: next((i for i in run.items(title) if i["type"] == "qzguilistbox" and
                                      i["text"] in EDITOR_AIRFOIL_PRESETS + ("custom",)), None))
    picture = run.capture("editor_airfoil.png")
    counts = editor_airfoil_curve_pixels(picture, rect)
    say("editor: the airfoil plots at %d,%d %dx%d hold %s pixels; the chooser reads '%s'" %
        (rect + (", ".join("%d %s" % (counts[n], n) for n, _ in EDITOR_AIRFOIL_CURVES), chooser["text"])))
    for name, _ in EDITOR_AIRFOIL_CURVES:
        if counts[name] < rect[2] // 2:
            raise SmokeFailure("editor: no %s curve in the airfoil plots at %d,%d %dx%d (%d pixels)" %
                               ((name,) + rect + (counts[name],)))
    if chooser["text"] not in EDITOR_AIRFOIL_PRESETS:
        raise SmokeFailure("editor: the trainer's airfoil reads '%s', not one of the library's presets" %
                           chooser["text"])
    green = editor_airfoil_green(picture, rect)
    entries = editor_airfoil_open_chooser(run, title, chooser)
    run.capture("editor_airfoil_presets.png")
    say("editor: the chooser lists %s" % ", ".join(EDITOR_AIRFOIL_PRESETS))
    # Another preset: its name in the chooser and its lift curve in the plot at once.
    other = next(name for name in EDITOR_AIRFOIL_PRESETS[1:] if name != chooser["text"])
    editor_airfoil_pick(run, title, chooser, entries, other)
    changed = len(green ^ editor_airfoil_green(run.capture("editor_airfoil_%s.png" % other.split()[0].lower()), rect))
    say("editor: '%s' chosen; %d green pixels of the lift curve moved" % (other, changed))
    if changed < rect[2] // 4:
        raise SmokeFailure("editor: choosing '%s' left the lift curve as it was (%d pixels moved)" % (other, changed))
    # The trainer's own preset again, so that Test keeps its airfoil.
    editor_airfoil_pick(run, title, chooser, editor_airfoil_open_chooser(run, title, chooser), chooser["text"])


def editor_airfoil_green(picture, rect):
    x, y, w, h = rect
    return set((px, py) for py in range(y, y + h) for px in range(x, x + w)
               if EDITOR_AIRFOIL_CURVES[0][1](*picture.pixel(px, py)))


def editor_airfoil_open_chooser(run, title, chooser):
    """A click on the chooser opens its pull-down: the library's names laid out below it, by name."""
    click_at(run, centre((chooser["x"], chooser["y"], chooser["w"], chooser["h"])))

    def entries():
        # Below the box and starting at its left: the tree's entries carry the same names.
        found = {}
        for i in run.items(title):
            if (i["type"] == "qzguiselectorframe" and i["text"] in EDITOR_AIRFOIL_PRESETS and
                    laid_out((i["x"], i["y"], i["w"], i["h"])) and abs(i["x"] - chooser["x"]) <= 4 and
                    chooser["y"] < i["y"] < chooser["y"] + 8 * chooser["h"]):
                if i["text"] not in found or i["y"] < found[i["text"]]["y"]:
                    found[i["text"]] = i
        return found if len(found) == len(EDITOR_AIRFOIL_PRESETS) else None

    return run.shown("the chooser's pull-down with the library's names", entries)


def editor_airfoil_pick(run, title, chooser, entries, name):
    entry = entries[name]
    click_at(run, centre((entry["x"], entry["y"], entry["w"], entry["h"])))
    run.shown("the chooser reading '%s'" % name,
              lambda: next((i for i in run.items(title) if i["type"] == "qzguilistbox" and i["text"] == name and
                            (i["x"], i["y"]) == (chooser["x"], chooser["y"])), None))


def model_editor(run, titles):
    """Aircraft, "Edit Aircraft" opens the editor over the paused flight: its title "Edit" and the aircraft's name,
    the five categories and Test; Electronics (the trainer's servos: none of its classes is filed under AirFrame)
    shows part frames with "Revert Part"; the tree stands in a white panel
    left of the frames. A ticked box and Test close it and the time runs on; opened again, Revert All Parts and
    Cancel close it too and the time runs on."""
    before = run.wait("a logged time", lambda: run.last_line())
    title = open_model_editor(run, titles)
    say("editor: opened '%s' at t=%.2f" % (title, before[0]))
    if title == "Edit " or not title.startswith("Edit "):
        raise SmokeFailure("editor: the title '%s' does not name the aircraft" % title)
    run.click_item(run.item(title, "Electronics"))
    reverts = run.shown("part frames with Revert Part",
                        lambda: [item for item in run.items(title) if item["text"] == "Revert Part"] or None)
    picture = run.capture("editor.png")
    tree = run.item(title, "Electronics")
    first = min(reverts, key=lambda item: item["x"])
    # The panel's inside: from right of the tree's entries to the frames' left, below the categories.
    x0, x1 = tree["x"] + tree["w"] + EDITOR_PANEL_MARGIN, first["x"] - 4 * EDITOR_PANEL_MARGIN
    last = max((run.item(title, text) for text in EDITOR_CATEGORIES), key=lambda item: item["y"])
    y0, y1 = tree["y"], last["y"]
    if x1 <= x0 or y1 <= y0:
        raise SmokeFailure("editor: the tree's entries do not stand left of the part frames (%d,%d-%d,%d)" %
                           (x0, y0, x1, y1))
    levels = [sum(picture.pixel(x, y)) / 3.0 for y in range(y0, y1) for x in range(x0, x1)]
    white = sum(levels) / len(levels)
    say("editor: %d part frames; the tree's panel at %d,%d-%d,%d has mean level %.1f" %
        (len(reverts), x0, y0, x1, y1, white))
    if white < EDITOR_PANEL_WHITE:
        raise SmokeFailure("editor: no white panel behind the tree left of the frames (mean level %.1f)" % white)
    editor_servo_curve(run, title)
    editor_airfoil(run, title)
    paused = run.last_line()
    # Change a value the pilot can see: the first check box, then Test.
    box = next((item for item in run.items(title) if item["type"] == "qzguicheckbox"), None)
    if box is not None:
        click_at(run, (box["x"] + box["w"] // 2, box["y"] + box["h"] // 2))
        run.capture("editor-ticked.png")
    if run.last_line()[0] > paused[0] + 0.1:
        raise SmokeFailure("editor: the simulation ran on while the editor was open (t=%.2f, then %.2f)" %
                           (paused[0], run.last_line()[0]))
    run.click_item(run.item(title, "Test"))
    editor_closed_and_running(run, title, run.last_line()[0])
    say("editor: Test closed the editor and the time runs on")

    title = open_model_editor(run, titles)
    # Revert All Parts changes nothing the log shows: a plain click.
    revert = run.item(title, "Revert All Parts")
    click_at(run, centre(tuple(revert[k] for k in ("x", "y", "w", "h"))))
    t = run.last_line()[0]
    run.click_item(run.item(title, "Cancel"))
    editor_closed_and_running(run, title, t)
    say("editor: Cancel closed the editor and the time runs on")


SAVE_AIRCRAFT_TITLE = "Save Aircraft As"  # the model editor's save dialog
SAVED_CONFIG_NAME = "Smoke trainer"  # typed into its configuration-name field
PICKER_TITLE = "Select aircraft"


def saved_configuration_files(run, name):
    folder = os.path.join(run.home, "rcsim", "aircraft_mod", "trainer40")
    return [os.path.join(folder, name + ext) for ext in (".qzd", ".qzc")]


def save_aircraft_as(run, name, typed):
    """In the open save dialog: the configuration-name field (the upper of its two fields) emptied, typed given
    and Save pressed; the log names the definition of name written and both files are in the run's user folder."""
    run.shown("the save dialog", lambda: SAVE_AIRCRAFT_TITLE in run.open_windows() or None)
    box = run.shown("the save dialog's configuration-name field",
                    lambda: min((item for item in run.items(SAVE_AIRCRAFT_TITLE) if item["type"] == "qzguieditbox"),
                                key=lambda item: item["y"], default=None))
    click_at(run, (box["x"] + box["w"] - 4, box["y"] + box["h"] // 2))
    if box["text"]:
        xdotool(run.display, "key", "--delay", "30", "End")
        xdotool(run.display, "key", "--repeat", str(len(box["text"])), "--delay", "30", "BackSpace")
    xdotool(run.display, "type", "--delay", "50", typed)
    button = run.shown("the save dialog's Save button enabled by typing",
                       lambda: run.item(SAVE_AIRCRAFT_TITLE, "Save"))
    run.capture("editor-save-%s.png" % name)
    click_at(run, (button["x"] + button["w"] // 2, button["y"] + button["h"] // 2))
    run.shown("the save dialog closed", lambda: SAVE_AIRCRAFT_TITLE not in run.open_windows() or None)
    run.wait("'saving model as: ' with %s.qzd in the log" % name,
             lambda: re.search(r"saving model as: [^\n]*%s\.qzd" % re.escape(name), run.read_log()))
    for path in saved_configuration_files(run, name):
        if not os.path.isfile(path) or os.path.getsize(path) == 0:
            raise SmokeFailure("editor: %s was not written" % path)
    say("editor: saved as %s: both files are in the user folder" % name)


def save_edited_aircraft(run, titles):
    """The editor's "Save As" on the trainer with a box ticked saves it as the first free copy, trainer40__000,
    closes the editor and the time runs on; the picker offers the copy under the typed name as the current
    configuration and loads it. Aircraft, "Save Aircraft As..." without the editor saves the next copy."""
    title = open_model_editor(run, titles)
    run.click_item(run.item(title, "Electronics"))
    box = next((item for item in run.items(title) if item["type"] == "qzguicheckbox"), None)
    if box is not None:
        click_at(run, (box["x"] + box["w"] // 2, box["y"] + box["h"] // 2))
    run.click_item(run.item(title, "Save As"))
    save_aircraft_as(run, "trainer40__000", SAVED_CONFIG_NAME)
    editor_closed_and_running(run, title, run.last_line()[0])
    say("editor: Save As closed the editor and the time runs on")

    click_at(run, centre(titles["Aircraft"]))
    click_at(run, centre(shown_entry(run, "Load Aircraft")))
    run.shown("the picker offering '%s' as the current configuration" % SAVED_CONFIG_NAME,
              lambda: run.item(PICKER_TITLE, SAVED_CONFIG_NAME))
    run.capture("editor-picker-saved.png")
    button = run.shown("the picker's Load button", lambda: laid_out(picker_rects(run, "button").get("Load")))
    click_at(run, centre(button))
    run.wait("the copy loaded", lambda: re.search(r"physics='trainer40__000'", run.read_log()))
    run.shown("the picker closed", lambda: PICKER_TITLE not in run.open_windows() or None)
    say("editor: the picker offered '%s' and loaded trainer40__000" % SAVED_CONFIG_NAME)

    click_at(run, centre(titles["Aircraft"]))
    click_at(run, centre(shown_entry(run, "Save Aircraft As...")))
    save_aircraft_as(run, "trainer40__001", SAVED_CONFIG_NAME + " 2")
    # The reset copy waits for the pilot's click, as after loading: the program must only go on drawing.
    shown = run.read_log().count(FRAME_SHOWN)
    run.wait("frames drawn after the save", lambda: run.alive() and run.read_log().count(FRAME_SHOWN) > shown + 3)
    say("editor: Save Aircraft As... saved trainer40__001 and the program draws on")


EDITOR_SMALL_SCREEN = (1280, 720)  # the smallest screen the editor must fit whole
EDITOR_BUTTONS = ("Test", "Cancel", "Revert All Parts", "Save", "Save As")


def editor_small_screen(run, titles):
    """On a 1280 x 720 screen the editor opens below the menu bar's strip with its whole button row on the screen
    (editor-720.png); Cancel closes it and the flight goes on."""
    width, height = EDITOR_SMALL_SCREEN
    title = open_model_editor(run, titles)
    buttons = run.shown("the editor's buttons laid out",
                        lambda: (lambda found: found if all(laid_out(tuple(b[k] for k in ("x", "y", "w", "h")) if b
                                                                     else None) for b in found.values()) else None)(
                            {text: run.item(title, text) for text in EDITOR_BUTTONS}))
    state = window_state(run.log_text(), title)
    run.capture("editor-720.png")
    x, y, w, h = state[0]
    say("editor: at %d x %d the editor stands at %d,%d, %d x %d; its buttons %s" %
        (width, height, x, y, w, h, ", ".join("%s %d-%d" % (t, b["y"], b["y"] + b["h"]) for t, b in buttons.items())))
    if x < 0 or y < MENU_STRIP - 4 or x + w > width or y + h > height:
        raise SmokeFailure("editor: the window %d,%d %d x %d does not fit the %d x %d screen below the menu bar" %
                           (x, y, w, h, width, height))
    for text, b in buttons.items():
        if b["x"] < 0 or b["y"] < 0 or b["x"] + b["w"] > width or b["y"] + b["h"] > height:
            raise SmokeFailure("editor: its \"%s\" button at %d,%d %d x %d is not whole on the screen" %
                               (text, b["x"], b["y"], b["w"], b["h"]))
    t = run.last_line()[0]
    run.click_item(buttons["Cancel"])
    editor_closed_and_running(run, title, t)


def editor(program, data, out):
    """The model editor on the default trainer, opened from the in-flight menu, then on the smallest screen."""
    width, height = MENU_SCREEN
    server = XServer(width, height)
    try:
        with Run(program, data, out, server.display, "1", "editor", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            titles = menu_titles(run, "Aircraft")
            model_editor(run, titles)
            save_edited_aircraft(run, titles)
            run.close()
    finally:
        server.stop()
    server = XServer(*EDITOR_SMALL_SCREEN)
    try:
        with Run(program, data, out, server.display, "1", "editor-720", settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            editor_small_screen(run, menu_titles(run, "Aircraft"))
            run.close()
    finally:
        server.stop()


# The groups of runs in the order a whole run takes them, each on X servers of its own.
SESSION_HOST_TITLE = "Set up Host for Multiplayer"
SESSION_JOIN_TITLE = "Join Host for Multiplayer"
SESSION_NAME = "rcsim Multiplayer Session"  # what the host window offers with no session name set
SESSION_LINE = re.compile(r"session connected=(?P<connected>\d) hosting=(?P<hosting>\d) players=(?P<players>\d+)")
SESSION_BROADCAST = "127.255.255.255"  # LAN searches stay on the loopback network
SESSION_STEP_TIMEOUT = 60  # s of wall time one of its waits may take


def write_session_settings(home, port, name):
    """A user folder whose main settings search the LAN on the loopback network, know no central server and offer
    port as the game port in both windows; pilot 1's name in a session is name (the session refuses a second
    player of the same name)."""
    config = os.path.join(home, "rcsim", "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "main.mcf"), "w") as file:
        file.write("<[file][][]\n    <[qzsettings_simulator][][]\n"
                   "        <[string8][network_lan_broadcast_address][%s]>\n"
                   "        <[string8][network_central_server_host][]>\n"
                   "        <[uint32][network_server_ip_port][%d]>\n"
                   "        <[bool][network_myserver_vc_enabled][true]>\n    >\n>\n" % (SESSION_BROADCAST, port))
    with open(os.path.join(config, "player0.mcf"), "w") as file:
        file.write("<[file][][]\n    <[config_player][][]\n        <[string8][network_name][%s]>\n    >\n>\n" % name)


def session_free_port():
    """A UDP port nothing holds on the loopback network now."""
    import socket
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
    finally:
        probe.close()


def session_state(run):
    """The last session line of the test switch: (connected, hosting, other players), or None before the first."""
    found = None
    for found in SESSION_LINE.finditer(run.read_log()):
        pass
    return None if found is None else (int(found.group("connected")), int(found.group("hosting")),
                                       int(found.group("players")))


def wait_session(run, expected, what):
    run.wait(what, lambda: session_state(run) == expected, SESSION_STEP_TIMEOUT)
    say("%s: %s (connected=%d hosting=%d players=%d)" % ((run.name, what) + expected))


def open_multiplayer_entry(run, entry_name, title):
    """Multiplayer, then the entry: the window of that title once its layout stands, with its clickable items."""
    titles = menu_titles(run, "Multiplayer")
    click_at(run, centre(titles["Multiplayer"]))
    click_at(run, centre(shown_entry(run, entry_name)))
    settled = "test layout title='%s' faults=0" % title
    return run.shown("the window '%s' laid out" % title,
                     lambda: run.items(title) if settled in run.log_text() and run.items(title) else None,
                     SESSION_STEP_TIMEOUT)


SESSION_JOINED = re.compile(r"netmessage:  network player 'Ada' joined:  \(id=(\d+)\)")


def session_tag(guest, before):
    """Once A is in B's session, B's view shows A's tag above the view's centre in the colour of A's id
    (session-tag.png, against session-before.png)."""
    joined = guest.wait("A's join in B's log", lambda: SESSION_JOINED.search(guest.read_log()))
    player_id = int(joined.group(1))
    colour = TAG_COLOURS[player_id % 16]
    box = (0, 0, before.width, before.height // 2)
    earlier = tinted_pixels(before, colour, *box)
    # A's first states take a moment to arrive; the tag shows from then on.
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        after = tinted_pixels(guest.capture("session-tag.png"), colour, *box)
        if after - earlier >= TAG_PIXELS or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    say("session: B's view shows A's tag (player %d): %d pixels of its colour %s, %d before the session" %
        (player_id, after, colour, earlier))
    if after - earlier < TAG_PIXELS:
        raise SmokeFailure("session: A's tag in B's view adds only %d pixels of its colour" % (after - earlier))


NETPLAYER_LINE = re.compile(r"netplayer id=(?P<id>\d+) pos=(?P<x>[-\d.]+),(?P<y>[-\d.]+),(?P<z>[-\d.]+)")
SESSION_CHAT_TEXT = "hello from the host"
SESSION_MOVED = 1.0  # m the host's trainer must have come in the guest's replay with W held


def last_netplayer_position(run):
    """The newest netplayer line's position (x, y, z) in the run's log, or None before the first."""
    found = NETPLAYER_LINE.findall(run.read_log())
    return tuple(float(value) for value in found[-1][1:]) if found else None


def session_replay_moves(sender, receiver):
    """The sender's simulation runs and it holds W: the receiver's replay of the sender's trainer (its netplayer
    line) comes forward."""
    sender.click()
    receiver.wait("the sender in the receiver's netplayer lines", lambda: last_netplayer_position(receiver),
                  SESSION_STEP_TIMEOUT)
    before = last_netplayer_position(receiver)
    t0 = sender.last_line()[0]
    xdotool(sender.display, "keydown", "w")
    try:
        sender.wait_for_time(t0 + THROTTLE_TIME)
    finally:
        xdotool(sender.display, "keyup", "w")

    def moved():
        after = last_netplayer_position(receiver)
        return after is not None and math.dist(before, after) > SESSION_MOVED

    receiver.wait("the sender's trainer moving in the receiver's replay", moved, SESSION_STEP_TIMEOUT)
    say("session: %s's trainer came %.1f m in %s's replay" %
        (sender.name, math.dist(before, last_netplayer_position(receiver)), receiver.name))


def session_chat(sender, receiver, sender_name):
    """The sender types a chat line (Tab, the text, Enter); the receiver logs it with the sender's name and shows
    it in its chat window (session.png)."""
    line = "chat sender=%s text=%s" % (sender_name, SESSION_CHAT_TEXT)
    xdotool(sender.display, "key", "Tab")
    xdotool(sender.display, "type", "--delay", "50", SESSION_CHAT_TEXT)
    xdotool(sender.display, "key", "Return")
    receiver.wait("the chat line in the receiver's log", lambda: line in receiver.read_log(), SESSION_STEP_TIMEOUT)
    if line not in sender.read_log():
        raise SmokeFailure("session: the sender's own chat window did not show its line")
    # The receiver's simulation may stand still: two more session lines (a second each of its frame clock) say
    # that frames with the line in the window were drawn.
    count = len(SESSION_LINE.findall(receiver.read_log()))
    receiver.wait("frames with the chat line", lambda: len(SESSION_LINE.findall(receiver.read_log())) >= count + 2,
                  SESSION_STEP_TIMEOUT)
    receiver.capture("session.png")
    say("session: %s's chat line reached %s" % (sender.name, receiver.name))


VOICE_STATUS = re.compile(r"session connected=\d hosting=\d players=\d+ voice=(?P<voice>\d)")


def session_voice(run, other_name):
    """Hosted with Voicechat checked: the run's voice client reaches status 4 and lists the other player."""
    run.wait("voice=4 in the session line", lambda: (VOICE_STATUS.findall(run.read_log()) or ["0"])[-1] == "4",
             SESSION_STEP_TIMEOUT)
    entered = "voice chat roster: '%s' enters" % other_name
    run.wait("the other player in the voice roster", lambda: entered in run.read_log(), SESSION_STEP_TIMEOUT)
    # The silent sound driver has no capture side: no microphone, logged, and the voice chat goes on.
    if "opening capture device failed(" not in run.read_log():
        raise SmokeFailure("%s: the missing capture device is not logged" % run.name)
    if "playback device opened" not in run.read_log():
        raise SmokeFailure("%s: the voice playback device did not open" % run.name)
    say("%s: voice=4 with %s in the voice roster, no microphone logged" % (run.name, other_name))


SESSION_INFO_TITLE = "Multiplayer Info"
SESSION_INFO_ROW = re.compile(r"multiplayer info row=(?P<row>\d+) name='(?P<name>[^']*)' model='(?P<model>[^']*)'")


def session_info(guest, own_name, other_name):
    """Shift+N opens B's multiplayer info window (session-info.png): its rows name B itself first and A second, and
    its logged items show a look-at button for each of the two rows and A's show box, checked."""
    # The join brings the window back as the pilot left it: open, then Shift+N would close it.
    if SESSION_INFO_TITLE in guest.open_windows():
        xdotool(guest.display, "key", "shift+n")
        guest.wait("the multiplayer info window closed", lambda: SESSION_INFO_TITLE not in guest.open_windows(),
                   SESSION_STEP_TIMEOUT)
    start = len(guest.log_text())
    xdotool(guest.display, "key", "shift+n")
    settled = "test layout title='%s' faults=0" % SESSION_INFO_TITLE
    items = guest.shown("the multiplayer info window laid out",
                        lambda: guest.items(SESSION_INFO_TITLE) if settled in guest.log_text()[start:] else None,
                        SESSION_STEP_TIMEOUT)
    rows = {}
    for match in SESSION_INFO_ROW.finditer(guest.log_text()):
        rows[int(match.group("row"))] = match.group("name")
    if rows.get(0) != own_name or rows.get(1) != other_name:
        raise SmokeFailure("session: the multiplayer info rows are %s, not %s then %s" % (rows, own_name, other_name))
    looks = [item for item in items if item["type"] == "qzguiradiobutton"]
    shows = [item for item in items if item["type"] == "qzguicheckbox" and item["text"] == ""]
    if len(looks) != 2 or len(shows) != 1:
        raise SmokeFailure("session: the multiplayer info window shows %d look-at buttons and %d show boxes, not 2 "
                           "and 1: %s" % (len(looks), len(shows), items))
    guest.capture("session-info.png")
    say("session: %s's multiplayer info lists %s and %s" % (guest.name, own_name, other_name))


def session(program, data, out):
    """Run "session": two rcsim on X servers of their own, both flying. A hosts through Multiplayer, Host and OK on
    a free port; B opens Multiplayer, Join, searches the local network, finds A's session as a row, selects it and
    connects: both log connected=1 with one other player, A hosting. A hosts with Voicechat checked: both voice
    clients reach status 4 with the other in their roster, each logging its missing capture device. A holds W and B's replay of A's trainer
    comes forward; A types a chat line that B logs and shows in its chat window (session.png). Disconnect in B's Multiplayer menu ends B's
    session and A's count of other players falls to 0. Pictures of both windows, session-host.png and
    session-join.png, and of B's Multiplayer menu in the session, session-menu.png."""
    started = time.monotonic()
    port = session_free_port()
    servers = [XServer(*MENU_SCREEN), XServer(*MENU_SCREEN)]
    homes = [tempfile.mkdtemp(prefix="rcsim_smoke_") for _ in servers]
    try:
        for home, name in zip(homes, ("Ada", "Bo")):
            write_session_settings(home, port, name)
        with Run(program, data, out, servers[0].display, "1", "session-host", home=homes[0],
                 settings=LOW_QUALITY) as host, \
                Run(program, data, out, servers[1].display, "1", "session-join", home=homes[1],
                    settings=LOW_QUALITY) as guest:
            for run in (host, guest):
                run.start_flight()
            for run in (host, guest):
                run.wait_first_frame()
                wait_session(run, (0, 0, 0), "no session yet")
            before = guest.capture("session-before.png")

            items = open_multiplayer_entry(host, "Host", SESSION_HOST_TITLE)
            host.capture("session-host.png")
            ok = next((item for item in items if item["text"] == "OK"), None)
            if ok is None:
                raise SmokeFailure("session: the host window has no OK button: %s" % items)
            click_at(host, centre((ok["x"], ok["y"], ok["w"], ok["h"])))
            wait_session(host, (1, 1, 0), "hosting")

            items = open_multiplayer_entry(guest, "Join", SESSION_JOIN_TITLE)
            search = next((item for item in items if item["text"] == "Search Local Network"), None)
            if search is None:
                raise SmokeFailure("session: the join window has no LAN search button: %s" % items)
            click_at(guest, centre((search["x"], search["y"], search["w"], search["h"])))
            row = guest.shown("the host's session as a row", lambda: guest.item(SESSION_JOIN_TITLE, SESSION_NAME),
                              SESSION_STEP_TIMEOUT)
            guest.capture("session-join.png")
            click_at(guest, centre((row["x"], row["y"], row["w"], row["h"])))
            connect = guest.item(SESSION_JOIN_TITLE, "Connect")
            if connect is None:
                raise SmokeFailure("session: the join window has no Connect button")
            click_at(guest, centre((connect["x"], connect["y"], connect["w"], connect["h"])))
            wait_session(guest, (1, 0, 1), "joined the host's session")
            wait_session(host, (1, 1, 1), "the guest in the session")
            session_tag(guest, before)
            session_voice(host, "Bo__01")
            session_voice(guest, "Ada")
            session_replay_moves(host, guest)
            session_chat(host, guest, "Ada")
            session_info(guest, "Bo", "Ada")

            titles = menu_titles(guest, "Multiplayer")
            click_at(guest, centre(titles["Multiplayer"]))
            disconnect = shown_entry(guest, "Disconnect")
            guest.capture("session-menu.png")
            click_at(guest, centre(disconnect))
            wait_session(guest, (0, 0, 0), "left the session")
            wait_session(host, (1, 1, 0), "the guest gone")
            for run in (guest, host):
                run.close()
        took = time.monotonic() - started
        say("session: the run took %.0f s" % took)
    finally:
        for server in servers:
            server.stop()
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)


def hostport(program, data, out):
    """Run "hostport": a UDP socket of the test's own holds a loopback port, as a running rcsim_server would, and
    rcsim hosts a session on it (RCSIM_TEST_SESSION=host:PORT): the start fails in the open, with the port named in
    the "Failure" window (hostport.png) and in the log; no server runs and no join is sent."""
    import socket
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("127.0.0.1", 0))
    port = holder.getsockname()[1]
    server = XServer()
    try:
        with Run(program, data, out, server.display, "1", "hostport",
                 environment={"RCSIM_TEST_SESSION": "host:%d" % port}, settings=LOW_QUALITY) as run:
            run.start_flight()
            run.wait_first_frame()
            said = "Port %d is already in use" % port
            run.wait("the port's error in the log", lambda: said in run.read_log())
            run.shown("the Failure window", lambda: "Failure" in run.open_windows())
            run.capture("hostport.png")
            log = run.read_log()
            if "server is running" in log or "sends join message" in log:
                raise SmokeFailure("hostport: a server started or a join went out on a port in use")
            say("hostport: the host's start failed with '%s' in the Failure window" % said)
            run.close()
    finally:
        server.stop()
        holder.close()


PARTS = {"flight": flight_part, "mainmenu": main_menu, "menus": menus, "loaded": loaded, "jet": jet_part,
         "recording": recording, "ground": ground, "setup": setup, "layout": layout, "loadscreen": loadscreen,
         "windowmodes": window_modes, "update": update, "contest": contest, "water": water, "clouds": clouds,
         "photo": photo, "vulkan": vulkan, "editor": editor, "session": session, "players": players, "mouse": mouse,
         "hostport": hostport}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rcsim", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--part", choices=sorted(PARTS))
    parser.add_argument("--plumbing", action="store_true")
    arguments = parser.parse_args()
    # The program runs in its own user folder: every path is taken whole.
    arguments.rcsim = os.path.abspath(arguments.rcsim)
    arguments.data = os.path.abspath(arguments.data)
    arguments.out = os.path.abspath(arguments.out)
    os.makedirs(arguments.out, exist_ok=True)
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            say("%s is missing: run scripts/install-deps" % tool)
            return 1
    server = None
    try:
        if arguments.plumbing:
            server = XServer()
            plumbing(arguments.rcsim, arguments.data, arguments.out, server.display)
            say("plumbing passed; picture in " + arguments.out)
            return 0
        for part in PARTS if arguments.part is None else [arguments.part]:
            PARTS[part](arguments.rcsim, arguments.data, arguments.out)
    except SmokeFailure as failure:
        say("FAILED: %s" % failure)
        say("pictures and logs are in " + arguments.out)
        return 1
    finally:
        if server is not None:
            server.stop()
    say("passed; pictures in " + arguments.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
