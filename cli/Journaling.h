#pragma once

#include "Journal.h"

struct Context;
struct PortTarget;
class SerialLink;

// Keeps one confirmed upload or KESTA15 exchange in the journal, with the
// record the window writes: the link's port and device, the frames exactly as
// written and (KESTA15) the reply from its start byte. A device named by its
// path is recorded with its COM number when the table has one. A journal that
// cannot be written never turns the exchange into a failure: the user is told
// why on `err`, and the exit status stays what the transfer earned.
void keepInJournal(const Context &context, const PortTarget &port, const SerialLink &link,
                   const Profile &profile, JournalRecord::Kind kind, const QByteArrayList &written,
                   const QByteArrayList &received = {});

// Keeps one verification by ear (kesta-cli listen) in the journal, as the
// window keeps its own: `expected` is the profile checked (what was expected),
// `hearing` what was heard and the verdict. Like an upload's entry, a journal
// that cannot be written costs a warning on `err`, never the exit status.
void keepHearing(const Context &context, const Profile &expected,
                 const JournalRecord::Hearing &hearing);
