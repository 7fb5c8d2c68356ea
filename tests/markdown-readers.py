#!/usr/bin/python3
# Exports a tree of awkward names and addresses as Markdown and reads it back with every
# Markdown reader installed here: each link must come back with its title and address, each
# folder at its depth. Usage: markdown-readers.py ZELM_EXPORT. Exits 77 when no reader is
# installed, naming what is missing.
import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

# (folders, title, address): each becomes FOLDERS/TITLE.url holding ADDRESS.
TREE = [
    ((), "A <b> & 'c' [1]", 'http://x.example/?a=1&b="2"'),
    ((), "Say *hi* _now_ `code` \\*", "javascript:alert(\"<hi>\")"),
    ((), "AT&T; &amp; &#38; x~y~ 2^3^ $a$", "http://x.example/?q=&amp;&copy;"),
    ((), "a\\b ends in \\", "http://x.example/a\\b\\*c\\"),
    ((), "Blank address", "http://x.example/a b(c"),
    ((), "Parentheses", "http://x.example/wiki/A_(b)_(c)"),
    ((), "Unbalanced", "http://x.example/a)b("),
    ((), "Angles and ticks", "http://x.example/<a>`b`"),
    ((), "@john #tag {x} ! | : ü 日本語", "mailto:john@example.com"),
    (("ツール & 便利",), "Tools", "http://tools.example/"),
    (("C #",), "Sharp", "http://sharp.example/"),
    (("Foo {bar}",), "Braces", "http://braces.example/"),
    (("C# x {y}",), "Attributes", "http://attributes.example/"),
    (("L1", "L2", "L3", "L4"), "Four", "http://four.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "L7"), "Seven", "http://seven.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "# x"), "Hash", "http://hash.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "1. y"), "Number", "http://number.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "a) z"), "Letter", "http://letter.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "> q"), "Quote", "http://quote.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "iv) r"), "Roman", "http://roman.example/"),
    (("L1", "L2", "L3", "L4", "L5", "L6", "a.b c"), "Dotted", "http://dotted.example/"),
    (("L1", "L2", "L3", "L4", "L5", ": d"), "Colon", "http://colon.example/"),
]
HEADED = 5  # folders deeper than this are list items


def expected():
    """What a reader must give back: folders and links in the export's order."""
    items, open_folders = [("heading", 1, "Bookmarks")], ()
    # The export lists a folder's own shortcuts before its subfolders, each sorted by name in
    # upper case.
    def order(entry):
        return [f.upper() for f in entry[0]]
    for folders, title, address in sorted(TREE, key=lambda e: (order(e), e[1].upper())):
        same = 0
        while same < min(len(folders), len(open_folders)) and folders[same] == open_folders[same]:
            same += 1
        for depth in range(same, len(folders)):
            if depth < HEADED:
                items.append(("heading", depth + 2, folders[depth]))
            else:
                items.append(("folder", depth - HEADED + 1, folders[depth]))
        open_folders = folders
        items.append(("link", title, address))
    return items


class Html(html.parser.HTMLParser):
    """Headings, list items that are folders, and links, from a reader's HTML."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items, self.lists, self.text, self.href = [], 0, None, None
        self.heading = None
        self.item_text = None  # a list item's own text, before its link or nested list

    def handle_starttag(self, tag, attrs):
        if tag in ("ul", "ol"):
            self.flush_item()
            self.lists += 1
        elif tag == "li":
            self.item_text = ""
        elif tag == "a":
            self.item_text = None
            self.href, self.text = dict(attrs).get("href", ""), ""
        elif len(tag) == 2 and tag[0] == "h" and tag[1].isdigit():
            self.heading, self.text = int(tag[1]), ""

    def handle_endtag(self, tag):
        if tag in ("ul", "ol"):
            self.lists -= 1
        elif tag == "li":
            self.flush_item()
        elif tag == "a" and self.href is not None:
            self.items.append(("link", squeeze(self.text), self.href))
            self.href = self.text = None
        elif self.heading is not None and tag == "h%d" % self.heading:
            self.items.append(("heading", self.heading, squeeze(self.text)))
            self.heading = self.text = None

    def flush_item(self):
        if self.item_text is not None and self.item_text.strip():
            # The folders' lists start one below the first list, which holds the links.
            self.items.append(("folder", self.lists, squeeze(self.item_text)))
        self.item_text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data
        elif self.item_text is not None:
            self.item_text += data


def squeeze(text):
    # HTML folds blanks and line ends; that is the page's look, not the reading.
    return " ".join(text.split())


def same_address(got, want):
    # Readers percent-encode what HTML would not hold; the bytes meant are the same.
    return urllib.parse.unquote(got) == urllib.parse.unquote(want)


def pandoc(reader):
    def read(text):
        done = subprocess.run(["pandoc", "-f", reader, "-t", "html"], input=text.encode(),
                              capture_output=True, check=True)
        return done.stdout.decode()
    return read


def readers():
    found, missing = {}, []
    if shutil.which("pandoc"):
        found["pandoc commonmark"] = pandoc("commonmark")
        # Typographic quotes are how pandoc prints text, not a reading of markup.
        found["pandoc markdown"] = pandoc("markdown-smart")
    else:
        missing.append("pandoc")
    try:
        import markdown
        found["Python-Markdown"] = markdown.markdown
    except ImportError:
        missing.append("python3-markdown")
    try:
        from markdown_it import MarkdownIt
        md = MarkdownIt()
        # Its HTML renderer refuses some schemes and re-encodes addresses; what it read is
        # the question here.
        md.validateLink = lambda url: True
        md.normalizeLink = lambda url: url
        found["markdown-it"] = md.render
    except ImportError:
        missing.append("python3-markdown-it")
    return found, missing


def compare(name, got, want):
    faults = []
    for i in range(max(len(got), len(want))):
        g = got[i] if i < len(got) else None
        w = want[i] if i < len(want) else None
        ok = g is not None and w is not None and g[0] == w[0] and g[1] == w[1]
        if ok and g[0] == "link":
            ok = same_address(g[2], w[2])
        elif ok:
            ok = g[2] == w[2]
        if not ok:
            faults.append("  %s: item %d is %r, not %r" % (name, i, g, w))
    return faults


def main():
    export = sys.argv[1]
    found, missing = readers()
    for what in missing:
        print("skipped: %s is not installed" % what)
    if not found:
        return 77
    with tempfile.TemporaryDirectory() as root:
        for folders, title, address in TREE:
            folder = os.path.join(root, "Favorites", *folders)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, title + ".url"), "wb") as f:
                f.write(b"[InternetShortcut]\r\nURL=" + address.encode() + b"\r\n")
        text = subprocess.run([export, "--format", "markdown", os.path.join(root, "Favorites")],
                              capture_output=True, check=True).stdout.decode()
    want = expected()
    faults = []
    for name, read in found.items():
        page = Html()
        page.feed(read(text))
        mine = compare(name, page.items, want)
        print("%s: %s" % (name, "%d faults" % len(mine) if mine else "every link and folder read back"))
        faults += mine
    if faults:
        print("\n".join(faults))
        print("the Markdown:\n" + text)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
