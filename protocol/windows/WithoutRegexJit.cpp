// Built into every Windows program and library that uses the protocol layer.
//
// Qt Core keeps the stack of PCRE2's just-in-time compiled matching in a
// thread_local object. With the mingw-w64 runtime, a thread_local object's
// storage may be freed before its destructor runs when its thread ends, and the
// destructor then frees whatever the freed memory holds: a thread that matched
// a regular expression (the listening thread reading a tone's name) crashed the
// program on its way out, now and then. Qt's matcher without the compiler
// never creates that object; the expressions here are short, and matching them
// stays fast.
#include <QByteArray>
#include <QtGlobal>

namespace {

struct WithoutRegexJit
{
    // Before main: before any expression is matched, on any thread.
    WithoutRegexJit() { qputenv("QT_ENABLE_REGEXP_JIT", QByteArray("0")); }
};

const WithoutRegexJit withoutRegexJit;

} // namespace
