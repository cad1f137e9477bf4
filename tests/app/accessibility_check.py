# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader finds of the dialer over AT-SPI: the console's every
control by role and name, the menu items without their shortcut texts, and
each dialog's controls (fields named by their labels, no decoration shown
as a window). Run by accessibility_test.sh on a private display and bus.

    accessibility_check.py DIALER
"""
import os
import sqlite3
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

PRESS_TIMEOUT_MS = 1000
CALL_TIMEOUT_MS = 25000
STARTUP_TIMEOUT_MS = 15000

DIALER = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def wait_for(find, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    return None


def kids(o):
    return [o.getChildAtIndex(i) for i in range(o.childCount)]


def role(o):
    return o.getRoleName()


def actions(o):
    try:
        a = o.queryAction()
    except NotImplementedError:
        return []
    return [(a.getName(i), a.getKeyBinding(i)) for i in range(a.nActions)]


def labelled_by(o):
    for r in o.getRelationSet():
        if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [r.getTarget(i).name for i in range(r.getNTargets())]
    return []


def dialer_app():
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for a in kids(desktop):
            if a is not None and a.name == "quillmont-dialer":
                return a
        return None

    return wait_for(find)


def settled(w):
    """The window once its controls are all there (a window is announced
    before its children are)."""
    if w is None:
        return None
    time.sleep(0.5)
    return wait_for(lambda: w if w.childCount > 0 and None not in kids(w) else None)


def window(app, wanted_role, title):
    def find():
        for w in kids(app):
            if w is not None and role(w) == wanted_role and w.name == title:
                return w
        return None

    return settled(wait_for(find))


def keys(*combos):
    for combo in combos:
        subprocess.run(["xdotool", "key", "--clearmodifiers", combo], check=True)
        time.sleep(0.4)


def start(args):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    return subprocess.Popen([DIALER] + args, env=env, stderr=subprocess.DEVNULL)


def check_dialog(d, title):
    """The rules every dialog keeps: decorations are not shown, every control
    a user can reach has a name, and a field after a label is named by it."""
    previous = None
    for c in kids(d):
        r = role(c)
        check(r not in ("frame", "image", "filler"), "%s: a %s is exposed" % (title, r))
        focusable = c.getState().contains(pyatspi.STATE_FOCUSABLE)
        check(not focusable or c.name, "%s: a %s has no name" % (title, r))
        check("&" not in c.name.replace("&&", ""), "%s: %r keeps its mnemonic marker" % (title, c.name))
        if r in ("text", "password text") and previous is not None and role(previous) == "label":
            check(c.name == previous.name.replace("&", ""), "%s: field %r after label %r" % (title, c.name, previous.name))
        if r == "combo box" and previous is not None and role(previous) == "label":
            check(labelled_by(c) == [previous.name.replace("&", "")],
                  "%s: combo box labelled by %r, not %r" % (title, labelled_by(c), previous.name))
        if r == "push button":
            check(("Press", "") in [(n, "") for n, _ in actions(c)], "%s: button %r cannot be pressed" % (title, c.name))
        previous = c


def press(parent, wanted_role, name):
    """Presses a button or menu item as a screen reader does. A press that
    opens a modal dialog is answered only once the dialog closes: the call
    is given up after a moment, and the dialog stays."""
    for c in kids(parent):
        if c is not None and role(c) == wanted_role and c.name == name:
            Atspi.set_timeout(PRESS_TIMEOUT_MS, STARTUP_TIMEOUT_MS)
            try:
                c.queryAction().doAction(0)
            except GLib.GError:
                pass
            finally:
                Atspi.set_timeout(CALL_TIMEOUT_MS, STARTUP_TIMEOUT_MS)
            return True
        if c is not None and wanted_role == "menu item" and role(c) in ("menu item", "popup menu", "menu"):
            if press(c, wanted_role, name):
                return True
    return False


def opened(app, menu_bar, item, wanted, parent=None, tries=3):
    """Opens a window with a menu item (or a button of parent); a press that
    came while the window before was still going is made again."""
    for _ in range(tries):
        time.sleep(0.5)
        if parent is None:
            check(press(menu_bar, "menu item", item), "no menu item %r" % item)
        else:
            check(press(parent, "push button", item), "no button %r" % item)
        w = wait_for(lambda: next((w for w in kids(app) if w is not None and wanted(w)), None), 8)
        if w is not None:
            return settled(w)
    return None


def names(d, wanted_role):
    return [c.name for c in kids(d) if role(c) == wanted_role]


work = os.environ["QD_DATA_DIR"]
dialer = start(["/Login", "/Ldemo/demo/demo"])
try:
    app = dialer_app()
    check(app is not None, "the dialer is not on the AT-SPI bus")
    if app is None:
        raise SystemExit(1)
    frame = window(app, "frame", "Quillmont Dialer - DEMO")
    check(frame is not None, "no console window")
    if frame is None:
        raise SystemExit(1)

    # The console: every control in order, by role and name.
    bar = [c for c in kids(frame) if role(c) == "menu bar"][0]
    console = [c for c in kids(frame) if role(c) == "filler"][0]
    found = [(role(c), c.name) for c in kids(console)]
    keypad = ["1", "2 ABC", "3 DEF", "4 GHI", "5 JKL", "6 MNO", "7 PQRS", "8 TUV", "9 WXYZ", "*", "0", "#"]
    speed = ["Ada", "Freight", "Clinic", "Unused", "Unused", "Unused", "Unused", "Bakery"] + ["Unused"] * 4
    expected = (
        [("label", "Name:"), ("text", "Name:"), ("label", "Number:"), ("text", "Number:"), ("label", "Ext:"),
         ("text", "Ext:"), ("list", "Numbers")]
        + [("push button", n) for n in ["Dial", "Clear", "Log", "Answer", "Hang Up", "Exit"]]
        + [("push button", n) for n in keypad]
        + [("push button", n) for n in speed]
    )
    check(found == expected, "the console's controls:\n  found    %s\n  expected %s" % (found, expected))
    for c in kids(console):
        if c.name in keypad:
            check("Press" in [n for n, _ in actions(c)], "keypad key %r has no press action" % c.name)

    # Menu items carry no shortcut text; the shortcut is their key binding.
    items = {}
    for top in kids(bar):
        for menu in kids(top):
            for item in kids(menu):
                if role(item) == "menu item":
                    items[item.name] = [k for _, k in actions(item)]
    check(not [n for n in items if "\t" in n or "&" in n], "menu item names: %s" % sorted(items))
    for name, shortcut in (("Cut", "Ctrl+X"), ("Copy", "Ctrl+C"), ("Paste", "Ctrl+V")):
        check(name in items and shortcut in ";".join(items[name]), "%s's key binding: %s" % (name, items.get(name)))


finally:
    dialer.terminate()
    dialer.wait(10)


def check_opened_dialog(title, items, wanted=None, more=None):
    """A dialer of its own opens the dialog with the menu items (a later one
    a button of the window the item before opened) and its controls are
    checked."""
    wanted = wanted or (lambda w: role(w) == "dialog" and w.name == title)
    proc = start(["/Login", "/Ldemo/demo/demo"])
    try:
        app = dialer_app()
        frame = window(app, "frame", "Quillmont Dialer - DEMO") if app is not None else None
        check(frame is not None, "%s: no console" % title)
        if frame is None:
            return None
        bar = [c for c in kids(frame) if role(c) == "menu bar"][0]
        holder = None
        d = None
        for item in items:
            d = opened(app, bar, item, wanted if item == items[-1] else (lambda w: role(w) == "dialog"), holder)
            holder = d
        check(d is not None, "the %s dialog did not open" % title)
        if d is not None:
            check_dialog(d, d.name)
            if more:
                more(d)
        return d
    finally:
        proc.terminate()
        proc.wait(10)


SIM = "org.quillmont.Dialer.LineSimulator"
SIM_PATH = "/org/quillmont/Dialer/LineSimulator"


def app_of(proc):
    """The dialer started as proc on the AT-SPI bus (not one that was ended
    and is still listed for a moment)."""
    def find():
        for a in kids(pyatspi.Registry.getDesktop(0)):
            try:
                if a is not None and a.name == "quillmont-dialer" and a.get_process_id() == proc.pid:
                    return a
            except GLib.GError:
                pass
        return None

    return wait_for(find)


def source_role(event):
    """The role of an event's object; None for one gone by the time the
    event is handled."""
    try:
        return role(event.source)
    except GLib.GError:
        return None


def spin(seconds, until=None):
    """Runs the main loop (where the event listeners are called) for a
    while, or until until() holds."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        if until is not None and until():
            return True
        time.sleep(0.05)
    return until is not None and until()


