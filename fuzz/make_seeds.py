#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ from the layouts each harness reads.

Run it again after a harness changes how it reads its input; the files it writes are kept
in the repository. Encrypted seeds are made with the openssl command line.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FILES_KEY = "3A91C45E07B268DF147CA0E9523B860D"
FILES_IV = "C7256E98F10A4DB339E6128F5CA4701B"
FIRMWARE_KEY = "5A" * 16
BODY_IV = b"SERVOPROG-SFW-IV".hex()


def openssl(mode, key, data, iv=None):
    args = ["openssl", "enc", "-" + mode, "-K", key, "-nopad"]
    if iv:
        args += ["-iv", iv]
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


def config_text(name, data, count=None):
    lines = ["SRVCFG", "1", name, str(len(data) if count is None else count)]
    lines += ["%02X" % b for b in data]
    return "".join(l + "\r\n" for l in lines).encode()


def svc_file(text):
    return openssl("aes-128-cbc", FILES_KEY, text.ljust(512, b"\0")[:512], FILES_IV)


def sfw_file(plain):
    header = len(plain).to_bytes(4, "little") + b"S" * 12
    out = openssl("aes-128-ecb", FIRMWARE_KEY, header)
    if plain:
        padded = plain + b"\0" * (-len(plain) % 16)
        out += openssl("aes-128-cbc", FIRMWARE_KEY, padded, BODY_IV)
    return out


def record(count_address_type, data):
    count, address, rtype = count_address_type
    b = [count, address >> 8, address & 0xFF, rtype] + list(data)
    return ":" + "".join("%02X" % x for x in b + [(-sum(b)) & 0xFF])


def image95(name):
    b = [0] * 95
    def put(at, xs):
        b[at:at + len(xs)] = xs
    put(0, [0x3B, 0xD0, 0x0B, 0xF6, 200, 200, 128])
    put(8, [0, 120, 0, 200, 0x20])
    put(15, [180, 0, 200, 200, 200, 28, 20, 16, 12])
    put(25, [0, 120, 0, 120, 0, 120])
    put(37, [0xD0, 0x00, 0, 200, 0, 200, 0, 200])
    put(48, [15, 3, 24])
    put(53, [153, 15, 102, 60, 77, 120])
    put(64, list(name.encode().ljust(8, b"*")[:8]))
    return bytes(b)


IMAGE438 = bytes([60, 40, 28, 0, 240, 47, 200, 20, 200, 200, 10, 0,
                  153, 20, 102, 80, 77, 160, 0, 0, 0x20, 0x5A])
FIRMWARE = "\r\n".join([":1234SRV850  @", "$0102", "$0304",
                        record((4, 0x10, 0), [1, 2, 3, 4]),
                        record((17, 0x20, 0), range(17)), ":00000001FF"]) + "\r\n"


class Fdp:
    """Builds input for FuzzedDataProvider: integers are taken from the end, bytes from the
    front, in the order the harness asks for them."""

    def __init__(self):
        self.front, self.back = bytearray(), bytearray()

    def int8(self, v):
        self.back.insert(0, v & 0xFF)

    def raw(self, data):
        self.front += bytes(data)

    def write(self, ok=True):
        self.int8(0 if ok else 0xFF)

    def reply(self, data):
        data = bytes(data)
        assert len(data) <= 64
        self.int8(len(data))
        self.raw(data)

    def ok(self, payload=b"", status=1, error=0):
        return bytes([4, status, error, 0, 0]) + bytes(payload)

    def exchange(self, payload=b"", status=1):
        self.write()
        self.reply(self.ok(payload, status))

    def read_block(self, data):
        for at in range(0, max(len(data), 1), 59):
            self.exchange(data[at:at + 59])

    def write_block(self, n):
        for _ in range(0, n, 59):
            self.exchange()

    def dialog(self, answer):
        self.int8(0)  # nothing happens while the dialog is open
        self.int8(answer)

    def bytes(self):
        return bytes(self.front + self.back)


# Adapter actions, as numbered in adapter.cpp.
PLUG, OTHER, UNPLUG, READ, READ_SHIFT, WRITE, WRITE_SHIFT, DEFAULT, UPF, TICK = \
    0, 2, 3, 4, 5, 6, 7, 8, 9, 11


def attach(f, product=0):
    f.int8(PLUG)
    f.int8(product)
    f.read_block(bytes([1]) + bytes(31))


def adapter_850():
    f = Fdp()
    attach(f)
    f.int8(TICK)
    f.exchange([3, 1, 1, 0])
    f.read_block(image95("SRV850"))
    f.int8(READ)
    f.read_block(bytes([3, 1, 1, 0]))
    f.read_block(image95("SRV850"))
    f.int8(WRITE)
    f.read_block(image95("SRV850"))
    f.write_block(95)
    f.int8(DEFAULT)
    f.read_block(bytes([0xAA]))
    f.int8(READ_SHIFT)
    f.read_block(bytes([3, 1, 1, 0]))
    f.read_block(image95("SRV850"))
    f.dialog(0)  # save dialog: a file
    f.int8(WRITE_SHIFT)
    f.dialog(1)  # open dialog: the family-850 file
    f.write_block(95)
    f.int8(TICK)
    f.exchange([3, 1, 1, 0])
    f.int8(UNPLUG)
    return f.bytes()


