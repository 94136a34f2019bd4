#pragma once

// What kesta-cli's exit status tells a script. Documented in --help and in
// the manual page; keep the three in step.
namespace ExitCode {

inline constexpr int Done = 0;
// A usage error or a value the module cannot take: nothing was opened or sent.
inline constexpr int Usage = 1;
// The port could not be opened: nothing was sent. For listen: the sound
// input could not be opened.
inline constexpr int PortUnavailable = 2;
// The sequencer did not answer within its 3000 ms.
inline constexpr int NoAnswer = 3;
// listen: nothing usable was heard in the time given (the module said
// nothing, as a sequencer that does not answer).
inline constexpr int NothingHeard = 3;
// The transfer failed (I/O error, device gone): the module may hold only part
// of what was meant for it; or the sequencer's answer could not be what was
// asked (« réponse incohérente »). For listen: the sound input failed while
// listening, or gave no sound at all (a dead input, a silent pipe).
inline constexpr int TransferFailed = 4;
// listen: what the module sends differs from what was expected.
inline constexpr int Differs = 5;
// Stopped by Ctrl+C (SIGINT) or SIGTERM: the port was closed cleanly, and
// nothing counts as sent. 128 + SIGINT, as shells report an interrupted program.
inline constexpr int Interrupted = 130;

} // namespace ExitCode
