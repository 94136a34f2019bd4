#pragma once

#include "PortAddress.h"

#include <QString>

#include <optional>

// The last port that worked for each module page, kept between runs in the
// user's settings file (on Linux ~/.config/kesta/kesta.conf):
//
//   [ports]
//   KESTA26=9
//   [addresses]
//   KESTA26=rfc2217://site.example:2217
//
// A port "worked" when an upload was confirmed on it or the module answered
// on it. Nothing is opened from here: the port chooser only preselects it.
// A settings file that is not a regular file is left alone: no port is
// remembered, and nothing else depends on it.
class PortMemory
{
public:
    // The settings file (an INI file), by default the user's kesta.conf.
    explicit PortMemory(const QString &settingsFile = standardFile());
    static QString standardFile();
    QString settingsFile() const { return m_file; }

    // The port remembered for a module ("KESTA26"), or 0.
    int port(const QString &module) const;
    // Remembers a port (1 to 50) for a module; other numbers are ignored.
    // Returns false when the settings file could not be written.
    bool remember(const QString &module, int port);

    // The address of a remote site remembered for a module, written back in
    // its own form (see PortAddress), or nothing; a stored text that is not
    // a valid address counts as none.
    std::optional<PortAddress> address(const QString &module) const;
    // Remembers the address of a remote site for a module. Returns false
    // when the settings file could not be written.
    bool rememberAddress(const QString &module, const PortAddress &address);

private:
    // Whether the settings file is a regular file, or none yet: anything else
    // (a named pipe, a device, a folder) is neither read nor written.
    bool usable() const;

    QString m_file;
};
