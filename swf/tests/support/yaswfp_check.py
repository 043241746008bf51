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
- FrameLabel: the named-anchor flag byte of SWF 6 after the name is not read;
- shape records: after the new styles of a style-change record, the two index widths are taken
  from the unused bits of the byte that held the record's flags instead of from the byte after
  the line styles, and the new widths are used only in DefineShape3 and later: they are read from
  that byte and used in every shape;
- DefineBits, DefineBitsJPEG2, JPEGTables: the JPEG data ends at the first FF D9, while the data
  may hold FF D9 before the tag's end (a whole JPEG stream inside the tag's own markers, an
  embedded thumbnail): the data runs to the end of the tag, whose last two bytes are FF D9;
- DefineButton2: an ActionOffset of 0 (a button without condition actions) is not honoured: the
  parser reads a condition after the records all the same;
- DefineFont2: the codes are read as UI16 also without FontFlagsWideCodes (then they are UI8),
  the leading as unsigned, and an empty font name raises IndexError: read as the flags say.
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


def _get_shaperecords(self, num_fill_bits, num_line_bits, shape_number):
    shape_records = []
    bc = helpers.BitConsumer(self._src)
    while True:
        if bc.u_get(1):
            straight = bc.u_get(1)
            n = bc.u_get(4) + 2
            if straight:
                record = swfparser._make_object("StraightEdgeRecord")
                if bc.u_get(1):
                    record.DeltaX = bc.s_get(n)
                    record.DeltaY = bc.s_get(n)
                elif bc.u_get(1):
                    record.DeltaY = bc.s_get(n)
                else:
                    record.DeltaX = bc.s_get(n)
            else:
                record = swfparser._make_object("CurvedEdgeRecord")
                record.ControlDeltaX = bc.s_get(n)
                record.ControlDeltaY = bc.s_get(n)
                record.AnchorDeltaX = bc.s_get(n)
                record.AnchorDeltaY = bc.s_get(n)
        else:
            flags = [bc.u_get(1) for _ in range(5)]
            if not any(flags):
                break
            record = swfparser._make_object("StyleChangeRecord")
            (record.StateNewStyles, record.StateLineStyle, record.StateFillStyle1,
             record.StateFillStyle0, record.StateMoveTo) = flags
            if record.StateMoveTo:
                move_bits = bc.u_get(5)
                record.MoveDeltaX = bc.s_get(move_bits)
                record.MoveDeltaY = bc.s_get(move_bits)
            if record.StateFillStyle0:
                record.FillStyle0 = bc.u_get(num_fill_bits)
            if record.StateFillStyle1:
                record.FillStyle1 = bc.u_get(num_fill_bits)
            if record.StateLineStyle:
                record.LineStyle = bc.u_get(num_line_bits)
            if record.StateNewStyles:
                record.FillStyles = self._get_struct_fillstylearray(shape_number)
                record.LineStyles = self._get_struct_linestylearray(shape_number)
                widths = helpers.unpack_ui8(self._src)
                record.NumFillBits = num_fill_bits = widths >> 4
                record.NumLineBits = num_line_bits = widths & 15
                bc = helpers.BitConsumer(self._src)
        shape_records.append(record)
    return shape_records


