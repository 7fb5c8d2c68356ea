#!/usr/bin/python3
"""Walks zelm's window as a screen reader sees it, through AT-SPI, on each of its three pages.

Run by with-atspi.sh as atspi-tree.py ZELM: it starts the program on favourites of its own,
moves from page to page by AT-SPI actions and keys, and fails when a control that takes the
user's work shows without a name. Prints each page's controls, as Orca would read them.
"""
import os
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print("skipped: no pyatspi here (python3-pyatspi)")
    sys.exit(77)

# The roles a user works with, which must each say what they are.
WORKING = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_LIST,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_LIST_ITEM,
}
SHORTCUT = b"[InternetShortcut]\r\nURL=http://example.com/\r\n"


def wait_for(what, timeout=20.0):
    """Polls what() until it gives something, or fails after timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = what()
        if found:
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: timed out waiting for {what.__doc__ or what}")


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(node, depth=0, seen=None):
    """Yields (depth, node) for node and every showing descendant, bounded in size."""
    seen = seen if seen is not None else [0]
    seen[0] += 1
    if seen[0] > 5000:
        sys.exit("FAIL: the tree has over 5000 nodes")
    yield depth, node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and showing(child):
            yield from walk(child, depth + 1, seen)


def find(root, role, name):
    for _, node in walk(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def press(root, name):
    """Presses the button by its action, finding it anew should the bridge drop its object."""
    for _ in range(5):
        button = wait_for(lambda: find(root, pyatspi.ROLE_PUSH_BUTTON, name))
        try:
            button.queryAction().doAction(0)
            return
        except GLib.GError as error:
            print(f"({name}: {error.message}; again)")
            time.sleep(0.3)
    sys.exit(f"FAIL: {name} cannot be pressed")


def check_page(root, page):
    """Prints the page's controls and returns those without a name."""
    print(f"--- {page}")
    nameless = []
    for depth, node in walk(root):
        if node.getRole() not in WORKING:
            continue
        print(f"{'  ' * depth}{node.getRoleName()}: {node.name!r}")
        if not node.name.strip():
            nameless.append(f"{page}: a {node.getRoleName()} in {node.parent.name!r}")
    return nameless


def zelm_window():
    """zelm's main window"""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "zelm":
            continue
        for i in range(app.childCount):
            frame = app.getChildAtIndex(i)
            if frame is not None and frame.name.startswith("Zelm") and showing(frame):
                if find(frame, pyatspi.ROLE_PUSH_BUTTON, "参照"):
                    return frame
    return None


def main():
    zelm = sys.argv[1]
    home = tempfile.mkdtemp()
    favourites = os.path.join(home, "Favorites")
    os.makedirs(os.path.join(favourites, "ニュース"))
    with open(os.path.join(favourites, "ニュース", "サイト.url"), "wb") as f:
        f.write(SHORTCUT)
    env = dict(os.environ, HOME=home)
    program = subprocess.Popen([zelm], env=env, stderr=subprocess.DEVNULL)
    try:
        window = wait_for(zelm_window, 30.0)
        nameless = check_page(window, "the selection page")
        folder = find(window, pyatspi.ROLE_TEXT, "お気に入りのフォルダ")
        if folder is None:
            sys.exit("FAIL: no text box named お気に入りのフォルダ")
        folder.queryEditableText().setTextContents(favourites)
        press(window, "検索")
        wait_for(lambda: find(window, pyatspi.ROLE_LIST_ITEM, "ニュース\\サイト.url"))
        press(window, "全選択")
        press(window, "追加")
        press(window, "次へ→")
        wait_for(lambda: find(window, pyatspi.ROLE_COMBO_BOX, "テンプレート"))
        nameless += check_page(window, "the template page")
        # The keyboard alone picks the first template: the box has the focus, Alt+Down opens
        # its list, Return takes the entry.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelm", "windowfocus", "--sync"],
                       check=True)
        subprocess.run(["xdotool", "key", "alt+Down"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        def create_enabled():
            """作成 to be enabled"""
            create = find(window, pyatspi.ROLE_PUSH_BUTTON, "作成")
            return create is not None and create.getState().contains(pyatspi.STATE_ENABLED)

        wait_for(create_enabled)
        press(window, "作成")
        wait_for(lambda: find(window, pyatspi.ROLE_TEXT, "作成したページ"))
        nameless += check_page(window, "the result page")
    finally:
        program.kill()
        program.wait()
    if nameless:
        sys.exit("FAIL: controls without a name:\n" + "\n".join(nameless))
    print("atspi-tree: every control on the three pages has a name")


main()
