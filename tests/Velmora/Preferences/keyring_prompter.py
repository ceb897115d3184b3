#!/usr/bin/python3
# Stands in, on a test's own D-Bus session, for the dialog gnome-keyring-daemon
# shows when something asks it to unlock a collection: the daemon calls a
# prompter on the bus (gcr's system prompter interface) and waits for its
# answer. This one shows nothing: it answers every prompt at once, as a user
# who cancels the dialog ("dismiss") or as one who types the password
# ("answer PASSWORD", the password sent through gcr's own secret exchange, as
# the real dialog sends it).
#
# Prints "ready" once it owns its name, then one line per prompt it answered
# ("prompted password" / "prompted confirm"), so that a test can tell a prompt
# that was shown and dismissed from one that never came.
import sys

import gi

gi.require_version("Gcr", "3")
from gi.repository import Gcr, Gio, GLib  # noqa: E402

BUS_NAME = "org.gnome.keyring.SystemPrompter"
PATH = "/org/gnome/keyring/Prompter"
INTERFACE = "org.gnome.keyring.internal.Prompter"
CALLBACK_INTERFACE = "org.gnome.keyring.internal.Prompter.Callback"

XML = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="BeginPrompting"><arg name="callback" type="o" direction="in"/></method>
    <method name="PerformPrompt">
      <arg name="callback" type="o" direction="in"/>
      <arg name="type" type="s" direction="in"/>
      <arg name="properties" type="a{{sv}}" direction="in"/>
      <arg name="exchange" type="s" direction="in"/>
    </method>
    <method name="StopPrompting"><arg name="callback" type="o" direction="in"/></method>
  </interface>
</node>
"""

mode = sys.argv[1] if len(sys.argv) > 1 else "dismiss"
password = sys.argv[2] if mode == "answer" and len(sys.argv) > 2 else None
if mode not in ("dismiss", "answer") or (mode == "answer" and password is None):
    sys.exit("usage: keyring_prompter.py dismiss | answer PASSWORD")

loop = GLib.MainLoop()
exchanges = {}  # (caller, callback path) -> its secret exchange


def call_back(connection, caller, callback, method, parameters):
    connection.call(caller, callback, CALLBACK_INTERFACE, method, parameters, None,
                    Gio.DBusCallFlags.NONE, -1, None, None)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    callback = parameters.unpack()[0]
    key = (sender, callback)
    if method == "BeginPrompting":
        exchanges[key] = Gcr.SecretExchange.new(None)
        invocation.return_value(None)
        # Ready for the first prompt: no answer yet, and this side's public key.
        call_back(connection, sender, callback, "PromptReady",
                  GLib.Variant("(sa{sv}s)", ("", {}, exchanges[key].begin())))
    elif method == "PerformPrompt":
        _, kind, _, exchange = parameters.unpack()
        secret_exchange = exchanges.setdefault(key, Gcr.SecretExchange.new(None))
        invocation.return_value(None)
        print("prompted " + kind, flush=True)
        if mode == "dismiss":
            reply = ("no", {}, "")
        else:
            secret_exchange.receive(exchange)
            sent = secret_exchange.send(password, -1) if kind == "password" else ""
            reply = ("yes", {}, sent)
        call_back(connection, sender, callback, "PromptReady", GLib.Variant("(sa{sv}s)", reply))
    elif method == "StopPrompting":
        exchanges.pop(key, None)
        invocation.return_value(None)
        call_back(connection, sender, callback, "PromptDone", None)


def on_bus(connection, name):
    connection.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 lambda connection, name: loop.quit())
loop.run()