def _generic_definefont_parser(self, obj):
    src = self._src
    obj.FontID = helpers.unpack_ui16(src)
    bc = helpers.BitConsumer(src)
    (obj.FontFlagsHasLayout, obj.FontFlagsShiftJIS, obj.FontFlagsSmallText, obj.FontFlagsANSI,
     obj.FontFlagsWideOffsets, obj.FontFlagsWideCodes, obj.FontFlagsItalic,
     obj.FontFlagsBold) = [bc.u_get(1) for _ in range(8)]
    obj.LanguageCode = self._get_struct_langcode()
    obj.FontNameLen = helpers.unpack_ui8(src)
    obj.FontName = src.read(obj.FontNameLen)
    obj.NumGlyphs = count = helpers.unpack_ui16(src)
    self._last_defined_glyphs_quantity = count
    offset = helpers.unpack_ui32 if obj.FontFlagsWideOffsets else helpers.unpack_ui16
    obj.OffsetTable = [offset(src) for _ in range(count)]
    obj.CodeTableOffset = offset(src)
    obj.GlyphShapeTable = [self._get_struct_shape() for _ in range(count)]
    code = helpers.unpack_ui16 if obj.FontFlagsWideCodes else helpers.unpack_ui8
    obj.CodeTable = [code(src) for _ in range(count)]
    if obj.FontFlagsHasLayout:
        obj.FontAscent = helpers.unpack_ui16(src)
        obj.FontDecent = helpers.unpack_ui16(src)
        obj.FontLeading = helpers.unpack_si16(src)
        obj.FontAdvanceTable = [helpers.unpack_si16(src) for _ in range(count)]
        obj.FontBoundsTable = [self._get_struct_rect() for _ in range(count)]
        obj.KerningCount = helpers.unpack_ui16(src)
        obj.FontKerningTable = [self._get_struct_kerningrecord(obj.FontFlagsWideCodes)
                                for _ in range(obj.KerningCount)]


def _jpeg_tag_reader(name, data_field, has_id):
    def handle(self):
        # The parser sets the tag's length as the stream's guard before calling a tag handler.
        start = self._src.tell()
        obj = swfparser._make_object(name)
        if has_id:
            obj.CharacterID = helpers.unpack_ui16(self._src)
        rest = self._src.guard - (self._src.tell() - start)
        data = self._src.read(rest)
        if data[:2] != b"\xFF\xD8" or data[-2:] != b"\xFF\xD9" or len(data) < 4:
            raise ValueError("%s without its start and end markers" % name)
        setattr(obj, data_field, data[2:-2])
        return obj
    return handle
_original_definebutton2 = swfparser.SWFParser._handle_tag_definebutton2


def _handle_tag_definebutton2(self):
    start = self._src.tell()
    self._src.seek(start + 3)
    action_offset = helpers.unpack_ui16(self._src)
    self._src.seek(start)
    if action_offset != 0:
        return _original_definebutton2(self)
    # No conditions: the records and their end byte are the whole body.
    obj = swfparser._make_object("DefineButton2")
    obj.ButtonId = helpers.unpack_ui16(self._src)
    obj.TrackAsMenu = helpers.unpack_ui8(self._src) & 1
    obj.ActionOffset = helpers.unpack_ui16(self._src)
    obj.Characters = []
    while True:
        flags = helpers.unpack_ui8(self._src)
        if flags == 0:
            break
        if flags & 0x30:
            raise ValueError("button record with a filter list or blend mode")
        record = swfparser._make_object("ButtonRecord")
        record.CharacterId = helpers.unpack_ui16(self._src)
        record.PlaceDepth = helpers.unpack_ui16(self._src)
        record.PlaceMatrix = self._get_struct_matrix()
        record.ColorTransform = self._get_struct_cxformwithalpha()
        obj.Characters.append(record)
    return obj


class _ActionNames(dict):
    def __missing__(self, code):
        return "ActionUnknown%02X" % code


swfparser.SWFParser._get_struct_rect = _get_struct_rect
swfparser.SWFParser._get_struct_matrix = _get_struct_matrix
swfparser.SWFParser._handle_actionpush = _handle_actionpush
swfparser.SWFParser._handle_tag_framelabel = _handle_tag_framelabel
swfparser.SWFParser._get_shaperecords = _get_shaperecords
swfparser.SWFParser._generic_definefont_parser = _generic_definefont_parser
swfparser.SWFParser._handle_tag_definebits = _jpeg_tag_reader("DefineBits", "JPEGData", True)
swfparser.SWFParser._handle_tag_definebitsjpeg2 = _jpeg_tag_reader("DefineBitsJPEG2", "ImageData", True)
swfparser.SWFParser._handle_tag_jpegtables = _jpeg_tag_reader("JPEGTables", "JPEGData", False)
swfparser.SWFParser._handle_tag_definebutton2 = _handle_tag_definebutton2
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
