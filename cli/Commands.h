#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct Context;
struct Profile;

// What the dispatcher hands a command: its options, already known to belong
// to it, each given once, the required ones present; and its own positional
// arguments (after the command's words).
struct Invocation
{
    std::function<bool(const QString &)> isSet;
    std::function<QString(const QString &)> value;
    QStringList arguments;
};

// One file per command; each returns its exit status (ExitCode).
namespace Commands {

int ports(Context &context, const Invocation &invocation);
int ctcss(Context &context, const Invocation &invocation);
int ctcssList(Context &context, const Invocation &invocation);
int idKeyer(Context &context, const Invocation &invocation);
int repeater(Context &context, const Invocation &invocation);
int sequencerIdentify(Context &context, const Invocation &invocation);
int sequencerRead(Context &context, const Invocation &invocation);
int sequencerWrite(Context &context, const Invocation &invocation);
int send(Context &context, const Invocation &invocation);
int wav(Context &context, const Invocation &invocation);
int listenCtcss(Context &context, const Invocation &invocation);
int listenMorse(Context &context, const Invocation &invocation);
// listen --list-inputs: the audio inputs, the system's default marked.
int listInputs(Context &context, const Invocation &invocation);

// How ctcss, idkeyer and repeater end once their profile is made: the port of
// --port, then with --dry-run the frames the upload would write, otherwise the
// upload itself (sendProfile).
int sendOrShowPlan(Context &context, const Invocation &invocation, const Profile &profile);

} // namespace Commands
