/*
 * Stores and looks up, by module name, the port or remote address that last answered, and adds
 * finished exchanges to the journal. keep() ties the two stores together: it updates the port
 * memory first and the journal second, so a journal that cannot be written leaves the remembered
 * port in place.
 */
#include "ModuleMemory.h"

#include "Messages.h"

ModuleMemory::ModuleMemory() : m_journalFolder(Journal::standardFolder()) {}

int ModuleMemory::rememberedPort(Module module) const
{
    return m_ports.port(moduleName(module));
}

std::optional<PortAddress> ModuleMemory::rememberedAddress(Module module) const
{
    return m_ports.address(moduleName(module));
}

void ModuleMemory::addressWorked(Module module, const PortAddress &address)
{
    m_ports.rememberAddress(moduleName(module), address);
}

void ModuleMemory::portWorked(Module module, int port)
{
    // A settings file that cannot be written only costs the preselection.
    m_ports.remember(moduleName(module), port);
}

void ModuleMemory::keep(QWidget *parent, const Profile &profile, JournalRecord record)
{
    const bool hearing = record.kind == JournalRecord::Kind::Heard;
    if (!hearing) {
        // A remote site's port has no number: its address is the record's
        // device.
        if (const std::optional<PortAddress> address = PortAddress::parse(record.device).address;
            record.port == 0 && address)
            addressWorked(profile.module, *address);
        else
            portWorked(profile.module, record.port);
    }
    // A version already set by the caller wins.
    if (record.version.isEmpty())
        record.version = m_version;
    QString error;
    // The entry is attempted on each call, even after a failure has been told: the flag silences
    // only the message.
    if (journal().add(profile, record, &error) || m_toldJournalFailure)
        return;
    m_toldJournalFailure = true;
    Messages::warning(
        parent,
        hearing ? tr("Le journal n'a pas pu garder cette vérification à l'écoute ; "
                     "son verdict reste affiché. Ce message ne s'affiche qu'une fois "
                     "jusqu'à la fermeture de kesta.")
                : tr("Le journal des envois n'a pas pu être tenu ; l'échange avec le module, "
                     "lui, a bien eu lieu. Ce message ne s'affiche qu'une fois jusqu'à la "
                     "fermeture de kesta."),
        error);
}
