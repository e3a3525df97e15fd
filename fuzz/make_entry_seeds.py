#!/usr/bin/env python3
"""Writes the hand-made seeds of the entry fuzzer into fuzz/corpus/entry/.

Each seed is a driver's session in the input layout that fuzz/entry_board.h and
fuzz/entry_calls.h read: the board, the settings store, then the calls. Run it after changing
that layout; the fuzzer's own finds are kept beside these files."""
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "entry"

# Name selectors of fuzz/entry_board.h: the fixed names, then the per-mode bases.
NAMES = ["HardwareInformation.MemorySize", "TimingGroup", "TimingMask", "TvTimingGroup",
         "HiColor", "TvFlickerFilter", "TvBrightness", "TvOutputPort", "TvContrast", "FastRam",
         "AGPSideband", "AGP2XMode"]
REFRESH_RATE, ADJUST, TV_POS, MODES_USED, CUSTOM = range(12, 17)
DEPTH = {8: 0, 16: 1, 32: 2}
MEMORY = {8 << 20: 0, 4 << 20: 1, 0: 2, 1: 3, 0xFFFFFFFF: 4, 16 << 20: 5}
# Rows of the mode table used below.
ROW_640x480_TV60, ROW_640x480_60, ROW_800x600_TV, ROW_800x600_60 = 24, 25, 34, 35
ROW_1024x768_60, ROW_1920x1200_60, ROW_320x200_75 = 49, 78, 4


def u8(v): return bytes([v & 0xFF])
def u16(v): return struct.pack("<H", v & 0xFFFF)
def u32(v): return struct.pack("<I", v & 0xFFFFFFFF)


def small(v):
    """An Interesting() value from -64 to 63."""
    assert -64 <= v < 64
    return u8(v + 0x40)


def big(v): return u8(0xFF) + u32(v)


def board(monitor=True, tv=True, stuck=False, store=None, connection=3, fault=0, forget=0,
          memory=8 << 20, memory_type=0x18, state=0, values=(), timer=None):
    devices = (0 if monitor else 1) | (0 if tv else 2) | (0x0C if stuck else 0)
    devices |= {None: 0, "reads": 1, "writes": 2}[store] << 4 | connection << 6
    timer_bits = {None: 0, "frozen": 1, "backwards": 2}[timer] << 4
    out = u8(fault | timer_bits | (0x80 if stuck else 0))
    out = u8(devices) + out
    if fault == 2:
        out += u8(forget)
    out += u8(MEMORY[memory]) if memory in MEMORY else u8(7) + u32(memory)
    out += u8(memory_type) + u8(0) + u8(state) + u8(len(values))
    for name, value in values:
        out += name + value
    return out


def number_value(name, v): return u8(NAMES.index(name)), u8(0) + u32(v)
def text(s): return u8(1) + u8(len(s)) + s.encode()
def full_text(s): return u8(3) + (s * 80)[:80].encode()
def raw(b): return u8(2) + u8(len(b)) + b
def mode_name(kind, row, depth=8):
    return u8(kind) + u8(row) + (u8(DEPTH[depth]) if kind in (REFRESH_RATE, MODES_USED) else b"")


def call(selector, flags=0): return u8(selector) + u8(flags)
def init(): return call(1) + u8(0) * 3 + u8(0)
def info(n): return call(2) + u8(n) + u8(0)
def reserve(lines, choice): return call(3) + u16(lines) + u8(choice) + u8(0)
def describe(): return call(4) + u8(0)
def request(row, depth, refresh=None):
    extras = 0 if refresh is None else 0x02
    out = u8(row) + u8({8: 0, 16: 1, 32: 2}[depth]) + u8(extras)
    return out + (small(refresh) if refresh is not None and refresh < 64 else
                  big(refresh) if refresh is not None else b"")
def validate(row, depth, refresh=None): return call(5) + request(row, depth, refresh) + u8(0)
def set_mode(row, depth, refresh=None): return call(6) + request(row, depth, refresh) + u8(0)
def disable(): return call(7) + u8(0)
def reapply(flags=0): return call(8, flags) + u8(0)
def enumerate_modes(choice=4): return call(10) + u8(choice)


OPS = {0: 0, 1: 1, 2: 2, 4: 3, 0x11: 4, 0x21: 5, 0x22: 6, 0x42: 7}


# Output size choices of fuzz/entry_records.h: index 6 declares 32 bytes, 7 one byte, 9 four.
OUTPUT_32, OUTPUT_1, OUTPUT_4, OUTPUT_23 = 6, 7, 9, 10


def prop(number, op, words=(), input_size=1, output_size=OUTPUT_32, flags=0):
    encoded = b"".join(w if isinstance(w, bytes) else small(w) if -64 <= w < 64 else big(w)
                       for w in words)
    encoded += small(0) * (6 - len(words))
    return (call(13, flags) + u8(number) + u8(input_size) + u8(OPS[op]) + encoded +
            u8(output_size))


def tv(code, op, value=0, flags=0):
    return call(16, flags) + u8(code) + u32(0) + u16(value) + u8(op)


def dimension(row, field):
    """An Interesting() mode-table value: 0 width, 1 height, 2 refresh."""
    return u8(0x80 | field) + u8(row)


