#!/usr/bin/python3
"""A stand-in for the desktop portal's global shortcuts on a private bus.

Owns org.freedesktop.portal.Desktop on the bus given by --address and offers
org.freedesktop.portal.GlobalShortcuts (CreateSession, BindShortcuts with the
Request/Response pattern, the Activated and ShortcutsChanged signals, the
version property) and org.freedesktop.host.portal.Registry. A test steers it
through io.korvane.test.FakePortal (object /io/korvane/test/FakePortal):

  Calls() -> s              every call received so far, as JSON
  Activate(s id)            emits Activated for the bound session
  ChangeTrigger(s id, s d)  emits ShortcutsChanged: `id` now triggered by `d`
  Vanish()                  gives up org.freedesktop.portal.Desktop, forgets its session
  Return()                  owns org.freedesktop.portal.Desktop again, as a portal that
                            restarted: no session until one is made

--bind chooses the answer to BindShortcuts: "accept", "cancel" (response 1),
"other" (response 2) or "error" (a D-Bus error). --no-shortcuts leaves the
GlobalShortcuts interface out. Prints "ready" once both names are owned.
Runs with Debian's python3-dbus and python3-gi.
"""

import argparse
import json

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REGISTRY = "org.freedesktop.host.portal.Registry"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"
CONTROL_NAME = "io.korvane.test.FakePortal"
CONTROL_PATH = "/io/korvane/test/FakePortal"


def plain(value):
    """A dbus value as plain JSON-able Python."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, dbus.UInt32, dbus.Int32, dbus.UInt64, dbus.Int64)):
        return int(value)
    return repr(value)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.remove_from_connection()


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.portal = portal

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.record("Session.Close", [])
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, options):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.options = options
        self.calls = []
        self.session = None
        self.shortcuts = {}

    def record(self, name, args):
        self.calls.append({"call": name, "args": plain(args)})

    def request_path(self, sender, token):
        return "%s/request/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"), token)

    def answer(self, sender, token, code, results):
        request = Request(self.bus, self.request_path(sender, token))

        def respond():
            request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            return False

        # After the method's own reply, as the real portal answers.
        GLib.idle_add(respond)
        return dbus.ObjectPath(self.request_path(sender, token))

    @dbus.service.method(REGISTRY, in_signature="sa{sv}", out_signature="")
    def Register(self, app_id, options):
        self.record("Register", [app_id, options])

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.record("Get", [interface, name])
        if interface == SHORTCUTS and name == "version" and not self.options.no_shortcuts:
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException(
            "No such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.record("CreateSession", [options])
        if self.options.no_shortcuts:
            raise dbus.exceptions.DBusException(
                "No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")
        path = "%s/session/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"),
                                     options["session_handle_token"])
        self.session = Session(self.bus, path, self)
        return self.answer(sender, options["handle_token"], 0,
                           {"session_handle": dbus.String(path)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self.record("BindShortcuts", [session, shortcuts, parent_window, options])
        mode = self.options.bind
        if mode == "error":
            raise dbus.exceptions.DBusException(
                "Binding not allowed", name="org.freedesktop.portal.Error.NotAllowed")
        if mode != "accept":
            return self.answer(sender, options["handle_token"], 1 if mode == "cancel" else 2, {})
        bound = []
        for shortcut_id, properties in shortcuts:
            trigger = str(properties.get("preferred_trigger", ""))
            self.shortcuts[str(shortcut_id)] = trigger
            bound.append(dbus.Struct((shortcut_id, dbus.Dictionary(
                {"description": properties["description"],
                 "trigger_description": dbus.String(trigger)}, signature="sv"))))
        return self.answer(sender, options["handle_token"], 0,
                           {"shortcuts": dbus.Array(bound, signature="(sa{sv})")})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session, shortcuts):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, portal, portal_name):
        super().__init__(bus, CONTROL_PATH)
        self.portal = portal
        self.portal_name = portal_name

    @dbus.service.method(CONTROL_NAME, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(self.portal.calls, sort_keys=True)

    @dbus.service.method(CONTROL_NAME, in_signature="s", out_signature="")
    def Activate(self, shortcut_id):
        self.portal.Activated(dbus.ObjectPath(self.portal.session.__dbus_object_path__),
                              shortcut_id, dbus.UInt64(1000), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(CONTROL_NAME, in_signature="ss", out_signature="")
    def ChangeTrigger(self, shortcut_id, description):
        self.portal.shortcuts[shortcut_id] = description
        changed = [dbus.Struct((dbus.String(shortcut_id), dbus.Dictionary(
            {"description": dbus.String("changed"),
             "trigger_description": dbus.String(description)}, signature="sv")))]
        self.portal.ShortcutsChanged(
            dbus.ObjectPath(self.portal.session.__dbus_object_path__),
            dbus.Array(changed, signature="(sa{sv})"))

    @dbus.service.method(CONTROL_NAME, in_signature="", out_signature="")
    def Vanish(self):
        self.portal_name.get_bus().release_name(PORTAL_NAME)
        session, self.portal.session = self.portal.session, None
        try:
            session.remove_from_connection()
        except (AttributeError, LookupError):
            pass  # none made, or closed by the client already

    @dbus.service.method(CONTROL_NAME, in_signature="", out_signature="")
    def Return(self):
        # dbus.service.BusName would give back the released object unchanged.
        reply = self.portal_name.get_bus().request_name(PORTAL_NAME,
                                                         dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
            raise dbus.exceptions.DBusException("%s not owned (%d)" % (PORTAL_NAME, reply))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--bind", default="accept", choices=["accept", "cancel", "other", "error"])
    parser.add_argument("--no-shortcuts", action="store_true")
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(options.address)
    portal = Portal(bus, options)
    portal_name = dbus.service.BusName(PORTAL_NAME, bus, do_not_queue=True)
    control = Control(bus, portal, portal_name)
    control_name = dbus.service.BusName(CONTROL_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    # Ends with the bus (the test stops its daemon) or when the test ends it.
    bus.call_on_disconnection(lambda _bus: loop.quit())
    loop.run()
    del control_name, control


if __name__ == "__main__":
    main()
