#!/usr/bin/python3
# Prints the editor's tree as assistive technology reads it over AT-SPI:
# one line a node, indented, with its role, name, description and the
# states that matter. With --bad-colour, first types "XYZ" into Shirt
# Color1 and prints that field's node again.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

STATES = ["focusable", "focused", "enabled", "checked", "indeterminate", "editable", "invalid-entry", "expandable", "expanded"]


def app_named(name, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and app.get_name() == name:
                return app
        time.sleep(0.2)
    sys.exit("no application named %r on the accessibility bus" % name)


def line(node):
    states = node.get_state_set()
    shown = [s for s in STATES if states.contains(getattr(Atspi.StateType, s.upper().replace("-", "_")))]
    text = "%s %r" % (node.get_role_name(), node.get_name())
    if node.get_description():
        text += " — %r" % node.get_description()
    if shown:
        text += " [" + ", ".join(shown) + "]"
    return text


def walk(node, depth=0, seen=None, out=None):
    if seen is None:
        seen, out = set(), []
    if node is None or depth > 40:
        return out
    out.append("  " * depth + line(node))
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1, seen, out)
    return out


def find(node, name, role=None):
    if node is None:
        return None
    if node.get_name() == name and (role is None or node.get_role_name() == role):
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), name, role)
        if found:
            return found
    return None


def main():
    app = app_named(sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("--") else "Ardelle Loomwright")
    time.sleep(1.0)  # the panel's rows are made just after the first paint
    print("\n".join(walk(app)))
    if "--bad-colour" in sys.argv:
        field = find(app, "Shirt Color1", "text")
        if field is None:
            sys.exit("no Shirt Color1 field")
        field.get_editable_text_iface().set_text_contents("XYZ")
        time.sleep(0.5)
        print("\nafter typing XYZ into Shirt Color1:")
        print(line(field))


main()
