#!/usr/bin/python3
"""Checks SWF files with python3-yaswfp's parser, an SWF reader we did not write.

Usage: yaswfp_check.py FILE...

For each file it prints "file PATH", a "header ..." line, one "tag NAME STATUS" line per tag
(nested sprite tags indented by two blanks per level; STATUS is "parsed" or "unknown" for tags the
parser has no handler for), one "action NAME FIELD=VALUE ..." line per action of the DoAction tags,
and finally "ok" or "fail REASON". A tag the parser knows must be read to exactly its length: the
parser reports one that is not as a FailingObject, which fails the file. Exit status 0 when every
file passed, 1 otherwise.

The parser has known misreadings; they are corrected here, never worked around in our writer:
- a signed bit field of width 0 (a move-to, matrix or rectangle with a zero count) consumes one
  bit: it reads as 0 without consuming any;
- RECT and MATRIX fields are read unsigned: they are read signed;
- Push: type 3 (undefined) is missing, and a double is read as one little-endian 64-bit value
  while SWF stores the high 32-bit word first (each word little-endian);
- an action code without a name raises KeyError: it is kept as an unknown action and skipped by
  its length (the parser reads code 0x80 itself without a length, so tests avoid that code);
- language code 0 ("none", valid in DefineFont2 and DefineFontInfo2) is missing from its table;
- FrameLabel: the named-anchor flag byte of SWF 6 after the name is not read.
"""

import struct
import sys

from yaswfp import helpers, swfparser

# --- corrections -------------------------------------------------------------------------

_original_s_get = helpers.BitConsumer.s_get


def _s_get(self, quant):
    if not quant:
        return 0
    return _original_s_get(self, quant)


helpers.BitConsumer.s_get = _s_get


def _get_struct_rect(self):
    bc = helpers.BitConsumer(self._src)
    nbits = bc.u_get(5)
    return tuple(bc.s_get(nbits) for _ in range(4))


def _get_struct_matrix(self):
    obj = swfparser._make_object("Matrix")
    bc = helpers.BitConsumer(self._src)
    obj.HasScale = bc.u_get(1)
    if obj.HasScale:
        obj.NScaleBits = n = bc.u_get(5)
        obj.ScaleX = bc.s_get(n)
        obj.ScaleY = bc.s_get(n)
    obj.HasRotate = bc.u_get(1)
    if obj.HasRotate:
        obj.NRotateBits = n = bc.u_get(5)
        obj.RotateSkew0 = bc.s_get(n)
        obj.RotateSkew1 = bc.s_get(n)
    obj.NTranslateBits = n = bc.u_get(5)
    obj.TranslateX = bc.s_get(n)
    obj.TranslateY = bc.s_get(n)
    return obj


def _handle_actionpush(self, length):
    src = self._src
    init_pos = src.tell()
    while src.tell() < init_pos + length:
        obj = swfparser._make_object("ActionPush")
        obj.Type = kind = helpers.unpack_ui8(src)
        if kind == 0:
            obj.String = self._get_struct_string()
        elif kind == 1:
            obj.Float = helpers.unpack_float(src)
        elif kind == 2:
            obj.Null = None
        elif kind == 3:
            obj.Undefined = None
        elif kind in (4, 8):
            setattr(obj, "RegisterNumber" if kind == 4 else "Constant8", helpers.unpack_ui8(src))
        elif kind == 5:
            obj.Boolean = helpers.unpack_ui8(src)
        elif kind == 6:
            high, low = struct.unpack("<II", src.read(8))
            obj.Double = struct.unpack("<d", struct.pack("<II", low, high))[0]
        elif kind == 7:
            obj.Integer = struct.unpack("<i", src.read(4))[0]
        elif kind == 9:
            obj.Constant16 = helpers.unpack_ui16(src)
        else:
            raise ValueError("push type %d" % kind)
        yield obj


def _handle_tag_framelabel(self):
    # The parser sets the tag's length as the stream's guard before calling a tag handler.
    start = self._src.tell()
    obj = swfparser._make_object("FrameLabel")
    obj.Name = self._get_struct_string()
    if self._src.tell() - start < self._src.guard:
        obj.NamedAnchorFlag = helpers.unpack_ui8(self._src)
    return obj


class _ActionNames(dict):
    def __missing__(self, code):
        return "ActionUnknown%02X" % code


swfparser.SWFParser._get_struct_rect = _get_struct_rect
swfparser.SWFParser._get_struct_matrix = _get_struct_matrix
swfparser.SWFParser._handle_actionpush = _handle_actionpush
swfparser.SWFParser._handle_tag_framelabel = _handle_tag_framelabel
swfparser.ACTION_NAMES = _ActionNames(swfparser.ACTION_NAMES)
swfparser.LANGCODES.setdefault(0, "None")

# --- report ------------------------------------------------------------------------------


def _value_text(value):
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, (bytes, bytearray)):
        return value.hex()
    return str(value)


def _report_actions(actions, out):
    for action in actions:
        fields = []
        for name in getattr(action, "_attribs", []):
            if name == "raw_payload":
                continue
            fields.append("%s=%s" % (name, _value_text(getattr(action, name))))
        out.append(" ".join(["action", action.name] + fields))


def _report_tags(tags, depth, out):
    failures = []
    for tag in tags:
        kind = type(tag).__name__
        if kind == "FailingObject":
            status = "failing"
            failures.append(tag.name)
        elif kind == "UnknownObject":
            status = "unknown"
        else:
            status = "parsed"
        out.append("tag %s%s %s" % ("  " * depth, tag.name, status))
        if status == "parsed" and hasattr(tag, "Actions"):
            _report_actions(tag.Actions, out)
        if status == "parsed" and hasattr(tag, "ControlTags"):
            failures += _report_tags(tag.ControlTags, depth + 1, out)
    return failures


def check(path):
    out = ["file %s" % path]
    try:
        with open(path, "rb") as fh:
            swf = swfparser.SWFParser(fh)
    except Exception as error:  # the parser fails in many ways on a bad file
        out.append("fail parser error: %s: %s" % (type(error).__name__, error))
        return False, out
    h = swf.header
    out.append("header signature=%s version=%d length=%d rect=%s rate=%d count=%d" % (
        h.Signature, h.Version, h.FileLength, ",".join(str(v) for v in h.FrameSize), h.FrameRate, h.FrameCount))
    failures = _report_tags(swf.tags, 0, out)
    if failures:
        out.append("fail tags not read to their length: %s" % " ".join(failures))
        return False, out
    out.append("ok")
    return True, out


def main(paths):
    all_ok = True
    for path in paths:
        ok, lines = check(path)
        all_ok = all_ok and ok
        print("\n".join(lines))
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
