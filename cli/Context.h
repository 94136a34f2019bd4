#pragma once

#include "Output.h"
#include "PortCatalog.h"
#include "Values.h"

#include <QTextStream>

#include <functional>

// What a command works with besides its arguments: where COM numbers lead,
// where it writes, and whether the user has asked it to stop. main() gives
// the system's own; tests give their own streams and a catalog over
// pseudo-terminals.
struct Context
{
    PortCatalog catalog = PortCatalog::system();
    QTextStream &out; // the one result line
    QTextStream &err; // errors, and progress when `progress` is set
    // Progress goes to `err` only when it is a terminal someone watches.
    bool progress = false;
    // Whether Ctrl+C or SIGTERM came. Every wait also ends at once then.
    std::function<bool()> interrupted = [] { return false; };
    // Where every upload and read is kept, as the window keeps them.
    QString journalFolder;
    // --json, -q, -v, set by the dispatcher; commands write through Output.
    OutputMode mode = {};

    // "kesta-cli : <text>" on `err`.
    void error(const QString &text) const;

    // The checked value, or nothing once the refusal is on `err`.
    template <typename T> std::optional<T> take(const CliValues::Checked<T> &checked) const
    {
        if (!checked.value)
            error(checked.error);
        return checked.value;
    }
};