SEEDS = {
    "driver_start": board() + u8(0) + enumerate_modes() + info(36) + describe() +
    validate(ROW_800x600_60, 16, 60) + set_mode(ROW_800x600_60, 16, 60) + reapply() +
    prop(14, 2, [dimension(ROW_640x480_60, 0), dimension(ROW_640x480_60, 1), 8]) +
    prop(18, 1, [-3, 5]) + prop(18, 2) + prop(20, 0, input_size=0) + disable() + reapply(),
    "tv_output": board(monitor=False, values=[
        (mode_name(TV_POS, ROW_640x480_TV60), text("fffe0003")),
        number_value("TvBrightness", 40)]) + u8(0) +
    set_mode(ROW_640x480_TV60, 8) + prop(8, 2) + prop(8, 1, [29]) + prop(10, 1, [-25, -20]) +
    prop(10, 0x21, [3, -2]) + prop(4, 0) + prop(5, 1, [2]) + prop(9, 1, [1]) + prop(7, 2) +
    prop(3, 1, [0]) + tv(11, 1, 1) + tv(9, 1, 0xFE05) + tv(3, 0) + tv(11, 1, 0),
    "encoder_nak": board(monitor=False, fault=1) + u8(0) + set_mode(ROW_640x480_TV60, 8) + tv(11, 1, 1) +
    disable(),
    "encoder_forgets_brightness": board(monitor=False, fault=2, forget=4) + u8(0) +
    set_mode(ROW_800x600_TV, 16) + prop(8, 1, [10]),
    "data_line_low": board(fault=3) + u8(0) + set_mode(ROW_640x480_60, 8) + tv(1, 0) +
    prop(8, 0),
    "store_refuses_reads": board(store="reads") + u8(0) + enumerate_modes() +
    set_mode(ROW_1024x768_60, 32) + prop(14, 2) + prop(20, 0x22, [big(0x202)], input_size=1),
    "store_refuses_writes": board(store="writes") + u8(0) + set_mode(ROW_640x480_60, 8) +
    prop(14, 1, [0, 0, 0, 0, 75]) + prop(8, 0x21, [12]) + prop(20, 0x21, [big(0x201), 4]),
    "memory_zero": board(memory=0) + u8(0) + enumerate_modes() + validate(ROW_640x480_60, 8) +
    set_mode(ROW_640x480_60, 8) + reapply(),
    "memory_one": board(memory=1) + u8(0) + validate(ROW_320x200_75, 8) + enumerate_modes(2),
    "memory_all_ones": board(memory=0xFFFFFFFF) + u8(0) + enumerate_modes() +
    set_mode(ROW_1920x1200_60, 32) + reserve(16, 1) + validate(ROW_800x600_60, 16) +
    reserve(0, 4) + set_mode(ROW_800x600_60, 16),
    "stored_texts": board(values=[
        (mode_name(REFRESH_RATE, ROW_800x600_60, 16), full_text("9")),
        (mode_name(ADJUST, ROW_800x600_60), full_text("f")),
        (mode_name(TV_POS, ROW_800x600_TV), raw(b"7fff8000")),
        number_value("HiColor", 16),
        (u8(NAMES.index("TimingGroup")), raw(b"\x3f")),
        (u8(CUSTOM) + u8(5) + b"Adj\x00x", u8(4))]) + u8(0) +
    set_mode(ROW_800x600_60, 16) + set_mode(ROW_800x600_TV, 16) + enumerate_modes(3),
    "before_initialise": board() + u8(1) + info(14) + reserve(1, 0) + describe() +
    validate(ROW_640x480_60, 8) + enumerate_modes() + prop(8, 0) + prop(20, 2, [big(0x201)]) +
    tv(0, 0) + call(1, 0x03) + u8(0) * 4 + reapply(),
    "null_pointers": board() + u8(0) + call(2, 0x03) + u8(6) + u8(0) +
    call(6, 0x03) + request(ROW_640x480_60, 8) + u8(0) + enumerate_modes() +
    call(10, 0x03) + u8(2) + prop(8, 2, flags=0x10) + prop(14, 2, flags=0x20) +
    tv(1, 0, flags=0x20) + tv(1, 1, flags=0x10) + call(0, 0x0C) + u8(0),
    "blanking_stuck": board(stuck=True) + u8(0) + set_mode(ROW_640x480_60, 8),
    "timer_frozen": board(monitor=False, timer="frozen") + u8(0) +
    set_mode(ROW_640x480_TV60, 8) + prop(10, 1, [25, 20]) + tv(11, 1, 1) + tv(9, 1, 0x7F7F) +
    prop(8, 1, [29]),
    "timer_backwards": board(timer="backwards") + u8(0) + set_mode(ROW_800x600_60, 16) +
    prop(18, 1, [-3, 5]) + prop(7, 2) + set_mode(ROW_800x600_TV, 16),
    "small_output_areas": board(monitor=False) + u8(0) + set_mode(ROW_640x480_TV60, 8) +
    prop(8, 2, output_size=OUTPUT_1) + prop(10, 2, output_size=OUTPUT_23) +
    prop(7, 2, output_size=OUTPUT_1) + prop(14, 2, output_size=OUTPUT_23) +
    prop(18, 4, output_size=OUTPUT_4) + prop(20, 4, [big(0x201)], output_size=OUTPUT_4) +
    prop(8, 2, output_size=OUTPUT_4),
}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (OUT / f"seed_{name}").write_bytes(data)


if __name__ == "__main__":
    main()
