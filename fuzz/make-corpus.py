#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ (a few KiB each).

Seeds are small, valid-looking inputs in each target's input format (see the head of each fuzz_*.cpp);
files named fault-* reproduce faults found earlier and must keep passing once mended. Run it again after
changing an input format; the fuzzer's own findings are not kept here.
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
MODELS = [1, 3, 4, 5, 7, 15, 31]  # the targets take a model as its index in this list


def model(code):
    return MODELS.index(code)


def bitmap(width, height, bits, info_size=40, top_down=False, pattern=37, compression=0, masks=None,
           stored=None):
    palette = (1 << bits) if bits <= 8 else 0
    stride = ((width * bits + 31) // 32) * 4
    trailing = struct.pack("<III", *masks) if masks and info_size == 40 else b""
    offset = 14 + info_size + len(trailing) + palette * 4
    pixels = stored if stored is not None else bytes(
        ((i * pattern) ^ (i >> 3)) & 0xFF for i in range(stride * height))
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits, compression,
                       len(pixels), 2835, 2835, palette, 0)
    if masks and info_size > 40:
        info += struct.pack("<III", *masks)
    info += bytes(info_size - len(info)) + trailing
    grey = b"".join(bytes([v, v, v, 0]) for v in (i * 255 // max(1, palette - 1) for i in range(palette)))
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + grey + pixels


def bitmap_seeds():
    hd = model(5)
    ycbcr = 8
    big = bitmap(2, 2, 24)[:54]
    big = big[:18] + struct.pack("<ii", 40000, 40000) + big[26:]
    return {
        "hd-24bit-rgb": bytes([hd]) + bitmap(16, 8, 24),
        "hd-24bit-ycbcr": bytes([hd | ycbcr]) + bitmap(32, 16, 24),
        "hd-8bit": bytes([hd]) + bitmap(16, 8, 8),
        "hd-4bit-odd-row": bytes([hd | ycbcr]) + bitmap(18, 5, 4),
        "hd-1bit": bytes([hd]) + bitmap(32, 16, 1),
        "hd-v5-header": bytes([hd]) + bitmap(8, 4, 24, info_size=124),
        "hd-top-down": bytes([hd]) + bitmap(8, 4, 24, top_down=True),
        "hd-truncated": bytes([hd]) + bitmap(16, 16, 24)[:400],
        # Run-length rows: a run, a literal stretch, a delta, end of row, end of image.
        "hd-rle8": bytes([hd | ycbcr]) + bitmap(8, 3, 8, compression=1, stored=bytes(
            [3, 7, 0, 3, 1, 2, 3, 0, 0, 2, 2, 0, 0, 0, 4, 9, 0, 0, 8, 5, 0, 1])),
        "hd-rle4": bytes([hd]) + bitmap(8, 2, 4, compression=2, stored=bytes(
            [4, 0x12, 0, 4, 0x34, 0x56, 0, 0, 0, 5, 0x78, 0x9A, 0xB0, 0, 3, 0xCD, 0, 1])),
        "hd-rle8-runs-past": bytes([hd]) + bitmap(4, 2, 8, compression=1, stored=bytes([9, 1, 0, 1])),
        "hd-rle8-cut-short": bytes([hd]) + bitmap(4, 2, 8, compression=1, stored=bytes([4, 1, 0, 0, 2])),
        "hd-16bit-565": bytes([hd | ycbcr]) + bitmap(6, 3, 16, compression=3,
                                                     masks=(0xF800, 0x07E0, 0x001F)),
        "hd-16bit-555-top-down": bytes([hd]) + bitmap(6, 3, 16, top_down=True),
        "hd-32bit": bytes([hd | ycbcr]) + bitmap(6, 3, 32),
        "hd-32bit-v5-masks": bytes([hd]) + bitmap(6, 3, 32, info_size=124, compression=3,
                                                  masks=(0xFF000000, 0xFF0000, 0xFF00)),
        "mono-256x32": bytes([model(4)]) + bitmap(256, 32, 1),
        "mono-wrong-size": bytes([model(1)]) + bitmap(64, 8, 1),
        # The slot takes a good file, then the file is replaced by headers that ask for 1.6 billion pixels.
        "fault-8-file-swapped-before-conversion": bytes([hd]) + bitmap(16, 8, 24) + b"\n--swap--\n" + big,
    }


def settings_file(values, extra=""):
    lines = ["[FormInit]"] + [f"{k}={v}" for k, v in values.items()]
    return ("\n".join(lines) + "\n" + extra).encode("latin-1")


def settings_seeds():
    column = lambda values: "".join(f"{v}," for v in values)
    full = {
        "ComPort": "1", "LogoSelect": "2", "QX_Model": "5", "BMPpath1": "$DIR/logo.bmp",
        "BMPpath2": "$DIR/mono.bmp", "FileSelect1": "$DIR/logo.bmp", "FileSelect2": "$DIR/missing.bmp",
        "DST_SpringDate": "3,0,8", "DST_FallDate": "11,0,1",
        "S_Start": column([600, 1200] + [-1] * 18), "S_End": column([900, 1500] + [0] * 18),
        "S_ON": column([30, 60] + [0] * 18), "S_OFF": column([15, 15] + [0] * 18),
        "S_Logo": column([1, 2] + [0] * 18), "S_Days": column([127, 62] + [0] * 18),
        "ShowInt": "True", "ShowMix": "True", "ShowFade": "False", "ShowReply": "True", "DiagTools": "True",
        "Enables_A": "3,", "Enables_B": "1,", "ScheduleOn": "False", "Locked": "False",
        "PanelLock": "False", "Transparent": "16", "glColor_1_Key": "255", "glColor_2_Key": "0",
        "glColor_3_Key": "255", "one_bit_RD": "200", "one_bit_GR": "10", "one_bit_BL": "10",
        "NTSC_PAL": "1", "Slider-INT": "80", "Slider-MIX": "50", "Slider-FADE": "20", "TimeInt": "4",
        "TimeOn": "8", "GPI_Type": "2", "GPI_Mode": "1", "gsync_adjust": "-3", "gclock_adjust": "2",
        "Option_Slider": "True", "AutoScan": "1",
    }
    odd = {
        "ComPort": "99", "LogoSelect": "-4", "QX_Model": "7x", "Transparent": "1e9", "Slider-INT": "&H7FFF",
        "Slider-MIX": "65536", "S_Start": "1,2,3", "S_Days": "x,y,z," * 20, "DST_SpringDate": "13,9,99",
        "TimeOn": " 12.5 ", "Locked": "maybe", "Enables_A": ",,,", "gclock_adjust": "-2147483649",
    }
    return {
        "empty": b"",
        "defaults-on-port-1": settings_file({"ComPort": "1"}),
        "every-key": settings_file(full),
        "odd-values": settings_file(odd),
        "monochrome-model": settings_file({"QX_Model": "4", "LogoSelect": "1", "BMPpath1": "$DIR/mono.bmp"}),
        "single-slot-model": settings_file({"QX_Model": "1", "LogoSelect": "3"}),
        "not-ini": b"\x00\xff\xfe[FormInit\n=\n==\n[\n]\nComPort\n",
        # A stored slot of the 31-slot model beyond the sixteen the pictures once had.
        "fault-1-slot-beyond-sixteen": settings_file(
            {"QX_Model": "31", "LogoSelect": "21", "BMPpath21": "$DIR/logo.bmp"}),
        # A slot's bitmap that is a named pipe: opening it blocks the start for ever.
        "fault-3-bitmap-is-a-pipe": settings_file({"QX_Model": "5", "LogoSelect": "1", "BMPpath1": "$DIR/pipe.bmp"}),
        # A 32 MiB value: every read parses the whole file again, and the start takes minutes.
        "fault-5-huge-value": b"#hdv:pad 32768\n" + settings_file({"QX_Model": "5"}),
        # A settings write on a full disk: a 6.7 KB file, and 4 KiB that can be written.
        "fault-2-settings-on-a-full-disk": b"#hdv:fsize 4096\n" + settings_file(dict(full, **{
            f"FileSelect{n}": "$DIR/" + "recent-logo-with-a-long-name-" * 6 + f"{n}.bmp" for n in range(1, 9)}),
            "[Other]\n" + "".join(f"Key{n}=value {n}\n" for n in range(150))),
        # Settings that cannot be stored: the program must say so.
        "fault-9-settings-cannot-be-saved": b"#hdv:readonly\n" + settings_file({"QX_Model": "5", "ComPort": "1"}),
        # A stored path that the paint program would read as an option.
        "fault-7-path-is-an-option": settings_file(
            {"QX_Model": "5", "LogoSelect": "1", "BMPpath1": "-fuzz.bmp"}),
    }


def reply_step_feed(data):
    out = b""
    for at in range(0, len(data), 255):
        piece = data[at:at + 255]
        out += bytes([0, len(piece)]) + piece
    return out


def ticks(n):
    return bytes([1, n - 1])


def reply_seeds():
    hd = bytes([model(5)])
    settings = b"(C) RORU Logo 2,200,30,50,128,64,1,14,\r"
    stream_mono = b"SD" + bytes((i * 7) & 0xFF for i in range(2048)) + b"\r\n"
    samples = struct.pack("<HH", 3, 1) + bytes((16 + i) & 0xFF for i in range(4 * 2 * 2 - 4))
    stream_hd = b"BGLOGO " + samples + bytes([255])
    return {
        "banner-and-settings": hd + reply_step_feed(settings) + ticks(4),
        "identity": hd + reply_step_feed(b"Model DO001D v2.17\r") + ticks(4),
        "task-replies": hd + reply_step_feed(b"BGERA done  \rBGPGM stored\r") + ticks(4)
        + reply_step_feed(b"Time=12:00:00 FOT PPS \r") + ticks(4),
        "short-noise": hd + reply_step_feed(b"\x00\xff\r\r") + ticks(3) + bytes([5]),
        "poll": hd + bytes([5, 5, 5]) + reply_step_feed(settings) + ticks(3),
        "upload-monochrome": bytes([model(4)]) + bytes([3]) + reply_step_feed(stream_mono) + ticks(30),
        "upload-hd": hd + bytes([3]) + reply_step_feed(stream_hd) + ticks(30),
        "upload-hd-broken-off": hd + bytes([3]) + reply_step_feed(stream_hd[:20]) + ticks(30),
        "vanish-mid-reply": hd + reply_step_feed(settings[:20]) + bytes([4]) + ticks(40),
        # 2 MiB without a quiet gap: everything waits for the reply to complete.
        "fault-4-flood-without-pause": hd + bytes([2, ord("A"), 0xFF, 0xFF]) * 2,
    }


def network_flood(pattern, repeats_4k):
    return bytes([2, repeats_4k - 1, len(pattern)]) + pattern


def network_seeds():
    hd = bytes([model(5)])
    iac, will, wont, do, dont, sb, se = 255, 251, 252, 253, 254, 250, 240
    # What ser2net sends first, then the device's words with an escaped 0xFF.
    greeting = bytes([iac, will, 3, iac, do, 3, iac, will, 1, iac, dont, 1, iac, do, 0, iac, will, 0, iac, do, 44])
    baud = bytes([iac, sb, 44, 101, 0, 0, 0x25, 0x80, iac, se])
    settings = b"(C) RORU Logo 2,200,30,50,128,64,1,14,\r"
    return {
        "ser2net-greeting-and-reply": hd + reply_step_feed(greeting + baud) + reply_step_feed(settings) + ticks(4),
        "split-commands": hd + b"".join(reply_step_feed(bytes([b])) for b in greeting + baud)
        + reply_step_feed(b"BG" + bytes([iac, iac]) + b"\r") + ticks(4),
        "notifications-between-data": hd + reply_step_feed(
            b"Logo 1" + bytes([iac, sb, 44, 107, 0x10, iac, se, iac, sb, 44, 106, 0x30, iac, se]) + b" Take\r")
        + ticks(4),
        "reconnect": hd + reply_step_feed(greeting) + bytes([3]) + reply_step_feed(greeting + baud) + ticks(4),
        "endless-subnegotiation": hd + reply_step_feed(bytes([iac, sb, 44])) + network_flood(b"\x01", 16) + ticks(4),
        # An RFC 2217 server that sends the escaped 0xFF without a pause (the port held 1.1 GB; that bound
        # is the port's and is tested with it, here the decoder and the receiver meet the flood).
        "escaped-flood": hd + reply_step_feed(greeting) + network_flood(bytes([iac, iac]), 256) + ticks(4),
        # A server repeating WILL/WONT/DO/DONT without a pause, answered every time (463 MB).
        "fault-4-negotiation-loop": hd + network_flood(bytes([iac, will, 0, iac, wont, 0, iac, do, 24, iac, dont, 24]), 64)
        + ticks(4),
    }


def chunks(data, size=200):
    out = b""
    for at in range(0, len(data), size):
        piece = data[at:at + size]
        out += bytes([len(piece)]) + piece
    return out


def upload_seeds():
    hd_samples = struct.pack("<HH", 7, 3) + bytes((40 + i * 3) & 0xFF for i in range(8 * 4 * 2 - 4))
    return {
        "monochrome-two-fields": bytes([0]) + b"\r\nSD" + bytes((i * 13) & 0xFF for i in range(2048)),
        "monochrome-negative-slot-3": bytes([0x10 | (2 << 1)]) + b"SD" + bytes(range(256)) * 8,
        "monochrome-no-marker": bytes([0]) + bytes(2100),
        "hd-8x4": bytes([1]) + chunks(b"BGLOGO " + hd_samples),
        "hd-short": bytes([1]) + chunks(b"BGLOGO " + hd_samples[:30], 16),
        "hd-no-marker": bytes([1]) + chunks(hd_samples),
        "hd-too-large": bytes([1]) + chunks(b"BGLOGO " + struct.pack("<HH", 4095, 2047) + bytes(40)),
    }


def emulator_seeds():
    logo = bytes((i * 5) & 0xFF for i in range(2048))
    image = b"BGW" + bytes(range(64)) + b"\xff" * 6 + b"end of transfer"
    return {
        "status-poll": bytes([model(5)]) + chunks(b"ASS    ASI    ART    "),
        "panel": bytes([model(5)]) + chunks(b"AT1    AFR\x10    AIR\x80    APA\x20    AHP7F    AVP40    "
                                            b"AJ03    ACT12    AT0    "),
        "monochrome-logo": bytes([model(4)]) + chunks(b"ALD" + logo, 97),
        "hd-image": bytes([model(5)]) + chunks(image, 11),
        "hd-erase-and-upload": bytes([model(5)]) + chunks(b"ANI,03    BGE    BGU    "),
        "clock-and-gpi": bytes([model(5)]) + chunks(b"BGC2026-12-13 01:59:42    AGP1,2Z    ASO+    "),
        "noise": bytes([model(31)]) + chunks(bytes(range(256)), 33),
    }


def cli_seeds():
    lines = lambda *args: "\n".join(args).encode("utf-8")
    convert = ["--model", "5", "convert", "$DIR/logo.bmp", "-o", "$DIR/out.words"]
    return {
        "take": lines("take", "on"),
        "raw-escapes": lines("raw", "AJ01\\x0D\\\\\\xfF\\x"),
        "status-json": lines("--json", "--timeout", "2", "status"),
        "send-logo": lines("--port", "/dev/pts/9", "send-logo", "--slot", "3", "x.bmp"),
        "set-time": lines("set-time", "--offset", "-2", "--clear"),
        "dst": lines("dst", "3,0,2", "-"),
        "on-time": lines("on-time", "1:00:15"),
        "bad": lines("--model", "6", "fade", "101", "--bogus"),
        "convert": lines(*convert),
        "convert-rgb-negative": lines("--format", "rgb", "--negate", *convert),
        "convert-not-hd": lines("--model", "4", "convert", "$DIR/mono.bmp", "-o", "$DIR/out.words"),
        # A disk that takes 1000 of the 2048 bytes of words.
        "fault-2-convert-on-a-full-disk": b"#hdv:fsize 1000\n" + lines(*convert),
        # The input file is replaced by huge headers while the conversion runs.
        "fault-8-convert-file-swapped": b"#hdv:swap\n"
        + lines("--model", "5", "convert", "$DIR/swapped.bmp", "-o", "$DIR/out.words"),
    }


def api_request(method, path, content_type=b"", body=b"", tick=False):
    methods = {b"GET": 0, b"POST": 1, b"PUT": 2, b"DELETE": 3, b"PATCH": 4}
    return (bytes([methods[method] | (0x80 if tick else 0)]) + path + b"\n" + content_type + b"\n"
            + struct.pack("<H", len(body)) + body)


def api_seeds():
    hd = bytes([model(5)])
    json = b"application/json"
    return {
        "reads": hd + api_request(b"GET", b"/api/v1/status") + api_request(b"GET", b"/api/v1/slots")
        + api_request(b"GET", b"/api/v1/schedule") + api_request(b"GET", b"/api/v1/log?after=2&limit=5")
        + api_request(b"GET", b"/api/v1/openapi.json") + api_request(b"GET", b"/api/v1/health"),
        "air": hd + api_request(b"POST", b"/api/v1/take", json, b'{"state":"toggle"}', True)
        + api_request(b"POST", b"/api/v1/fade", json, b'{"value":40}')
        + api_request(b"POST", b"/api/v1/position", json, b'{"horizontal":10,"vertical":90.5}'),
        "wait": hd + api_request(b"POST", b"/api/v1/slot", json, b'{"slot":2,"wait":true,"timeoutMs":500}'),
        "download": hd + api_request(b"PUT", b"/api/v1/slots/2", b"image/bmp", b"@logo")
        + api_request(b"GET", b"/api/v1/transfers/1") + api_request(b"DELETE", b"/api/v1/transfers/1"),
        "download-mono": bytes([model(4)]) + api_request(b"PUT", b"/api/v1/slots/1", b"image/bmp", b"@mono"),
        "refused": hd + api_request(b"PUT", b"/api/v1/slots/3", b"application/octet-stream", b"BM\x00\x01junk")
        + api_request(b"PUT", b"/api/v1/slots/99", b"image/png", b"x")
        + api_request(b"DELETE", b"/api/v1/transfers/-1") + api_request(b"GET", b"/api/v1/../v1/status%00"),
    }


def main():
    targets = {
        "bitmap": bitmap_seeds(), "settings": settings_seeds(), "reply": reply_seeds(),
        "upload": upload_seeds(), "emulator": emulator_seeds(), "cli": cli_seeds(), "network": network_seeds(),
        "api": api_seeds(),
    }
    for target, seeds in targets.items():
        folder = os.path.join(CORPUS, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
