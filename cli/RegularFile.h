#pragma once

#include <QString>

class QFile;

// Opens the file at `path` for reading without blocking, and keeps it only
// when the opened descriptor is a regular file: a FIFO or a device named by
// mistake is refused, never waited on. Returns an empty string when `file` is
// open, otherwise the reason in French (the system's own for a missing or
// unreadable file).
QString openRegularFile(const QString &path, QFile &file);
