#!/usr/bin/python3
# Writes the seed calls of the D-Bus targets (fuzz/corpus/tray_dbus, fuzz/corpus/screensaver) in
# the targets' input format: per call a method byte, a 2-byte little-endian length and the
# arguments serialized as GVariant (then, for the screensaver, a caller byte and, for a held
# cookie, its index byte). Run again after changing the targets' method tables.
import os
import struct
from gi.repository import GLib

here = os.path.dirname(os.path.abspath(__file__))


def call(method, signature, value, tail=b""):
    data = GLib.Variant(signature, value).get_data_as_bytes().get_data()
    return bytes([method]) + struct.pack("<H", len(data)) + data + tail


def write(target, name, calls):
    with open(os.path.join(here, "corpus", target, name), "wb") as out:
        out.write(b"".join(calls))


i = GLib.Variant("i", 0)
write("tray_dbus", "host-opens-menu", [
    call(0, "(iias)", (0, -1, [])), call(5, "(i)", (0,)), call(6, "(ai)", ([0, 1000001],)),
    call(0, "(iias)", (0, -1, ["label", "enabled", "toggle-state"]))])
write("tray_dbus", "host-reads-rows", [
    call(1, "(aias)", ([], [])), call(1, "(aias)", ([6149, 6300, 4242, 6149], ["label", "type"])),
    call(2, "(is)", (6300, "toggle-state")), call(2, "(is)", (0, "children-display"))])
write("tray_dbus", "host-clicks", [
    call(3, "(isvu)", (6149, "clicked", i, 0)), call(3, "(isvu)", (1000000, "clicked", i, 5)),
    call(4, "(a(isvu))", ([(6225, "clicked", i, 1), (6402, "clicked", i, 1), (6225, "hovered", i, 2),
                           (99, "clicked", i, 2)],))])
write("tray_dbus", "item-activated", [
    call(7, "(ii)", (10, 20)), call(8, "(ii)", (0, 0)), call(9, "(ii)", (-1, 5)),
    call(10, "(is)", (120, "vertical"))])
write("tray_dbus", "submenu-depth", [
    call(0, "(iias)", (1000001, 1, ["label"])), call(0, "(iias)", (0, 0, [])),
    call(0, "(iias)", (4242, -1, []))])

write("screensaver", "browser-plays", [
    call(0, "(ss)", ("firefox", "audio-playing"), b"\1"), call(2, "(u)", (0,), b"\1\0"),
    call(1, "(u)", (0xfffffff0,), b"\2")])
write("screensaver", "two-players", [
    call(0, "(ss)", ("mpv", "video"), b"\1"), call(3, "(ss)", ("vlc", "video"), b"\2"),
    call(2, "(u)", (0,), b"\2\0"), call(5, "()", (), b"\1"), call(1, "(u)", (7,), b"\1")])
write("screensaver", "caller-past-cap",
      [call(0, "(ss)", ("a", "b"), b"\0")] * 70 + [call(2, "(u)", (0,), b"\0\5")])
