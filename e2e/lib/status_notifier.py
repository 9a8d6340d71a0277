#!/usr/bin/python3
"""A stand-in StatusNotifier watcher and host on the session bus, and a reader of what an item
exports, for tests of the tray icon.

  status_notifier.py watch              own org.kde.StatusNotifierWatcher; print one JSON line
                                        {"service", "path"} per registered item
  status_notifier.py item SERVICE PATH  print the item's properties and its menu layout as JSON
  status_notifier.py click SERVICE PATH ID   send the menu's Event(ID, "clicked")
"""
import json
import sys

import dbus
import dbus.service

WATCHER = "org.kde.StatusNotifierWatcher"


def plain(value):
    """dbus values as plain JSON values."""
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    return value


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            service, path = sender, service
        self.items.append(f"{service}{path}")
        print(json.dumps({"service": str(service), "path": str(path)}), flush=True)
        self.StatusNotifierItemRegistered(f"{service}{path}")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }


def watch():
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(WATCHER, bus)
    watcher = Watcher(bus)
    print(json.dumps({"ready": True}), flush=True)
    GLib.MainLoop().run()
    del name, watcher


def layout_json(node):
    ident, props, children = node
    out = {"id": int(ident)}
    out.update({str(k): plain(v) for k, v in props.items()})
    if children:
        out["children"] = [layout_json(child) for child in children]
    return out


def item(service, path):
    bus = dbus.SessionBus()
    obj = bus.get_object(service, path)
    props = plain(obj.GetAll("org.kde.StatusNotifierItem", dbus_interface=dbus.PROPERTIES_IFACE))
    menu = bus.get_object(service, props["Menu"])
    _, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface="com.canonical.dbusmenu")
    props.pop("IconPixmap", None)
    props.pop("AttentionIconPixmap", None)
    props.pop("OverlayIconPixmap", None)
    print(json.dumps({"properties": props, "layout": layout_json(root)}, ensure_ascii=False))


def click(service, path, ident):
    bus = dbus.SessionBus()
    props = bus.get_object(service, path).GetAll("org.kde.StatusNotifierItem", dbus_interface=dbus.PROPERTIES_IFACE)
    menu = bus.get_object(service, props["Menu"])
    menu.Event(dbus.Int32(int(ident)), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
               dbus_interface="com.canonical.dbusmenu")


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "watch":
        watch()
    elif command == "item" and len(sys.argv) == 4:
        item(sys.argv[2], sys.argv[3])
    elif command == "click" and len(sys.argv) == 5:
        click(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
