#!/usr/bin/python3
# Stands in, on a test's own D-Bus session, for the KWallet daemon of a Plasma 5
# session as far as QtKeychain looks for one: it names its network wallet, and
# every other call fails (unknown method), so that a key asked of it is not
# found and nothing is stored. Prints "ready" once it owns its name, then the
# name of each call it answered.
import gi  # noqa: F401
from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.KWallet">
    <method name="networkWallet"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""

loop = GLib.MainLoop()


def on_call(connection, sender, path, interface, method, parameters, invocation):
    print(method, flush=True)
    invocation.return_value(GLib.Variant("(s)", ("kdewallet",)))


def on_bus(connection, name):
    connection.register_object("/modules/kwalletd5", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.kwalletd5", Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: print("ready", flush=True), lambda connection, name: loop.quit())
loop.run()
