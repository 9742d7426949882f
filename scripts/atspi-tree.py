#!/usr/bin/python3
# Prints the editor's tree as assistive technology reads it over AT-SPI:
# one line a node, indented, with its role, name, description and the
# states that matter. With --bad-colour, first types "XYZ" into Shirt
# Color1 and prints that field's node again. With --palette, shows the kit
# p1 from the keyboard, opens the colours of its picture under Shirt Color1
# (Alt+Down) and prints the list, then starts picking (Ctrl+I), moves the
# picker and prints what the magnifier says.
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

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


def find(node, name, role=None, prefix=False):
    """The first node named `name` (or, with prefix, whose name starts
    with it) and of `role` when given (a part of the role's name)."""
    if node is None:
        return None
    own = node.get_name() or ""
    if (own.startswith(name) if prefix else own == name) and (role is None or role in node.get_role_name()):
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), name, role, prefix)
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
    if "--palette" in sys.argv:
        palette(app)


def pump(seconds):
    """Lets the accessibility events that came in be handled."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.05)


KEYSYMS = {"Right": 0xFF53, "Down": 0xFF54, "Left": 0xFF51, "Return": 0xFF0D, "Escape": 0xFF1B, "Home": 0xFF50, "i": 0x69}
MASKS = {"ctrl": 1 << 2, "alt": 1 << 3}  # Control and Mod1


def keys(*names):
    """Presses each key ("Down", "alt+Down", "ctrl+i") as the keyboard would."""
    for name in names:
        *mods, key = name.split("+")
        mask = sum(MASKS[m] for m in mods)
        if mask:
            Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.LOCKMODIFIERS)
        Atspi.generate_keyboard_event(KEYSYMS[key], None, Atspi.KeySynthType.SYM)
        if mask:
            Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
        time.sleep(0.15)


def click_at(x, y):
    """A click at a point of the screen, as the mouse would (with no window
    manager, the keyboard then goes to the window under the pointer)."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
    time.sleep(0.3)


def palette(app):
    tree = find(app, "Kit folders")
    if tree is None:
        sys.exit("no tree of kit folders")
    click_at(60, 120)  # the tree, as the window opens at the screen's corner
    # GDB, uni, Riverside FC, p1: opened and walked from the keyboard.
    keys("Home", "Right", "Down", "Right", "Down", "Down", "Down", "Right", "Down")
    time.sleep(1.0)
    field = find(app, "Shirt Color1", "text")
    field.get_component_iface().grab_focus()
    time.sleep(0.3)
    # A popup list is no child of the application's windows: a screen reader
    # meets it through the focus, as here.
    focused = []
    listener = Atspi.EventListener.new(lambda event: focused.append(event.source) if event.detail1 else None)
    listener.register("object:state-changed:focused")
    keys("alt+Down")
    pump(1.0)
    listed = next((n.get_parent() for n in reversed(focused) if n.get_role_name() == "list item"), None)
    if listed is None:
        sys.exit("no list of the picture's colours got the focus")
    print("\nafter Alt+Down in Shirt Color1, the focus:")
    print(line(focused[-1]))
    print("in:")
    print("\n".join(walk(listed)))
    keys("Down")
    pump(0.5)
    print("after Down, the focus:")
    print(line(focused[-1]))
    listener.deregister("object:state-changed:focused")
    keys("Escape")
    time.sleep(0.3)
    keys("ctrl+i", "Right", "Right")
    time.sleep(0.3)
    found = find(app, "Colour under the picker", prefix=True)
    print("\nafter Ctrl+I and two steps right:")
    print(line(found) if found else "no magnifier")
    keys("Escape")


main()
