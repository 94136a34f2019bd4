#pragma once

#include "UploadPlan.h"

#include <QString>

struct Context;
struct PortTarget;

// An upload to a write-only module, as the page makes it: the port opened
// with the module's control lines, the plan's frames with their pauses, the
// line drained before the port is released.
//
// Returns the exit status and says how it went: on success the one result line
// on `out` ("envoyé : 4 trames, 204 octets vers COM9 (/dev/ttyUSB0) en 3,04 s");
// otherwise why on `err`, and nothing on `out`. A transfer stopped by the user
// is never reported as sent, even when its last frame had already gone.
int sendPlan(Context &context, const PortTarget &port, const QString &linkName,
             const Upload::Plan &plan);
