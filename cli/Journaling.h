#pragma once

#include "Journal.h"

struct Context;
struct PortTarget;

// Keeps one upload or read in the journal, as the window does. A journal that
// cannot be written never turns the upload into a failure: the user is told
// why on `err`, and the exit status stays what the transfer earned.
void keepInJournal(const Context &context, const PortTarget &port, const Profile &profile,
                   JournalRecord::Kind kind, const QByteArrayList &written,
                   const QByteArrayList &received = {});
