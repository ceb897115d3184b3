#!/usr/bin/python3
"""A GTK 3 window the desktop tests type into: a one-line entry, a multi-line
text view and a password entry. Every change of a field is printed as one JSON
line ({"event": "text", "field": ..., "text": ..., "caret": ...}); commands come
as JSON lines on standard input:
  {"cmd": "focus", "field": "multi"}
  {"cmd": "set", "field": "line", "text": "..."}
  {"cmd": "caret", "field": "multi", "pos": 3}
  {"cmd": "select", "field": "line", "start": 0, "end": 4}
  {"cmd": "quit"}
Positions are in characters (code points), as GTK counts them."""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(**fields):
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


class Target:
    def __init__(self):
        self.window = Gtk.Window(title=os.environ.get("TARGET_TITLE", "velmora-gtk-target"))
        self.window.set_default_size(500, 300)
        self.window.move(40, 40)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
        self.line = Gtk.Entry()
        self.password = Gtk.Entry()
        self.password.set_visibility(False)
        self.view = Gtk.TextView()
        self.view.set_size_request(480, 200)
        box.pack_start(self.line, False, False, 0)
        box.pack_start(self.password, False, False, 0)
        box.pack_start(self.view, True, True, 0)
        self.window.add(box)
        self.fields = {"line": self.line, "password": self.password, "multi": self.view}
        self.line.connect("changed", lambda *_: self.report("line"))
        self.password.connect("changed", lambda *_: self.report("password"))
        self.view.get_buffer().connect("changed", lambda *_: self.report("multi"))
        self.window.connect("destroy", Gtk.main_quit)
        self.window.show_all()
        self.pending = b""
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, self.readable)
        say(event="ready", pid=os.getpid())

    def text_and_caret(self, name):
        widget = self.fields[name]
        if name == "multi":
            buffer = widget.get_buffer()
            start, end = buffer.get_bounds()
            text = buffer.get_text(start, end, True)
            caret = buffer.get_iter_at_mark(buffer.get_insert()).get_offset()
            return text, caret
        return widget.get_text(), widget.get_position()

    def report(self, name):
        text, caret = self.text_and_caret(name)
        say(event="text", field=name, text=text, caret=caret)

    def readable(self, fd, condition):
        chunk = os.read(fd, 4096)
        if not chunk:
            Gtk.main_quit()
            return False
        self.pending += chunk
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            if not self.command(json.loads(line)):
                return False
        return True

    def command(self, request):
        cmd = request["cmd"]
        widget = self.fields.get(request.get("field", "line"))
        if cmd == "quit":
            Gtk.main_quit()
            return False
        if cmd == "focus":
            self.window.present()
            widget.grab_focus()
        elif cmd == "set":
            if widget is self.view:
                widget.get_buffer().set_text(request["text"])
            else:
                widget.set_text(request["text"])
        elif cmd == "caret" or cmd == "select":
            start = request.get("pos", request.get("start", 0))
            end = request.get("end", start)
            if widget is self.view:
                buffer = widget.get_buffer()
                buffer.select_range(buffer.get_iter_at_offset(end), buffer.get_iter_at_offset(start))
            else:
                widget.select_region(start, end)
        say(event="done", cmd=cmd)
        return True


Target()
Gtk.main()