def adapter_update(name):
    f = Fdp()
    attach(f)
    f.int8(TICK)
    f.exchange([3, 1, 1, 0])
    f.read_block(image95(name))
    f.int8(UPF)
    f.int8(0)  # no Shift
    f.write()
    f.reply(f.ok(b"V1.3\x12\x34"))
    f.dialog(1)  # open dialog: the sound firmware file
    f.write()
    f.reply(f.ok(bytes(22)))
    for ack in (0x55, 0xE2, 0xDF):  # erase line, two data records
        f.write()
        f.reply(f.ok(bytes([ack])))
    f.write()
    f.reply(f.ok())
    f.int8(TICK)
    f.exchange([3, 1, 1, 0])
    return f.bytes()


def adapter_438():
    f = Fdp()
    attach(f)
    f.int8(TICK)
    f.exchange(status=0)
    f.int8(TICK)
    f.exchange([0xA5, 1, 0, 0])
    ident = b"SRV438**" + bytes([(24 << 1) | 0, (3 << 5) | 15, 1, 5, 0])
    f.read_block(ident)
    f.read_block(IMAGE438)
    f.int8(READ)
    f.read_block(IMAGE438)
    f.int8(WRITE)
    f.read_block(IMAGE438)
    f.write_block(23)
    f.int8(WRITE_SHIFT)
    f.dialog(2)  # open dialog: the family-438 file
    f.write_block(23)
    return f.bytes()


def adapter_switch():
    f = Fdp()
    attach(f, product=1)  # "Servo Adapter V1.2"
    f.int8(UPF)
    f.int8(0)
    f.exchange()  # the adapter switch
    f.read_block(bytes([3, 1, 1, 0]))  # the Read it runs
    f.read_block(image95("SRV850"))
    f.write()
    f.reply(f.ok(b"V1.3\x12\x34"))
    f.dialog(0)  # the dialog is cancelled
    f.write()
    f.reply(f.ok())
    return f.bytes()


def seeds():
    name = b"SRV850\n"
    text = config_text("SRV850", image95("SRV850"))
    yield "config_text", "read850", name + text
    yield "config_text", "read438", b"srv438\n" + config_text("SRV438", IMAGE438[:21])
    yield "config_text", "empty_count", name + config_text("srv850", b"")
    yield "config_text", "bad_marker", name + text.replace(b"SRVCFG", b"SRVCFX")
    yield "config_text", "bad_count", name + config_text("SRV850", b"\x01", count=96)
    yield "config_text", "bad_hex", name + text.replace(b"\r\n3B\r\n", b"\r\n3G\r\n")
    yield "config_file", "plain850", b"\x00" + name + text
    yield "config_file", "file850", b"\x01" + name + svc_file(text)
    yield "config_file", "short_file", b"\x01" + name + svc_file(text)[:100]
    yield "config_file", "plain_lf", b"\x00" + name + text.replace(b"\r\n", b"\n")
    yield "plain_file", "f850", b"\x81" + image95("SRV850")
    yield "plain_file", "f855", b"\x02" + image95("SRV855")
    yield "plain_file", "f438", b"\x03" + IMAGE438
    yield "plain_file", "f760", b"\x04" + image95("SRV760")
    yield "plain_file", "none", b"\x00" + image95("SRV850")
    yield "plain_file", "wrong_size", b"\x01" + IMAGE438
    yield "firmware_text", "sound", b"\x12\x34\x01\x00SRV850\n" + FIRMWARE.encode()
    yield "firmware_text", "packed", b"\x12\x34\x00\x03\n" + FIRMWARE.replace("\r\n", "\n").encode()
    yield "firmware_text", "bad_checksum", b"\x12\x34\x01\x00SRV850\n" + \
        FIRMWARE.replace(record((4, 0x10, 0), [1, 2, 3, 4]), ":0400100001020304E3").encode()
    yield "firmware_text", "bad_erase", b"\x12\x34\x02\x00SRV855\n" + \
        FIRMWARE.replace("$0304", "$03G4").encode()
    yield "aes_file", "sfw", b"\x00" + sfw_file(FIRMWARE.encode())
    yield "aes_file", "sfw_key32", b"\x06" + (40).to_bytes(4, "little") + b"S" * 12 + bytes(48)
    yield "aes_file", "empty_body", b"\x00" + sfw_file(b"")
    yield "aes_file", "short_body", b"\x00" + sfw_file(FIRMWARE.encode())[:48]
    yield "aes_file", "header", b"\x04" + (40).to_bytes(4, "little") + b"S" * 12 + bytes(48)
    with open(os.path.join(HERE, "..", "servoprog.ini"), "rb") as ini:
        yield "settings", "shipped", ini.read()
    yield "settings", "malformed", b"[firmware\nkey_fill = 0x1FF\n[files]\nkey = 3A 9\n" \
        b"iv=\t00112233445566778899AABBCCDDEEFF \r\n[words]\naccess\n= x\n"
    yield "adapter", "family850", adapter_850()
    yield "adapter", "update", adapter_update("SRV850")
    yield "adapter", "family438", adapter_438()
    yield "adapter", "switch", adapter_switch()


def main():
    for target, name, data in seeds():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
