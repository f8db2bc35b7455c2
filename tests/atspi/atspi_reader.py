#!/usr/bin/python3
"""A screen reader's view of the Dravik Demo window, through AT-SPI, checked against what the window holds.

Started by tst_window_atspi on the desktop of atspi-session.sh. It finds the window, listens for the
events a reader follows and prints "ready". Then it reads one line of JSON, what the window holds:
  title     the window's title
  captions  [role name, caption] of each captioned control
  texts     {accessible name: {"text": the text as shown, "caret": the caret's offset}}
  inserted  {accessible name: text that an insertion event must have brought}
  announced the bulletin a notification must have said
It checks each against what AT-SPI says and exits 0, or 1 with every difference on stderr.
Run by Debian's Python, which has the introspection bindings (python3-gi, gir1.2-atspi-2.0).
"""

import json
import select
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The boundary call stands in where Qt answers no granularity call; it is deprecated, not wrong.
warnings.filterwarnings("ignore", category=DeprecationWarning)

CONTEXT = GLib.MainContext.default()
failures = []
events = []


def pump(seconds, until=lambda: False):
    """Runs the event loop for up to `seconds`, or until `until()` holds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not until():
        while CONTEXT.pending():
            CONTEXT.iteration(False)
        time.sleep(0.01)
    return until()


def check(holds, message):
    if not holds:
        failures.append(message)


def descendants(root):
    pending = [root]
    while pending:
        node = pending.pop()
        yield node
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            if child is not None:
                pending.append(child)


def find_window(title):
    desktop = Atspi.get_desktop(0)
    for app_index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(app_index)
        if app is None:
            continue
        for index in range(app.get_child_count()):
            window = app.get_child_at_index(index)
            if window is not None and window.get_name() == title:
                return window
    return None


def on_event(event):
    try:
        source = event.source
        events.append((event.type, source.get_role_name(), source.get_name(), event.detail1, event.any_data))
    except GLib.Error:
        pass


def read_expected():
    line = ""
    while not line.endswith("\n"):
        pump(0.05)
        ready, _, _ = select.select([sys.stdin], [], [], 0.05)
        if ready:
            chunk = sys.stdin.readline()
            if not chunk:
                sys.exit("atspi_reader: stdin closed before the expectations came")
            line += chunk
    return json.loads(line)


def line_at(obj, offset):
    """The line at `offset` as a reader asks for it: by granularity, or by the older boundary call."""
    try:
        return Atspi.Text.get_string_at_offset(obj, offset, Atspi.TextGranularity.LINE).content
    except GLib.Error:
        return Atspi.Text.get_text_at_offset(obj, offset, Atspi.TextBoundaryType.LINE_START).content


def main():
    title = "Dravik Demo"
    window = None
    if not pump(20, lambda: find_window(title) is not None):
        sys.exit("atspi_reader: no window named %r on the accessibility bus" % title)
    window = find_window(title)

    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved",
                 "object:state-changed:showing", "object:announcement", "object:state-changed:focused",
                 "window:activate"):
        listener.register(kind)
    print("ready", flush=True)

    expected = read_expected()

    check(window.get_role() in (Atspi.Role.FRAME, Atspi.Role.WINDOW),
          "the window's role is %r, not frame or window" % window.get_role_name())
    check(window.get_name() == expected["title"], "the window is named %r" % window.get_name())

    nodes = list(descendants(window))
    for role, caption in expected["captions"]:
        named = [node.get_name() for node in nodes if node.get_role_name() == role]
        check(any(caption in name for name in named),
              "no %s whose name holds its caption %r; the %ss are named %r" % (role, caption, role, named))

    for name, held in expected["texts"].items():
        found = [node for node in nodes if node.get_name() == name]
        if not found:
            failures.append("no control named %r" % name)
            continue
        text = found[0]
        count = Atspi.Text.get_character_count(text)
        content = Atspi.Text.get_text(text, 0, -1)
        check(count == len(held["text"]), "%s: %d characters, the window holds %d" % (name, count, len(held["text"])))
        check(content == held["text"], "%s: the text read differs from the window's:\n%r\n%r" % (name, content, held["text"]))
        caret = Atspi.Text.get_caret_offset(text)
        check(caret == held["caret"], "%s: the caret is at %d, the window's at %d" % (name, caret, held["caret"]))
        lines = held["text"].split("\n")
        last = len(held["text"]) - len(lines[-1])
        check(line_at(text, last).rstrip("\n") == lines[-1],
              "%s: the last line reads %r, not %r" % (name, line_at(text, last), lines[-1]))

    def inserted(name, fragment):
        return any(kind.startswith("object:text-changed:insert") and source == name and fragment in str(data)
                   for kind, _, source, _, data in events)

    def announced(message):
        # A notification that starts showing (Qt before 6.8), or an announcement (Qt 6.8 on).
        return any((kind.startswith("object:state-changed:showing") and role == "notification"
                    and source == message and detail == 1)
                   or (kind.startswith("object:announcement") and str(data) == message)
                   for kind, role, source, detail, data in events)

    pump(10, lambda: all(inserted(n, f) for n, f in expected["inserted"].items())
         and announced(expected["announced"]))
    for name, fragment in expected["inserted"].items():
        check(inserted(name, fragment), "%s: no insertion brought %r" % (name, fragment))
    check(announced(expected["announced"]), "no notification said %r" % expected["announced"])

    listener.deregister("object:text-changed:insert")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        print("events seen: %r" % events[-20:], file=sys.stderr)
        return 1
    print("ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