def check_status_line():
    """The status line through a whole call, read over AT-SPI, and what a
    listener for the dialer's events is told while a caller rings: the
    notification in the status bar shows with the ring's text and then the
    caller's."""
    heard = []

    def listener(event):
        if source_role(event) == "notification" and event.detail1 == 1:
            heard.append(event.source.name)

    pyatspi.Registry.registerEventListener(listener, "object:state-changed:showing")
    proc = start(["/Login", "/Ldemo/demo/demo"])
    try:
        app = app_of(proc)
        frame = window(app, "frame", "Quillmont Dialer - DEMO") if app is not None else None
        check(frame is not None, "status line: no console")
        if frame is None:
            return
        bars = [c for c in kids(frame) if role(c) == "status bar"]
        check([b.name for b in bars] == ["Call status"], "status bars: %s" % [b.name for b in bars])
        if not bars:
            return
        text = [c for c in kids(bars[0]) if role(c) == "label"][0]
        console = [c for c in kids(frame) if role(c) == "filler"][0]

        def reads(wanted):
            ok = spin(8, lambda: text.name == wanted or (wanted.endswith("*") and text.name.startswith(wanted[:-1])))
            check(ok, "the status line reads %r, not %r" % (text.name, wanted))

        reads("Simulated Line 1: idle")
        check(heard == [], "heard before a ring: %s" % heard)
        subprocess.run(["busctl", "--user", "call", SIM, SIM_PATH, SIM, "Ring", "ss", "6125550123", "Ann Smith"],
                       check=True, stdout=subprocess.DEVNULL)
        caller = "Ringing: (612) 555-0123 Ann Smith"
        reads(caller)
        spin(8, lambda: caller in heard)
        check(heard and heard[-1] == caller and all(h.startswith("Ringing") for h in heard),
              "heard while the caller rings: %s" % heard)
        check(press(console, "push button", "Answer"), "no Answer button")
        reads("Connected 0:0*")
        check(press(console, "push button", "Hang Up"), "no Hang Up button")
        reads("Call ended")
        reads("Simulated Line 1: idle")
        check(all(h.startswith("Ringing") for h in heard), "heard after the ring: %s" % heard)
    finally:
        pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:showing")
        proc.terminate()
        proc.wait(10)


