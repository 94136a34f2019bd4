#pragma once

#include <QObject>
#include <QString>

// Finding the window's controls by their object names.

// The entries of the window's module list, top to bottom.
inline constexpr int WelcomeEntry = 0;
inline constexpr int Kesta15Entry = 1;
inline constexpr int Kesta23Entry = 2;
inline constexpr int Kesta26Entry = 3;
inline constexpr int Kesta37Entry = 4;

// The child of `parent` named `name`; a warning names it when there is none.
template <typename T> T *child(const QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qWarning("no control named %s", qPrintable(name));
    return found;
}
