#include "Journaling.h"

#include "Context.h"
#include "PortTarget.h"
#include "SerialLink.h"

void keepInJournal(const Context &context, const PortTarget &port, const SerialLink &link,
                   const Profile &profile, JournalRecord::Kind kind, const QByteArrayList &written,
                   const QByteArrayList &received)
{
    JournalRecord record;
    record.kind = kind;
    record.time = QDateTime::currentDateTime();
    record.port = port.comNumber(context.catalog);
    record.device = link.devicePath();
    record.written = written;
    record.received = received;
    QString error;
    if (!Journal(context.journalFolder).add(profile, record, &error))
        context.error(error);
}

void keepHearing(const Context &context, const Profile &expected,
                 const JournalRecord::Hearing &hearing)
{
    JournalRecord record;
    record.kind = JournalRecord::Kind::Heard;
    record.time = QDateTime::currentDateTime();
    record.hearing = hearing;
    QString error;
    if (!Journal(context.journalFolder).add(expected, record, &error))
        context.error(error);
}
