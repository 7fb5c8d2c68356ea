#!/usr/bin/python3
# Every Japanese text of the window, as the sources pass it through WindowText or mark it in a
# table, has its English in i18n/zelm_en.ts, and the file holds no text the sources lost.
# Usage: translations.py SOURCE_ROOT
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

root = sys.argv[1]
LITERALS = r'((?:"(?:[^"\\]|\\.)*"\s*)+)'


def unescaped(literal):
    return bytes(literal, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def japanese(text):
    return re.search(r"[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]", text) is not None


wanted = set()
for folder in ("ui", "app", "platform", "platform/gui", "templates", "tools"):
    for path in glob.glob(os.path.join(root, folder, "*.cpp")):
        text = open(path, encoding="utf-8").read()
        for match in re.finditer(r'(?:WindowText|QT_TRANSLATE_NOOP)\((?:"Zelm",\s*)?' + LITERALS + r"\)",
                                 text):
            parts = re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1))
            wanted.add(unescaped("".join(parts)))
# The control table's captions and names, shown through WindowText.
table = open(os.path.join(root, "ui", "ControlTable.cpp"), encoding="utf-8").read()
wanted |= {t for t in re.findall(r'"([^"]*)"', table) if japanese(t)}

translated = {}
for message in ET.parse(os.path.join(root, "i18n", "zelm_en.ts")).iter("message"):
    translated[message.findtext("source")] = message.findtext("translation") or ""

faults = ["no English for: %r" % t for t in sorted(wanted) if not translated.get(t)]
faults += ["English of %r still holds Japanese" % t for t in sorted(wanted)
           if translated.get(t) and japanese(translated[t])]
faults += ["a translation no source uses: %r" % t for t in sorted(set(translated) - wanted)]
for fault in faults:
    print(fault)
print("%d window texts, %d faults" % (len(wanted), len(faults)))
sys.exit(1 if faults else 0)
