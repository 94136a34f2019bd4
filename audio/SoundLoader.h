#pragma once

#include "SoundInput.h"
#include "SoundOutput.h"

#include <QStringList>

// Finds and loads the sound plugin the first time an output or an input is
// asked for; the plugin stays loaded for the life of the process.
namespace SoundLoader {

// The folders searched for the plugin, in order: beside the installed program
// (<prefix>/lib/kesta/plugins for <prefix>/bin), then, for a program run from its
// build folder, the build's own plugin folder.
QStringList pluginFolders();

// A new output, or nothing with a French reason in `error` when the plugin
// cannot be found or loaded.
std::unique_ptr<SoundOutput> createOutput(QString *error);

// Makes the outputs with `factory` instead of the plugin (tests, tools); null
// goes back to the plugin. The caller keeps ownership.
void setFactory(SoundOutputFactory *factory);

// A new input, or nothing with a French reason in `error` when the plugin
// cannot be found or loaded.
std::unique_ptr<SoundInput> createInput(QString *error);

// Makes the inputs with `factory` instead of the plugin (tests, tools); null
// goes back to the plugin. The caller keeps ownership.
void setInputFactory(SoundInputFactory *factory);

// Ends the process with `status`, once main's own objects are gone (what they
// save is saved). When the plugin has been loaded, the libraries' exit-time
// destructors are skipped: Qt Multimedia 6.4 disconnects from the PulseAudio
// server there without holding the lock of the connection's thread, and the
// process aborts on its way out whenever the server's last message arrives in
// the same instant. Standard output and error are flushed first; under the
// leak checker, the leak check still runs.
[[noreturn]] void exitProcess(int status);

} // namespace SoundLoader
