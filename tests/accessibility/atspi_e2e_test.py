#!/usr/bin/python3
"""The dashboard as a screen reader on Linux receives it, over the real AT-SPI bus.

Run inside its own session bus and X server (the test command wraps it in dbus-run-session and
xvfb-run). It starts the accessibility bus, the device emulator on 127.0.0.1 and the app linked to
it, then, through pyatspi as a screen reader would:
  - walks the tree: the 8 x 8 pressure map is a table with row and column headers;
  - moves through the map with the arrow keys and hears the focused cell;
  - hears no name change from the map or the temperature cards while readings arrive;
  - switches the emulator to the hotspot scenario and hears the alert, from an alert object.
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
    data_dir = tempfile.mkdtemp(prefix="varnelo-atspi-")
    try:
        start_accessibility_bus(processes)
        url = start_emulator(emulator_path, processes)
        note("emulator at " + url)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        app = subprocess.Popen([app_path, "--url", url, "--lang", "en", "--data-dir", data_dir,
                                "--reset-settings"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        processes.append(app)

        events = []

        def heard(event):
            try:
                source = event.source
                events.append((event.type, source.getRoleName(), source.name or "",
                               time.monotonic()))
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(
            heard, "object:state-changed:focused", "object:state-changed:showing",
            "object:property-change:accessible-name", "focus:")

        def pump(seconds):
            context = GLib.MainContext.default()
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                while context.iteration(False):
                    pass
                time.sleep(0.02)

        def wait_for(predicate, seconds, what):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                pump(0.1)
                if app.poll() is not None:
                    fail("the app exited (%s) while waiting for %s: %s"
                         % (app.returncode, what, app.stderr.read().decode(errors="replace")[-2000:]))
                result = predicate()
                if result:
                    return result
            fail("timed out waiting for %s; last events heard: %r" % (what, events[-8:]))

        def find_app():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and (child.name or "").lower() == "varnelo":
                    return child
            return None

        application = wait_for(find_app, 60, "the app on the accessibility bus")
        note("app found on the bus")

        def walk(root, limit=6000):
            found, stack = [], [root]
            while stack and len(found) < limit:
                node = stack.pop()
                if node is None:
                    continue
                found.append(node)
                role = node.getRole()
                if role == pyatspi.ROLE_TABLE:
                    continue  # 64 cells: reached through the table interface
                try:
                    for i in range(node.childCount):
                        stack.append(node.getChildAtIndex(i))
                except Exception:
                    pass
            return found

        def heat_map():
            for node in walk(application):
                if node.getRole() == pyatspi.ROLE_TABLE and node.name == "8x8 pressure map":
                    return node
            return None

        table = wait_for(heat_map, 30, "the pressure map table")
        grid = table.queryTable()
        if (grid.nRows, grid.nColumns) != (8, 8):
            fail("the pressure map is %d x %d" % (grid.nRows, grid.nColumns))
        header = grid.getColumnHeader(3)
        if header is None or header.name != "Column 4":
            fail("column 4 has no header (got %r)" % (header.name if header else None))
        if grid.getRowHeader(1) is None or grid.getRowHeader(1).name != "Row 2":
            fail("row 2 has no header")
        note("table with headers")

        # Readings arrive five times a second: names that do not change raise no event.
        pump(3)  # the link comes up and the first readings arrive
        start = time.monotonic()
        pump(3)
        # Nothing on the dashboard is renamed while the language stays: every name change heard
        # now repeats a name (the map, the temperature cards, the charts...).
        repeated = [e for e in events if e[0] == "object:property-change:accessible-name"
                    and e[3] >= start]
        if repeated:
            fail("%d name changes with unchanged names: %r" % (len(repeated), repeated[:4]))
        note("no repeated name changes")

        # Into the map by keyboard, then one cell to the right. There is no window manager: the
        # window is given the X focus directly, and the map takes the focus from the reader.
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--limit", "1",
                                 "--name", "Varnelo"], capture_output=True, text=True, timeout=20)
        if window.returncode != 0 or not window.stdout.strip():
            fail("no visible Varnelo window on the X server")
        subprocess.run(["xdotool", "windowfocus", "--sync", window.stdout.split()[0]], timeout=10)
        pump(0.5)
        if not table.queryComponent().grabFocus():
            fail("the pressure map cannot take the focus")
        pump(0.5)
        events.clear()
        subprocess.run(["xdotool", "key", "Right"], check=True, timeout=10)

        def focused_cell():
            for kind, role, name, _ in events:
                if kind in ("object:state-changed:focused", "focus:") and role == "table cell" \
                        and name.startswith("Row 1, column 2:"):
                    return name
            return None

        cell = wait_for(focused_cell, 10, "the focus on row 1, column 2 after the Right key")
        note("heard: " + cell)

        # The hotspot scenario through the app's own scenario chip: the alert is announced.
        def hotspot_chip():
            for node in walk(application):
                if node.name == "Hotspot" and node.getRole() in (
                        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
                        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX):
                    return node
            return None

        chip = wait_for(hotspot_chip, 20, "the Hotspot scenario chip")
        events.clear()
        chip.queryAction().doAction(0)

        def alert():
            for kind, role, name, _ in events:
                if kind == "object:state-changed:showing" and role == "alert" \
                        and name.startswith("Pressure alert"):
                    return name
            return None

        said = wait_for(alert, 30, "a pressure alert from an alert object")
        note("announced: " + said)
        print("PASS", flush=True)
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
