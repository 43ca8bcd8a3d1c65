#pragma once
// Web and mail addresses handed to the desktop, which opens them in the user's browser or mail
// program: the logos, the about window's links, links out of the help.

#include <QString>

namespace zorvat {

// A host name without a scheme ("zorvat.example.org") opens as a web address; a full address
// ("https://...", "mailto:...") as written. True when the desktop's opener started.
bool OpenWithDesktop(const QString& address);

// The address as OpenWithDesktop hands it on: a host name gains its web scheme.
QString FullAddress(const QString& address);

}  // namespace zorvat