check_status_line()

# The dialogs, each opened from the menu (the Query from the Call Log).
def check_call_lines(d):
    """The Call Log's list holds only the lines in view (it reads the log a
    page at a time): they are its children, named by their texts; as a
    table its rows are the whole log's, and a line selected by the keyboard
    is reported as selected and focused."""
    lists = [c for c in kids(d) if role(c) == "list" and c.name == "Calls"]
    check(len(lists) == 1, "the call list: %s" % [(role(c), c.name) for c in kids(d)])
    if not lists:
        return
    calls = lists[0]
    log = sqlite3.connect(os.path.join(work, "demo.db"))
    rows = log.execute("select count(*) from calllog where staff_rep = 'DEMO'").fetchone()[0]
    numbers = {n for (n,) in log.execute("select phnum from calllog where staff_rep = 'DEMO'")}
    log.close()
    table = calls.queryTable()
    check(table.nRows == rows and table.nColumns == 1, "table of %d x %d, not %d rows" % (table.nRows, table.nColumns, rows))
    lines = kids(calls)
    check(0 < len(lines) < rows, "%d lines in view of %d" % (len(lines), rows))
    for i, line in enumerate(lines):
        check(role(line) == "list item" and any(n and n in line.name for n in numbers),
              "line %d: %s %r" % (i, role(line), line.name))
    check(table.nSelectedRows == 0, "selected before a key: %s" % list(table.getSelectedRows()))

    heard = []

    def listener(event):
        if source_role(event) == "list item" and event.detail1 == 1:
            heard.append((event.type, event.source.name))

    events = ("object:state-changed:selected", "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(listener, *events)
    try:
        calls.queryComponent().grabFocus()
        spin(2, lambda: calls.getState().contains(pyatspi.STATE_FOCUSED))
        keys("Down")
        spin(3, lambda: len(heard) >= 2)
        first = kids(calls)[0]
        check(list(table.getSelectedRows()) == [0], "selected after Down: %s" % list(table.getSelectedRows()))
        check(first.getState().contains(pyatspi.STATE_SELECTED), "the first line is not selected")
        check(("object:state-changed:selected", first.name) in heard
              and ("object:state-changed:focused", first.name) in heard, "heard after Down: %s" % heard)
        # The last line of the log comes into view, the list's children with it.
        keys("End")
        spin(3, lambda: list(table.getSelectedRows()) == [rows - 1])
        check(list(table.getSelectedRows()) == [rows - 1], "selected after End: %s" % list(table.getSelectedRows()))
        in_view = kids(calls)
        check(table.getRowAtIndex(0) > 0 and table.getRowAtIndex(len(in_view) - 1) == rows - 1,
              "rows in view after End: %d to %d" % (table.getRowAtIndex(0), table.getRowAtIndex(len(in_view) - 1)))
        check(in_view[-1].getState().contains(pyatspi.STATE_SELECTED), "the last line %r is not selected" % in_view[-1].name)
    finally:
        pyatspi.Registry.deregisterEventListener(listener, *events)


check_opened_dialog("Call Log", ["View Log"], more=check_call_lines)
check_opened_dialog("Query", ["View Log", "Query"])
check_opened_dialog(
    "Dialer Config", ["Config"],
    more=lambda d: (check({"Current Location", "Calling Card Use"} <= set(names(d, "panel")),
                          "group boxes: %s" % names(d, "panel")),
                    check("Country Code:" in names(d, "text"), "fields: %s" % names(d, "text"))))
check_opened_dialog("Speed Dial Setup", ["SpeedDial"],
                    more=lambda d: check(names(d, "push button")[:8] == speed[:8],
                                         "the setup's slots: %s" % names(d, "push button")[:8]))
check_opened_dialog("About", ["About The Quillmont Dialer"], lambda w: role(w) == "dialog" and "About" in w.name)

# The Log In dialog of a start that asks for a log-in (after the box that
# says the command line gave none).
dialer = start(["/Login"])
try:
    app = dialer_app()
    box = wait_for(lambda: next((w for w in kids(app) if w and role(w) == "alert"), None)) if app is not None else None
    if box is not None:
        keys("Return")
    d = window(app, "dialog", "Log In") if app is not None else None
    check(d is not None, "the Log In dialog did not open")
    if d is not None:
        check_dialog(d, "Log In")
        check(names(d, "text")[:2] == ["Server", "UserName"], "Log In fields: %s" % names(d, "text"))
        check(names(d, "password text") == ["Password"], "Log In password: %s" % names(d, "password text"))
finally:
    dialer.terminate()
    dialer.wait(10)

print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
