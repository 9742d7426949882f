#!/usr/bin/python3
"""Makes the small font the menus draw their Chinese captions with.

    captionfont.py SYSTEM_FONT OUTPUT SOURCE...

Takes from SYSTEM_FONT (a TrueType font or collection with Chinese glyphs,
Debian's WenQuanYi Micro Hei) the glyphs of every Chinese character written
in the SOURCE files, and writes them as a font of its own, named
"Loomwright Captions". Built into the program, it draws the captions on any
system, with or without a Chinese font, and without loading or searching the
system's Chinese fonts at start-up (several megabytes and milliseconds).
"""

import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Loomwright Captions"
# CJK punctuation, ideographs and full-width forms.
WIDE = re.compile("[\u2e80-\u9fff\uf900-\ufaff\uff00-\uffef]")


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    system_font, output, sources = argv[1], argv[2], argv[3:]
    text = {" "}
    for path in sources:
        with open(path, encoding="utf-8") as source:
            text.update(WIDE.findall(source.read()))
    if len(text) == 1:
        sys.stderr.write("captionfont.py: no Chinese characters in %s\n" % " ".join(sources))
        return 1

    font = TTFont(system_font, fontNumber=0, lazy=False)
    missing = [c for c in sorted(text) if ord(c) not in font.getBestCmap()]
    if missing:
        sys.stderr.write("captionfont.py: %s has no glyph for %s\n" % (system_font, " ".join(missing)))
        return 1

    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["DSIG", "FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in text])
    subsetter.subset(font)

    # Our own family name, so the system's full font of the same name is
    # never taken for this one (or this one for it). The licence's notice of
    # the change goes in the description.
    names = font["name"]
    original = names.getDebugName(1) or "the system font"
    names.names = [n for n in names.names if n.nameID not in (1, 2, 3, 4, 6, 10, 16, 17)]
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        for name_id, value in ((1, FAMILY), (2, "Regular"), (3, FAMILY), (4, FAMILY),
                               (6, FAMILY.replace(" ", "")),
                               (10, "The glyphs of the program's Chinese menu captions, taken "
                                    "unchanged from %s and renamed." % original)):
            names.setName(value, name_id, platform, encoding, language)
    font.save(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
