// The session bus, connected ahead of its first use.
#pragma once

// Starts connecting to the session bus on a worker thread and returns at once. The window's
// first show connects to it (Qt's accessibility bridge does, and waits for it); a session
// without a bus has one started for it first (dbus-launch), which takes tens of milliseconds.
// Begun before the window is built, that wait overlaps the building.
void plazaConnectSessionBusAhead();
