'''A desktop shell's StatusNotifierWatcher for python-dbusmock, on the session bus.

It says a tray host is there, keeps the items that register, forgets an item whose bus name
goes away, and tells the tests who registered what through GetRegistrations.
'''

import dbus

from dbusmock import MOCK_IFACE

SYSTEM_BUS = False
BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'

# Where an item lives when it registers with a bus name only.
DEFAULT_ITEM_PATH = '/StatusNotifierItem'


def load(mock, _parameters):
    # (caller's unique name, argument, bus name, object path) in the order they came.
    mock.registrations = []
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    }, signature='sv'))
    mock.connection.add_signal_receiver(
        lambda name, old, new: forget_owner(mock, name, old, new),
        signal_name='NameOwnerChanged', dbus_interface='org.freedesktop.DBus',
        bus_name='org.freedesktop.DBus', path='/org/freedesktop/DBus')


def item_entry(service, path):
    return service + path


def set_items(mock, items):
    mock.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(items, signature='s'))


def forget_owner(mock, name, old, new):
    '''A shell drops the items of a program that left the bus.'''
    if new or not old:
        return
    items = [str(entry) for entry in mock.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems')]
    gone = [entry for entry in items if entry.startswith(name + '/')]
    if not gone:
        return
    set_items(mock, [entry for entry in items if entry not in gone])
    for entry in gone:
        mock.EmitSignal(MAIN_IFACE, 'StatusNotifierItemUnregistered', 's', [entry])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
def RegisterStatusNotifierItem(self, service_or_path, sender):
    # The argument is a bus name (the item at the usual path) or an object path on the caller.
    argument = str(service_or_path)
    if argument.startswith('/'):
        service, path = sender, argument
    else:
        service, path = argument, DEFAULT_ITEM_PATH
    self.registrations.append((sender, argument, service, path))
    items = [str(entry) for entry in self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems')]
    entry = item_entry(service, path)
    if entry not in items:
        set_items(self, items + [entry])
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [entry])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='')
def RegisterStatusNotifierHost(self, _service):
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierHostRegistered', '', [])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ssss)')
def GetRegistrations(self):
    return dbus.Array(self.registrations, signature='(ssss)')
