#!/usr/bin/python3
"""The screen reader of the screen-reader tests: reads a running program's accessibility tree
from outside, over the accessibility bus (AT-SPI), as Orca or any other screen reader gets it.

    /usr/bin/python3 screen_reader.py PID

finds the program whose process id is PID on the accessibility bus (waiting up to 30 seconds
for it to appear), answers {"ready": true, "name": ...} on one line, then reads one JSON
command a line on its standard input and answers each with one JSON line:

    {"op": "tree"}                              every window of the program
    {"op": "tree", "window": "Charge card"}     only the windows of that name
    {"op": "act", "name": "Back", "role": "push button", "action": "Press"}
                                                performs the action on the first element
                                                (showing, of that name and role) found
    {"op": "act", "within": "Work log", "name": "Try again", ...}
                                                the same, on the first such element inside
                                                the first showing element named "Work log"

A tree is a list of elements: {"role", "name", "description", "states", "actions",
"bounds": [x, y, width, height] on the screen, "children"}. Only elements a screen reader
presents are listed: those showing, and their showing children. Nothing is cached: each
command asks the program again. Needs Debian's python3-pyatspi (with at-spi2-core).
"""
import json
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib


def answer(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def nocache(acc):
    # A screen reader's cache follows the program's events; a test asks the program itself.
    try:
        acc.set_cache_mask(Atspi.Cache.NONE)
        acc.clear_cache()
    except Exception:
        pass


def find_app(pid):
    GLib.MainContext.default().iteration(False)
    desktop = pyatspi.Registry.getDesktop(0)
    nocache(desktop)
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                nocache(app)
                return app
        except Exception:
            continue
    return None


def state_names(acc):
    # "focused", "selected", "showing", "checked", "sensitive" ...
    return sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())


def action_names(acc):
    try:
        act = acc.queryAction()
    except NotImplementedError:
        return []
    return [act.getName(i) for i in range(act.nActions)]


def bounds(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [e.x, e.y, e.width, e.height]
    except Exception:
        return None


def node(acc, depth=0):
    states = state_names(acc)
    if "showing" not in states or depth > 60:
        return None
    n = {
        "role": acc.getRoleName(),
        "name": acc.name or "",
        "description": acc.description or "",
        "states": states,
        "actions": action_names(acc),
        "bounds": bounds(acc),
        "children": [],
    }
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        c = node(child, depth + 1)
        if c is not None:
            n["children"].append(c)
    return n


def windows(app, name=None):
    out = []
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is None or (name is not None and w.name != name):
            continue
        n = node(w)
        if n is not None:
            out.append(n)
    return out


def find_element(acc, name, role, depth=0):
    if "showing" not in state_names(acc) or depth > 60:
        return None
    if acc.name == name and (role is None or acc.getRoleName() == role):
        return acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            found = find_element(child, name, role, depth + 1)
            if found is not None:
                return found
    return None


def act(app, command):
    name, role, action = command["name"], command.get("role"), command.get("action")
    within = command.get("within")
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and within is not None:
            w = find_element(w, within, None)
        target = find_element(w, name, role) if w is not None else None
        if target is None:
            continue
        names = action_names(target)
        index = names.index(action) if action in names else (0 if action is None and names else -1)
        if index < 0:
            return {"ok": False, "error": "no action %r among %r" % (action, names)}
        found = target.getRoleName()
        # The last question to the element: the action may take it away (a step of a sheet).
        target.queryAction().doAction(index)
        return {"ok": True, "role": found, "action": names[index]}
    if within is not None:
        return {"ok": False, "error": "no showing element named %r inside one named %r" % (name, within)}
    return {"ok": False, "error": "no showing element named %r" % name}


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 30
    app = find_app(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.05)
        app = find_app(pid)
    if app is None:
        answer({"ready": False, "error": "process %d is not on the accessibility bus" % pid})
        return 1
    answer({"ready": True, "name": app.name})
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            command = json.loads(line)
            op = command.get("op")
            if op == "tree":
                answer({"ok": True, "windows": windows(app, command.get("window"))})
            elif op == "act":
                answer(act(app, command))
            else:
                answer({"ok": False, "error": "unknown op %r" % op})
        except Exception as e:  # the program changed under the walk: the test asks again
            answer({"ok": False, "error": "%s: %s" % (type(e).__name__, e)})
    return 0


if __name__ == "__main__":
    sys.exit(main())
