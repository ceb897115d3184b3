#!/usr/bin/python3
# Stands in, on a test's own D-Bus session, for the KWallet daemon of a Plasma 5
# session as far as QtKeychain uses one: it names its network wallet, opens it,
# and reads the passwords given as arguments (KEY=VALUE, in every folder);
# every other call fails (unknown method), so that nothing is stored. Prints
# "ready" once it owns its name, then the name of each call it answered.
import sys

import gi  # noqa: F401
from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.KWallet">
    <method name="networkWallet"><arg type="s" direction="out"/></method>
    <method name="open">
      <arg type="s" direction="in"/><arg type="x" direction="in"/><arg type="s" direction="in"/>
      <arg type="i" direction="out"/>
    </method>
    <method name="hasEntry">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="b" direction="out"/>
    </method>
    <method name="entryType">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="i" direction="out"/>
    </method>
    <method name="readPassword">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

PASSWORD = 1  # KWallet's entry type of a password
passwords = dict(argument.split("=", 1) for argument in sys.argv[1:])
loop = GLib.MainLoop()


def on_call(connection, sender, path, interface, method, parameters, invocation):
    print(method, flush=True)
    if method == "networkWallet":
        invocation.return_value(GLib.Variant("(s)", ("kdewallet",)))
    elif method == "open":
        invocation.return_value(GLib.Variant("(i)", (1,)))
    else:
        key = parameters.unpack()[2]
        if method == "hasEntry":
            invocation.return_value(GLib.Variant("(b)", (key in passwords,)))
        elif method == "entryType":
            invocation.return_value(GLib.Variant("(i)", (PASSWORD if key in passwords else 0,)))
        else:
            invocation.return_value(GLib.Variant("(s)", (passwords.get(key, ""),)))


def on_bus(connection, name):
    connection.register_object("/modules/kwalletd5", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.kwalletd5", Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: print("ready", flush=True), lambda connection, name: loop.quit())
loop.run()
