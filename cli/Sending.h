#pragma once

#include <QString>

struct Context;
struct PortTarget;
struct Profile;

// The upload of a KESTA23, KESTA26 or KESTA37 profile, as its page makes it:
// the port opened with the module's control lines, the frames of the page's
// plan with their pauses, the line drained before the port is released; then
// the upload kept in the journal.
//
// Returns the exit status and says how it went: on success the one result line
// on `out` ("envoyé : 4 trames, 204 octets vers COM9 (/dev/ttyUSB0) en 3,04 s");
// otherwise why on `err`, and nothing on `out`. A transfer stopped by the user
// is never reported as sent nor journaled, even when its last frame had gone.
int sendProfile(Context &context, const PortTarget &port, const Profile &profile);
