#!/usr/bin/python3
"""The dashboard as a screen reader on Linux receives it, over the real AT-SPI bus.

Run inside its own session bus and X server (the test command wraps it in dbus-run-session and
xvfb-run). It starts the accessibility bus, then, once in Spanish and once in English, the device
emulator on 127.0.0.1 and the app linked to it, and through pyatspi as a screen reader would:
  - walks the tree: the 8 x 8 pressure map is a table with row and column headers;
  - moves through the map with the arrow keys and hears the focused cell;
  - reaches each panel's figures (the care strip, the summary, the temperature cards, the load
    card, the history's window figures and its trend tiles) as one focusable group, and hears the
    figure the arrow keys move to, with its name and its value in words;
  - hears no name change from the map or the temperature cards while readings arrive;
  - switches the emulator to the hotspot scenario and hears the alert, from an alert object;
every text in the language the app runs in.
Anything that cannot come up (accessibility bus, emulator, app) fails the test with the reason:
a test that cannot listen never passes.

Usage: atspi_e2e_test.py VARNELO DEVICE_EMULATOR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# What a reader hears in each language: the app's own texts, as its catalog words them.
LANGUAGES = {
    "es": {
        "map": "Mapa de presión 8x8", "column4": "Columna 4", "row2": "Fila 2",
        "cell": "Fila 1, columna 2:", "hotspot": "Punto crítico", "alert": "Alerta de presión",
        # The care strip, the summary, the temperatures, the load card, the history's window
        # figures and its trend tiles.
        "groups": ["Cambios posturales", "Cifras de la lectura", "Cifras de temperatura",
                   "Cifras de carga", "Cifras del historial",
                   "Cifras de tendencia de temperatura"],
        # The temperature group's second figure: the first sensor, its value with its grade.
        "sensor1": "NTC1 · Muslo posterior izquierdo",
        "graded": re.compile(r"^(\d+\.\d °C, temperatura (normal|elevada|alta)|Sin lectura)$"),
    },
    "en": {
        "map": "8x8 pressure map", "column4": "Column 4", "row2": "Row 2",
        "cell": "Row 1, column 2:", "hotspot": "Hotspot", "alert": "Pressure alert",
        "groups": ["Turning schedule", "Reading figures", "Temperature figures", "Load figures",
                   "History figures", "Temperature trend figures"],
        "sensor1": "NTC1 · Left posterior thigh",
        "graded": re.compile(r"^(\d+\.\d °C, (normal|elevated|high) temperature|No reading)$"),
    },
}


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def note(message):
    print(message, flush=True)


def bus_call(*args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", *args], capture_output=True, text=True, timeout=10)


def start_accessibility_bus(processes):
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        fail("no session bus: run under dbus-run-session")
    if not os.environ.get("DISPLAY"):
        fail("no X display: run under xvfb-run")
    if not os.path.exists(LAUNCHER):
        fail(LAUNCHER + " is missing: install at-spi2-core")
    processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        reply = bus_call("org.a11y.Bus.GetAddress")
        if reply.returncode == 0 and "unix:" in reply.stdout:
            break
        time.sleep(0.2)
    else:
        fail("the accessibility bus did not come up (org.a11y.Bus.GetAddress kept failing)")
    enabled = bus_call("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                       "string:IsEnabled", "variant:boolean:true")
    if enabled.returncode != 0:
        fail("cannot switch accessibility on: " + enabled.stderr.strip())


def start_emulator(path, processes):
    emulator = subprocess.Popen([path, "--address", "127.0.0.1", "--port", "0",
                                 "--scenario", "supine"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    processes.append(emulator)
    line = emulator.stdout.readline()
    found = re.search(r"ws://127\.0\.0\.1:\d+", line)
    if not found:
        fail("the emulator did not say where it listens: " + line.strip())
    return found.group(0)


def stop(processes):
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
    processes.clear()


class Reader:
    """One run of the app in one language, heard through the accessibility bus."""

    def __init__(self, pyatspi, glib, app, language, texts):
        self.pyatspi, self.glib, self.app = pyatspi, glib, app
        self.language, self.texts = language, texts
        self.events = []

    def heard(self, event):
        try:
            source = event.source
            # A focus change is heard twice: the object left (detail1 0) and the one reached.
            if event.type == "object:state-changed:focused" and not event.detail1:
                return
            self.events.append((event.type, source.getRoleName(), source.name or "",
                                source.description or "", time.monotonic()))
        except Exception:
            pass

    def pump(self, seconds):
        context = self.glib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait_for(self, predicate, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pump(0.1)
            if self.app.poll() is not None:
                fail("[%s] the app exited (%s) while waiting for %s: %s"
                     % (self.language, self.app.returncode, what,
                        self.app.stderr.read().decode(errors="replace")[-2000:]))
            result = predicate()
            if result:
                return result
        fail("[%s] timed out waiting for %s; last events heard: %r"
             % (self.language, what, [e[:4] for e in self.events[-8:]]))

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and (child.name or "").lower() == "varnelo":
                try:
                    if child.get_process_id() != self.app.pid:
                        continue  # the app of the previous language, on its way out
                except Exception:
                    pass
                return child
        return None

    def walk(self, root, limit=6000):
        found, stack = [], [root]
        while stack and len(found) < limit:
            node = stack.pop()
            if node is None:
                continue
            found.append(node)
            try:
                if node.getRole() == self.pyatspi.ROLE_TABLE:
                    continue  # 64 cells: reached through the table interface
                for i in range(node.childCount):
                    stack.append(node.getChildAtIndex(i))
            except Exception:
                pass
        return found

    def focused(self, predicate):
        for kind, role, name, description, _ in self.events:
            if kind in ("object:state-changed:focused", "focus:") and predicate(role, name,
                                                                                  description):
                return (role, name, description)
        return None

    def press(self, key):
        subprocess.run(["xdotool", "key", key], check=True, timeout=10)


def run_language(language, texts, app_path, emulator_path, pyatspi, glib, check_quiet):
    processes = []
    data_dir = tempfile.mkdtemp(prefix="varnelo-atspi-")
    try:
        url = start_emulator(emulator_path, processes)
        note("[%s] emulator at %s" % (language, url))
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        app = subprocess.Popen([app_path, "--url", url, "--lang", language, "--data-dir",
                                data_dir, "--reset-settings"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        processes.append(app)
        reader = Reader(pyatspi, glib, app, language, texts)
        pyatspi.Registry.registerEventListener(
            reader.heard, "object:state-changed:focused", "object:state-changed:showing",
            "object:property-change:accessible-name", "focus:")
        try:
            check_app(reader, check_quiet)
        finally:
            pyatspi.Registry.deregisterEventListener(
                reader.heard, "object:state-changed:focused", "object:state-changed:showing",
                "object:property-change:accessible-name", "focus:")
    finally:
        stop(processes)
        shutil.rmtree(data_dir, ignore_errors=True)


def check_app(reader, check_quiet):
    pyatspi, texts, language = reader.pyatspi, reader.texts, reader.language
    application = reader.wait_for(reader.find_app, 60, "the app on the accessibility bus")
    note("[%s] app found on the bus" % language)

    def heat_map():
        for node in reader.walk(application):
            if node.getRole() == pyatspi.ROLE_TABLE and node.name == texts["map"]:
                return node
        return None

    table = reader.wait_for(heat_map, 30, "the pressure map table named %r" % texts["map"])
    grid = table.queryTable()
    if (grid.nRows, grid.nColumns) != (8, 8):
        fail("[%s] the pressure map is %d x %d" % (language, grid.nRows, grid.nColumns))
    header = grid.getColumnHeader(3)
    if header is None or header.name != texts["column4"]:
        fail("[%s] column 4 has no header (got %r)" % (language, header.name if header else None))
    if grid.getRowHeader(1) is None or grid.getRowHeader(1).name != texts["row2"]:
        fail("[%s] row 2 has no header" % language)
    note("[%s] table with headers" % language)

    # Readings arrive five times a second: names that do not change raise no event. The same in
    # every language: heard once.
    reader.pump(3)  # the link comes up and the first readings arrive
    if check_quiet:
        start = time.monotonic()
        reader.pump(3)
        # Nothing on the dashboard is renamed while the language stays: every name change heard
        # now repeats a name (the map, the temperature cards, the charts...).
        repeated = [e for e in reader.events
                    if e[0] == "object:property-change:accessible-name" and e[4] >= start]
        if repeated:
            fail("%d name changes with unchanged names: %r" % (len(repeated), repeated[:4]))
        note("[%s] no repeated name changes" % language)

    # Into the map by keyboard, then one cell to the right. There is no window manager: the
    # window is given the X focus directly, and the map takes the focus from the reader.
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                             str(reader.app.pid), "--limit", "1", "--name", "Varnelo"],
                            capture_output=True, text=True, timeout=20)
    if window.returncode != 0 or not window.stdout.strip():
        fail("[%s] no visible Varnelo window on the X server" % language)
    subprocess.run(["xdotool", "windowfocus", "--sync", window.stdout.split()[0]], timeout=10)
    reader.pump(0.5)
    if not table.queryComponent().grabFocus():
        fail("[%s] the pressure map cannot take the focus" % language)
    reader.pump(0.5)
    reader.events.clear()
    reader.press("Right")
    cell = reader.wait_for(
        lambda: reader.focused(lambda role, name, _: role == "table cell"
                               and name.startswith(texts["cell"])),
        10, "the focus on row 1, column 2 after the Right key")
    note("[%s] heard: %s" % (language, cell[1]))

    # Each panel's figures: one focusable group; the arrow keys move from figure to figure and
    # each figure reached is heard with its name and its value in words.
    nodes = reader.walk(application)
    for group_name in texts["groups"]:
        group = next((n for n in nodes if n.name == group_name
                      and n.getState().contains(pyatspi.STATE_FOCUSABLE)), None)
        if group is None:
            fail("[%s] no focusable group of figures named %r" % (language, group_name))
        reader.events.clear()
        if not group.queryComponent().grabFocus():
            fail("[%s] the group %r cannot take the focus" % (language, group_name))
        first = reader.wait_for(
            lambda: reader.focused(lambda role, name, description: name and description
                                   and name != group_name),
            10, "the first figure of %r" % group_name)
        reader.events.clear()
        reader.press("Right")
        second = reader.wait_for(
            lambda: reader.focused(lambda role, name, description: name and description
                                   and name != group_name),
            10, "the figure after the Right key in %r" % group_name)
        if second == first:
            fail("[%s] the Right key did not move in %r: still %r" % (language, group_name, first))
        if group_name == texts["groups"][2] and (second[1] != texts["sensor1"]
                                                 or not texts["graded"].match(second[2])):
            fail("[%s] the first temperature sensor was read as %r" % (language, second[1:]))
        note("[%s] %s: heard %r, then %r" % (language, group_name, first[1:], second[1:]))

    # The hotspot scenario through the app's own scenario chip: the alert is announced.
    def hotspot_chip():
        for node in reader.walk(application):
            if node.name == texts["hotspot"] and node.getRole() in (
                    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
                    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX):
                return node
        return None

    chip = reader.wait_for(hotspot_chip, 20, "the %r scenario chip" % texts["hotspot"])
    reader.events.clear()
    chip.queryAction().doAction(0)

    def alert():
        for kind, role, name, _, _ in reader.events:
            if kind == "object:state-changed:showing" and role == "alert" \
                    and name.startswith(texts["alert"]):
                return name
        return None

    said = reader.wait_for(alert, 30, "a pressure alert from an alert object")
    note("[%s] announced: %s" % (language, said))


def main():
    if len(sys.argv) != 3:
        fail("usage: atspi_e2e_test.py VARNELO DEVICE_EMULATOR")
    app_path, emulator_path = sys.argv[1], sys.argv[2]
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi
    except Exception as error:  # the test must fail, not pass, without its tools
        fail("pyatspi is not usable (install python3-pyatspi): %s" % error)

    processes = []
    try:
        start_accessibility_bus(processes)
        for index, (language, texts) in enumerate(LANGUAGES.items()):
            run_language(language, texts, app_path, emulator_path, pyatspi, GLib,
                         check_quiet=index == 0)
        print("PASS", flush=True)
    finally:
        stop(processes)


if __name__ == "__main__":
    main()
