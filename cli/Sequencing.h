#pragma once

#include "SequencerProtocol.h"

struct Context;
struct PortTarget;

// One exchange with the KESTA15 sequencer through the window's own session
// (the same requests, the 800 ms pause after the write's announce, the same
// 3000 ms wait): the port opened with the control lines down, the request,
// the port closed.
//
// Prints the module's answer on `out`: its identification text converted to
// UTF-8 with control characters escaped (\xHH, and \\ for a backslash), or
// its settings as "channels=8 tempo=250,0,1,2,3,4,5", each value as the
// module sent it. A read, and a write the module echoed, go to the journal.
// Returns the exit status: 3 when no answer came within the 3000 ms, 4 when
// the link failed, the answer was cut short, or the only settings answer
// could not be settings (« réponse incohérente »: never printed nor kept).
namespace Sequencing {

enum class Action { Identify, Read, Write };

int run(Context &context, const PortTarget &port, Action action,
        const Sequencer::Settings &settings = {});

// The module's text as a terminal may show it.
QString escaped(const QString &text);

} // namespace Sequencing
