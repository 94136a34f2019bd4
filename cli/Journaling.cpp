/*
 * Turns a finished exchange or listening into a journal record and adds it to the journal in the
 * context's folder. Neither function returns a status, so callers keep their own exit code.
 */
#include "Journaling.h"

#include "Context.h"
#include "PortTarget.h"
#include "SerialLink.h"

void keepInJournal(const Context &context, const PortTarget &port, const SerialLink &link,
                   const Profile &profile, JournalRecord::Kind kind, const QByteArrayList &written,
                   const QByteArrayList &received)
{
    JournalRecord record = JournalRecord::exchange(kind, port.comNumber(context.catalog),
                                                   link.devicePath(), written, received);
    // The notices are read from the link itself, so it must still exist at this point.
    record.notes = link.notices();
    QString error;
    if (!Journal(context.journalFolder).add(profile, record, &error))
        context.error(error);
}

void keepHearing(const Context &context, const Profile &expected,
                 const JournalRecord::Hearing &hearing)
{
    QString error;
    if (!Journal(context.journalFolder).add(expected, JournalRecord::heard(hearing), &error))
        context.error(error);
}
