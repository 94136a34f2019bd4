<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>Accessibility</name>
    <message>
        <source>de %1 à %2</source>
        <translation>from %1 to %2</translation>
    </message>
    <message>
        <source>, par pas de %1</source>
        <translation>, in steps of %1</translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>le fichier fait %1 octets, au plus %2 sont permis</source>
        <translation>the file is %1 bytes; at most %2 are allowed</translation>
    </message>
    <message>
        <source>ce n&apos;est pas un fichier ordinaire (%1)</source>
        <translation>it is not a regular file (%1)</translation>
    </message>
    <message>
        <source>tube nommé</source>
        <translation>named pipe</translation>
    </message>
    <message>
        <source>périphérique caractère</source>
        <translation>character device</translation>
    </message>
    <message>
        <source>périphérique bloc</source>
        <translation>block device</translation>
    </message>
    <message>
        <source>dossier</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>socket</source>
        <translation>socket</translation>
    </message>
    <message>
        <source>lien symbolique</source>
        <translation>symbolic link</translation>
    </message>
    <message>
        <source>fichier spécial</source>
        <translation>special file</translation>
    </message>
    <message>
        <source>aucun programme ne lit ce tube nommé</source>
        <translation>no program is reading this named pipe</translation>
    </message>
    <message>
        <source>le fichier a changé pendant son ouverture</source>
        <translation>the file changed while it was being opened</translation>
    </message>
    <message>
        <source>écriture interrompue</source>
        <translation>writing interrupted</translation>
    </message>
</context>
<context>
    <name>Journal</name>
    <message>
        <source>Lecture · %1</source>
        <translation>Read · %1</translation>
    </message>
    <message>
        <source>Le journal n&apos;a pas pu être tenu dans %1 : %2</source>
        <translation>The history could not be kept in %1: %2</translation>
    </message>
    <message>
        <source>le dossier ne peut pas être créé</source>
        <translation>the folder cannot be created</translation>
    </message>
    <message>
        <source>trop d&apos;entrées dans la même seconde</source>
        <translation>too many entries in the same second</translation>
    </message>
    <message>
        <source>Écoute · %1</source>
        <translation>Heard · %1</translation>
    </message>
</context>
<context>
    <name>JournalWindow</name>
    <message>
        <source>Journal</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Entrées du &amp;journal, la plus récente en premier :</source>
        <translation>&amp;History entries, newest first:</translation>
    </message>
    <message>
        <source>Entrées du journal</source>
        <translation>History entries</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Résumé</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>&amp;Ouvrir</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Ouvrir l&apos;entrée choisie dans sa page</source>
        <translation>Open the chosen entry in its page</translation>
    </message>
    <message>
        <source>Afficher le &amp;dossier</source>
        <translation>Show &amp;folder</translation>
    </message>
    <message>
        <source>Afficher le dossier du journal</source>
        <translation>Show the history folder</translation>
    </message>
    <message>
        <source>&amp;Fermer</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Le &amp;journal est vide : chaque envoi confirmé, chaque lecture du KESTA15 et chaque vérification à l&apos;écoute y seront gardés.</source>
        <translation>The &amp;history is empty: every confirmed upload, every KESTA15 read and every check by ear will be kept in it.</translation>
    </message>
</context>
<context>
    <name>Kesta15Page</name>
    <message>
        <source>Le module a répondu de façon incomplète : %1</source>
        <translation>The module answered incompletely: %1</translation>
    </message>
    <message>
        <source>Réponse incohérente du module : %1 ne peut pas être ses réglages (du texte, pas des valeurs).</source>
        <translation>Incoherent answer from the module: %1 cannot be its settings (text, not values).</translation>
    </message>
    <message>
        <source>KESTA15 - Séquenceur programmables 8 voies</source>
        <translation>KESTA15 - 8-channel programmable sequencer</translation>
    </message>
    <message>
        <source>Nombre de voies</source>
        <translation>Number of channels</translation>
    </message>
    <message>
        <source>Tempo %1</source>
        <translation>Delay %1</translation>
    </message>
    <message>
        <source>&amp;Connecter</source>
        <translation>&amp;Connect</translation>
    </message>
    <message>
        <source>&amp;Identifier</source>
        <translation>&amp;Identify</translation>
    </message>
    <message>
        <source>&amp;Envoyer</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>&amp;Lecture</source>
        <translation>&amp;Read</translation>
    </message>
    <message>
        <source>Non connecté</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>Connecté au COM%1</source>
        <translation>Connected to COM%1</translation>
    </message>
    <message>
        <source>Dé&amp;connecter</source>
        <translation>Dis&amp;connect</translation>
    </message>
    <message>
        <source>Connecté à %1</source>
        <translation>Connected to %1</translation>
    </message>
</context>
<context>
    <name>Kesta23Page</name>
    <message>
        <source>KESTA23 - Micro générateur CTCSS</source>
        <translation>KESTA23 - Micro CTCSS generator</translation>
    </message>
    <message>
        <source>Fréquence</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>&amp;Envoyer</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>Tonalité que le module produit, en Hz, parmi ses %1</source>
        <translation>Tone the module makes, in Hz, one of its %1</translation>
    </message>
</context>
<context>
    <name>Kesta26Page</name>
    <message>
        <source>KESTA26 - ID Keyer</source>
        <translation>KESTA26 - ID Keyer</translation>
    </message>
    <message>
        <source>Désactivé</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Activé</source>
        <translation>On</translation>
    </message>
    <message>
        <source>ID à la demande</source>
        <translation>ID on demand</translation>
    </message>
    <message>
        <source>En fin de message</source>
        <translation>At end of message</translation>
    </message>
    <message>
        <source>En début de message</source>
        <translation>At start of message</translation>
    </message>
    <message>
        <source>Beep de synchro balise</source>
        <translation>Beacon sync beep</translation>
    </message>
    <message>
        <source>Durée en seconde</source>
        <translation>Duration in seconds</translation>
    </message>
    <message>
        <source>Intervalle de transmission du message</source>
        <translation>Message transmission interval</translation>
    </message>
    <message>
        <source>Heure</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>Vitesse de transmission du message</source>
        <translation>Message transmission speed</translation>
    </message>
    <message>
        <source>WPM</source>
        <translation>WPM</translation>
    </message>
    <message>
        <source>Position de l&apos;ID dans le message</source>
        <translation>Position of the ID in the message</translation>
    </message>
    <message>
        <source>Durée du beep en secondes</source>
        <translation>Beep duration in seconds</translation>
    </message>
</context>
<context>
    <name>Kesta37Page</name>
    <message>
        <source>KESTA37 - Mini répéteur</source>
        <translation>KESTA37 - Mini repeater</translation>
    </message>
    <message>
        <source>Intervalle de transmission du message</source>
        <translation>Message transmission interval</translation>
    </message>
    <message>
        <source>Heure</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>Tempo Squelch</source>
        <translation>Squelch delay</translation>
    </message>
    <message>
        <source>Vitesse de transmission du message</source>
        <translation>Message transmission speed</translation>
    </message>
    <message>
        <source>WPM</source>
        <translation>WPM</translation>
    </message>
    <message>
        <source>Tempo squelch en secondes</source>
        <translation>Squelch delay in seconds</translation>
    </message>
</context>
<context>
    <name>KeyerControls</name>
    <message>
        <source>%1 caractères disponibles</source>
        <translation>%1 characters left</translation>
    </message>
    <message>
        <source>Texte à envoyer (192 caractères maximum)</source>
        <translation>Text to send (192 characters maximum)</translation>
    </message>
    <message>
        <source>Caractères autorisés: %1 espace </source>
        <translation>Allowed characters: %1 space </translation>
    </message>
    <message>
        <source>Tonalité en Hz</source>
        <translation>Tone in Hz</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>&apos;K&apos; Beep</source>
        <translation>&apos;K&apos; Beep</translation>
    </message>
    <message>
        <source>Inactif</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Actif</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Envoi en cours...</source>
        <translation>Sending...</translation>
    </message>
    <message>
        <source>Vous devez saisir un texte</source>
        <translation>You must enter a text</translation>
    </message>
    <message>
        <source>Message Morse de %1 caractères au plus ; caractères autorisés : %2 et l&apos;espace</source>
        <translation>Morse message of at most %1 characters; allowed characters: %2 and the space</translation>
    </message>
    <message>
        <source>Tonalité</source>
        <translation>Tone</translation>
    </message>
    <message>
        <source>Progression de l&apos;envoi</source>
        <translation>Upload progress</translation>
    </message>
    <message>
        <source>Heures de l&apos;intervalle de transmission</source>
        <translation>Hours of the transmission interval</translation>
    </message>
    <message>
        <source>Minutes de l&apos;intervalle de transmission</source>
        <translation>Minutes of the transmission interval</translation>
    </message>
    <message>
        <source>Vitesse en mots par minute (WPM)</source>
        <translation>Speed in words per minute (WPM)</translation>
    </message>
</context>
<context>
    <name>KeyerPage</name>
    <message>
        <source>&amp;Envoyer</source>
        <translation>&amp;Send</translation>
    </message>
</context>
<context>
    <name>LevelMeter</name>
    <message>
        <source>silence</source>
        <translation>silence</translation>
    </message>
    <message>
        <source>trop faible</source>
        <translation>too low</translation>
    </message>
    <message>
        <source>bon</source>
        <translation>good</translation>
    </message>
    <message>
        <source>saturé</source>
        <translation>clipping</translation>
    </message>
    <message>
        <source>visez une crête de %1 à %2 dB</source>
        <translation>aim for a peak of %1 to %2 dB</translation>
    </message>
    <message>
        <source>silence entre deux messages (normal)</source>
        <translation>silence between two messages (normal)</translation>
    </message>
    <message>
        <source>silence : aucun son n&apos;arrive ; vérifiez le câblage et l&apos;entrée choisie, ou attendez que le module émette</source>
        <translation>silence: no sound arrives; check the wiring and the input chosen, or wait for the module to send</translation>
    </message>
    <message>
        <source>trop faible (crête %1 dB) : montez le niveau, %2</source>
        <translation>too low (peak %1 dB): raise the level, %2</translation>
    </message>
    <message>
        <source>bon (crête %1 dB) ; un peu plus fort serait mieux, %2</source>
        <translation>good (peak %1 dB); a little louder would be better, %2</translation>
    </message>
    <message>
        <source>bon (crête %1 dB)</source>
        <translation>good (peak %1 dB)</translation>
    </message>
    <message>
        <source>saturé (crête %1 dB) : baissez le niveau, %2</source>
        <translation>clipping (peak %1 dB): lower the level, %2</translation>
    </message>
</context>
<context>
    <name>Limits</name>
    <message>
        <source>de %1 à %2</source>
        <translation>from %1 to %2</translation>
    </message>
</context>
<context>
    <name>ListenWindow</name>
    <message>
        <source>Vérifier à l&apos;écoute - %1</source>
        <translation>Check by ear - %1</translation>
    </message>
    <message>
        <source>&amp;Entrée audio :</source>
        <translation>&amp;Input:</translation>
    </message>
    <message>
        <source>La carte son qui reçoit la sortie audio du module ou d&apos;un récepteur</source>
        <translation>The sound card that receives the audio output of the module or of a receiver</translation>
    </message>
    <message>
        <source>Niveau de l&apos;entrée</source>
        <translation>Input level</translation>
    </message>
    <message>
        <source>Niveau :</source>
        <translation>Level:</translation>
    </message>
    <message>
        <source>Message envoyé au module</source>
        <translation>Message sent to the module</translation>
    </message>
    <message>
        <source>Envoyé :</source>
        <translation>Sent:</translation>
    </message>
    <message>
        <source>Manipulation entendue</source>
        <translation>Keying heard</translation>
    </message>
    <message>
        <source>Entendu :</source>
        <translation>Heard:</translation>
    </message>
    <message>
        <source>Texte décodé :</source>
        <translation>Decoded text:</translation>
    </message>
    <message>
        <source>Mesures :</source>
        <translation>Measured:</translation>
    </message>
    <message>
        <source>Fréquence mesurée :</source>
        <translation>Measured frequency:</translation>
    </message>
    <message>
        <source>Tonalité la plus proche :</source>
        <translation>Nearest tone:</translation>
    </message>
    <message>
        <source>&amp;Arrêter</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>&amp;Ouvrir un enregistrement…</source>
        <translation>&amp;Open a recording…</translation>
    </message>
    <message>
        <source>Ouvrir un enregistrement WAV à vérifier</source>
        <translation>Open a WAV recording to check</translation>
    </message>
    <message>
        <source>&amp;Fermer</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Fermer la vérification à l&apos;écoute</source>
        <translation>Close the check by ear</translation>
    </message>
    <message>
        <source>É&amp;couter</source>
        <translation>&amp;Listen</translation>
    </message>
    <message>
        <source>Écouter l&apos;entrée audio</source>
        <translation>Listen to the audio input</translation>
    </message>
    <message>
        <source>Aucune entrée audio</source>
        <translation>No audio input</translation>
    </message>
    <message>
        <source>Entrée par défaut du système</source>
        <translation>System default input</translation>
    </message>
    <message>
        <source>Entrée par défaut du système (%1)</source>
        <translation>System default input (%1)</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » enregistre à %2 Hz, hors de 8000 à 96000 Hz.</source>
        <translation>The audio input “%1” records at %2 Hz, outside 8000 to 96000 Hz.</translation>
    </message>
    <message>
        <source>Un enregistrement peut toujours être vérifié (« Ouvrir un enregistrement… »).</source>
        <translation>A recording can still be checked (“Open a recording…”).</translation>
    </message>
    <message>
        <source>Écoute de « %1 »…</source>
        <translation>Listening to “%1”…</translation>
    </message>
    <message>
        <source>Arrêter l&apos;écoute</source>
        <translation>Stop listening</translation>
    </message>
    <message>
        <source>Écoute arrêtée.</source>
        <translation>Listening stopped.</translation>
    </message>
    <message>
        <source>Ouvrir un enregistrement</source>
        <translation>Open a recording</translation>
    </message>
    <message>
        <source>Fichiers WAV (*.wav);;Tous les fichiers (*)</source>
        <translation>WAV files (*.wav);;All files (*)</translation>
    </message>
    <message>
        <source>Enregistrement vérifié : %1</source>
        <translation>Recording checked: %1</translation>
    </message>
    <message>
        <source>pas d&apos;écoute</source>
        <translation>not listening</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>%1 Hz (écart %2 Hz) ; la page indique « %3 »</source>
        <translation>%1 Hz (off by %2 Hz); the page says “%3”</translation>
    </message>
    <message>
        <source>pas de tonalité stable ; la page indique « %1 »</source>
        <translation>no steady tone; the page says “%1”</translation>
    </message>
    <message>
        <source>Fréquence mesurée : %1</source>
        <translation>Measured frequency: %1</translation>
    </message>
    <message>
        <source>(rien de décodé)</source>
        <translation>(nothing decoded)</translation>
    </message>
    <message>
        <source>Texte décodé : %1</source>
        <translation>Decoded text: %1</translation>
    </message>
    <message>
        <source>Vitesse : %1 WPM (réglée : %2) · Tonalité : %3 Hz (émise par le module : %4 Hz, page : %5 Hz)</source>
        <translation>Speed: %1 WPM (set: %2) · Tone: %3 Hz (emitted by the module: %4 Hz, page: %5 Hz)</translation>
    </message>
    <message>
        <source>Pas encore de verdict.</source>
        <translation>No verdict yet.</translation>
    </message>
    <message>
        <source>En écoute… %1</source>
        <translation>Listening… %1</translation>
    </message>
    <message>
        <source>Verdict : %1</source>
        <translation>Verdict: %1</translation>
    </message>
    <message>
        <source>Lecture de l&apos;enregistrement</source>
        <translation>Reading the recording</translation>
    </message>
    <message>
        <source>A&amp;nnuler</source>
        <translation>Ca&amp;ncel</translation>
    </message>
    <message>
        <source>Annuler la lecture de l&apos;enregistrement</source>
        <translation>Cancel reading the recording</translation>
    </message>
    <message>
        <source>Co&amp;pier</source>
        <translation>Co&amp;py</translation>
    </message>
    <message>
        <source>Copier le verdict et les mesures</source>
        <translation>Copy the verdict and the measurements</translation>
    </message>
    <message>
        <source>Envoyé au module : nouvelle vérification, écoute de « %1 »…</source>
        <translation>Sent to the module: new check, listening to “%1”…</translation>
    </message>
    <message>
        <source>Impossible de lire l&apos;enregistrement « %1 » : %2</source>
        <translation>Cannot read the recording “%1”: %2</translation>
    </message>
    <message>
        <source>Lecture de « %1 »…</source>
        <translation>Reading “%1”…</translation>
    </message>
    <message>
        <source>Lecture de « %1 » annulée : rien n&apos;est jugé.</source>
        <translation>Reading “%1” cancelled: nothing is judged.</translation>
    </message>
    <message>
        <source>espace</source>
        <translation>space</translation>
    </message>
    <message>
        <source>signe sans caractère : %1</source>
        <translation>sign with no character: %1</translation>
    </message>
    <message>
        <source>%1 : %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Entendu, %1 caractères. %2</source>
        <translation>Heard, %1 characters. %2</translation>
    </message>
    <message>
        <source>Lecture de l&apos;enregistrement…</source>
        <translation>Reading the recording…</translation>
    </message>
    <message>
        <source>Incomplet, l&apos;écoute s&apos;est arrêtée : %1</source>
        <translation>Incomplete, listening stopped: %1</translation>
    </message>
    <message>
        <source>Dernier message : %1 — en attente du prochain message</source>
        <translation>Last message: %1 — waiting for the next message</translation>
    </message>
    <message>
        <source>Dernière tonalité : %1 — en attente d&apos;une tonalité</source>
        <translation>Last tone: %1 — waiting for a tone</translation>
    </message>
    <message>
        <source>Écoute arrêtée : %1</source>
        <translation>Listening stopped: %1</translation>
    </message>
    <message>
        <source>Entendu de : %1</source>
        <translation>Heard from: %1</translation>
    </message>
    <message>
        <source>Verdict copié.</source>
        <translation>Verdict copied.</translation>
    </message>
    <message>
        <source>Identifications surveillées</source>
        <translation>Watched identifications</translation>
    </message>
    <message>
        <source>&amp;Surveiller</source>
        <translation>&amp;Watch</translation>
    </message>
    <message>
        <source>Surveiller chaque identification et l&apos;intervalle de répétition</source>
        <translation>Watch each identification and the repetition interval</translation>
    </message>
    <message>
        <source>Écoute de « %1 » reprise.</source>
        <translation>Listening to “%1” resumed.</translation>
    </message>
    <message>
        <source>%1 La surveillance reprendra dès que l&apos;entrée redonnera du son.</source>
        <translation>%1 The watch will resume as soon as the input gives sound again.</translation>
    </message>
    <message>
        <source>%1 : début de la surveillance de « %2 »</source>
        <translation>%1: watch of “%2” started</translation>
    </message>
    <message>
        <source>Surveillance de l&apos;enregistrement « %1 »</source>
        <translation>Watch of the recording “%1”</translation>
    </message>
    <message>
        <source>Surveillance : en attente d&apos;une écoute.</source>
        <translation>Watch: waiting for a listening.</translation>
    </message>
    <message>
        <source>%1 · « %2 » · %3 WPM · %4 Hz · %5 · %6</source>
        <translation>%1 · “%2” · %3 WPM · %4 Hz · %5 · %6</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>Prochaine identification : attendue un intervalle après la première entendue</source>
        <translation>Next identification: expected one interval after the first one heard</translation>
    </message>
    <message>
        <source>Intervalle : non vérifié (la page n&apos;en a pas)</source>
        <translation>Interval: not checked (the page has none)</translation>
    </message>
    <message>
        <source>Prochaine identification : attendue à %1, en retard</source>
        <translation>Next identification: expected at %1, late</translation>
    </message>
    <message>
        <source>Prochaine identification attendue à %1</source>
        <translation>Next identification expected at %1</translation>
    </message>
    <message>
        <source> — %1 entendue(s), %2 conforme(s), %3 différence(s)</source>
        <translation> — %1 heard, %2 matching, %3 difference(s)</translation>
    </message>
    <message>
        <source>%1 ; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>Ouverture de l&apos;entrée audio…</source>
        <translation>Opening the audio input…</translation>
    </message>
</context>
<context>
    <name>MakerContact</name>
    <message>
        <source>Configurateur des modules KESTA</source>
        <translation>KESTA module configurator</translation>
    </message>
</context>
<context>
    <name>MessagePreview</name>
    <message>
        <source>É&amp;couter</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>&amp;Arrêter</source>
        <translation>Sto&amp;p</translation>
    </message>
    <message>
        <source>L&apos;aperçu suit le chronométrage PARIS standard ; le module manipule avec la cadence de son propre micrologiciel.</source>
        <translation>The preview follows standard PARIS timing; the module keys at the pace of its own firmware.</translation>
    </message>
    <message>
        <source>Manipulation Morse du message</source>
        <translation>Morse keying of the message</translation>
    </message>
    <message>
        <source>Le message en traits et en points.</source>
        <translation>The message in dashes and dots.</translation>
    </message>
    <message>
        <source>Durée du message</source>
        <translation>Message duration</translation>
    </message>
    <message>
        <source>Écouter le message</source>
        <translation>Play the message</translation>
    </message>
    <message>
        <source>Écouter le message au ton et à la vitesse choisis.</source>
        <translation>Play the message at the chosen tone and speed.</translation>
    </message>
    <message>
        <source>Enregistrer en &amp;WAV…</source>
        <translation>Save as &amp;WAV…</translation>
    </message>
    <message>
        <source>Enregistrer le message en WAV</source>
        <translation>Save the message as WAV</translation>
    </message>
    <message>
        <source>Enregistrer le son du message dans un fichier WAV (16 bits, mono, 48 kHz).</source>
        <translation>Save the sound of the message to a WAV file (16-bit, mono, 48 kHz).</translation>
    </message>
    <message>
        <source>La bande Morse, la durée et l&apos;enregistrement en WAV restent disponibles.</source>
        <translation>The Morse strip, the duration and saving as WAV remain available.</translation>
    </message>
    <message>
        <source>Arrêter l&apos;écoute</source>
        <translation>Stop playing</translation>
    </message>
    <message>
        <source>Fichiers WAV (*.wav)</source>
        <translation>WAV files (*.wav)</translation>
    </message>
    <message>
        <source>Message enregistré dans %1.</source>
        <translation>Message saved to %1.</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Erreur lors de la connexion au port de communication</source>
        <translation>Error while connecting to the communication port</translation>
    </message>
    <message>
        <source>Avertissement</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>ModuleMemory</name>
    <message>
        <source>Le journal des envois n&apos;a pas pu être tenu ; l&apos;échange avec le module, lui, a bien eu lieu. Ce message ne s&apos;affiche qu&apos;une fois jusqu&apos;à la fermeture de kesta.</source>
        <translation>The history of sends could not be kept; the exchange with the module did take place. This message is shown only once until kesta is closed.</translation>
    </message>
    <message>
        <source>Le journal n&apos;a pas pu garder cette vérification à l&apos;écoute ; son verdict reste affiché. Ce message ne s&apos;affiche qu&apos;une fois jusqu&apos;à la fermeture de kesta.</source>
        <translation>The history could not keep this check by ear; its verdict stays on screen. This message is shown only once until kesta is closed.</translation>
    </message>
</context>
<context>
    <name>ModulePage</name>
    <message>
        <source>&amp;Vérifier à l&apos;écoute…</source>
        <translation>Check by &amp;ear…</translation>
    </message>
    <message>
        <source>Vérifier à l&apos;écoute ce que le module émet</source>
        <translation>Check by ear what the module emits</translation>
    </message>
    <message>
        <source>Écouter la sortie audio du module (ou un enregistrement) et la comparer avec cette page.</source>
        <translation>Listen to the module&apos;s audio output (or a recording) and compare it with this page.</translation>
    </message>
</context>
<context>
    <name>Morse</name>
    <message>
        <source>fr_FR</source>
        <comment>locale of the numbers in these texts</comment>
        <translation>en_US</translation>
    </message>
    <message>
        <source>%1&#xa0;s</source>
        <translation>%1&#xa0;s</translation>
    </message>
    <message>
        <source>%1&#xa0;min&#xa0;%2</source>
        <translation>%1&#xa0;min&#xa0;%2</translation>
    </message>
    <message>
        <source>Durée du message&#xa0;: %1&#xa0;à&#xa0;%2&#xa0;WPM</source>
        <translation>Message duration: %1 at %2&#xa0;WPM</translation>
    </message>
    <message>
        <source>soit moins de %1&#xa0;% du temps d&apos;émission</source>
        <translation>less than %1% of the air time</translation>
    </message>
    <message>
        <source>soit %1&#xa0;% du temps d&apos;émission</source>
        <translation>%1% of the air time</translation>
    </message>
    <message>
        <source>Aucun texte à manipuler.</source>
        <translation>No text to key.</translation>
    </message>
    <message>
        <source>espace</source>
        <translation>space</translation>
    </message>
    <message>
        <source>%1 : %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1. %2</translation>
    </message>
</context>
<context>
    <name>NetworkLink</name>
    <message>
        <source>%1 : %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Le module a pu recevoir une partie de l&apos;envoi.</source>
        <translation>The module may have received part of the upload.</translation>
    </message>
    <message>
        <source>connexion refusée (aucun serveur n&apos;écoute sur ce port ?).</source>
        <translation>connection refused (no server listening on this port?).</translation>
    </message>
    <message>
        <source>l&apos;hôte « %1 » est introuvable.</source>
        <translation>host “%1” not found.</translation>
    </message>
    <message>
        <source>le serveur a fermé la connexion.</source>
        <translation>the server closed the connection.</translation>
    </message>
    <message>
        <source>la connexion a échoué.</source>
        <translation>the connection failed.</translation>
    </message>
    <message>
        <source>Le serveur a dit : « %1 »</source>
        <translation>The server said: “%1”</translation>
    </message>
    <message>
        <source>Message du système : %1</source>
        <translation>System message: %1</translation>
    </message>
    <message>
        <source>pas de connexion au bout de %1 s (hôte injoignable ?).</source>
        <translation>no connection after %1 s (host unreachable?).</translation>
    </message>
    <message>
        <source>le serveur refuse l&apos;option COM-PORT (RFC 2217) : il ne peut pas régler la ligne. Pour un accès brut, écrivez tcp://…</source>
        <translation>the server refuses the COM-PORT option (RFC 2217): it cannot set the line. For a raw access, write tcp://…</translation>
    </message>
    <message>
        <source>le serveur n&apos;a pas accepté l&apos;option COM-PORT (RFC 2217) en %1 s : est-ce bien un accès rfc2217 ?</source>
        <translation>the server did not accept the COM-PORT option (RFC 2217) within %1 s: is it really an rfc2217 access?</translation>
    </message>
    <message>
        <source>%1 : pas de réponse</source>
        <translation>%1: no answer</translation>
    </message>
    <message>
        <source>%1 : réponse %2</source>
        <translation>%1: answer %2</translation>
    </message>
    <message>
        <source>vitesse %1 bauds</source>
        <translation>speed %1 baud</translation>
    </message>
    <message>
        <source>8 bits de données</source>
        <translation>8 data bits</translation>
    </message>
    <message>
        <source>sans parité</source>
        <translation>no parity</translation>
    </message>
    <message>
        <source>1 bit de stop</source>
        <translation>1 stop bit</translation>
    </message>
    <message>
        <source>sans contrôle de flux</source>
        <translation>no flow control</translation>
    </message>
    <message>
        <source>le serveur n&apos;a pas accepté les réglages de la ligne (%1)%2 ; rien n&apos;a été envoyé.</source>
        <translation>the server did not accept the line settings (%1)%2; nothing was sent.</translation>
    </message>
    <message>
        <source> en %1 s</source>
        <translation> within %1 s</translation>
    </message>
    <message>
        <source>le serveur n&apos;a pas confirmé les lignes de contrôle (DTR, RTS) en %1 s ; kesta continue sans cette confirmation (un pseudo-terminal derrière le serveur n&apos;en a pas).</source>
        <translation>the server did not confirm the control lines (DTR, RTS) within %1 s; kesta goes on without that confirmation (a pseudo-terminal behind the server has none).</translation>
    </message>
    <message>
        <source>Le port n&apos;est pas ouvert.</source>
        <translation>The port is not open.</translation>
    </message>
    <message>
        <source>le serveur n&apos;a pas confirmé la réception en %1 s (connexion bloquée ?).</source>
        <translation>the server did not confirm receipt within %1 s (connection stalled?).</translation>
    </message>
    <message>
        <source>le site n&apos;a pas accusé réception des données en %1 s (connexion bloquée ?).</source>
        <translation>the site did not acknowledge the data within %1 s (connection stalled?).</translation>
    </message>
    <message>
        <source>le port a été abandonné.</source>
        <translation>the port was abandoned.</translation>
    </message>
    <message>
        <source>La file d&apos;émission est pleine.</source>
        <translation>The transmit queue is full.</translation>
    </message>
    <message>
        <source>l&apos;envoi a échoué.</source>
        <translation>sending failed.</translation>
    </message>
    <message>
        <source>le serveur ne lit plus ce que kesta lui envoie.</source>
        <translation>the server no longer reads what kesta sends it.</translation>
    </message>
    <message>
        <source>le serveur envoie une sous-négociation Telnet sans fin (plus de %1 octets) ; connexion coupée.</source>
        <translation>the server sends an endless Telnet subnegotiation (more than %1 bytes); connection cut.</translation>
    </message>
    <message>
        <source>Le site a envoyé : « %1 »</source>
        <translation>The site sent: “%1”</translation>
    </message>
</context>
<context>
    <name>NumberText</name>
    <message>
        <source>fr_FR</source>
        <comment>locale of the numbers in these texts</comment>
        <translation>en_GB</translation>
    </message>
</context>
<context>
    <name>PortAddress</name>
    <message>
        <source>adresse attendue : rfc2217://HÔTE:PORT ou tcp://HÔTE:PORT</source>
        <translation>address expected: rfc2217://HOST:PORT or tcp://HOST:PORT</translation>
    </message>
    <message>
        <source>« %1:// » n&apos;est pas un accès connu : seuls rfc2217:// et tcp:// sont acceptés</source>
        <translation>“%1://” is not a known access: only rfc2217:// and tcp:// are accepted</translation>
    </message>
    <message>
        <source>l&apos;adresse ne doit pas contenir de nom d&apos;utilisateur ni de mot de passe (« @ ») : kesta n&apos;en utilise aucun</source>
        <translation>the address must not hold a user name or a password (“@”): kesta uses none</translation>
    </message>
    <message>
        <source>l&apos;adresse ne doit contenir ni chemin ni paramètre : rien après le port</source>
        <translation>the address must hold no path and no parameter: nothing after the port</translation>
    </message>
    <message>
        <source>crochet fermant manquant après l&apos;adresse IPv6</source>
        <translation>closing bracket missing after the IPv6 address</translation>
    </message>
    <message>
        <source>« %1 » n&apos;est pas une adresse IPv6</source>
        <translation>“%1” is not an IPv6 address</translation>
    </message>
    <message>
        <source>seul « :PORT » peut suivre l&apos;adresse IPv6</source>
        <translation>only “:PORT” may follow the IPv6 address</translation>
    </message>
    <message>
        <source>une adresse IPv6 s&apos;écrit entre crochets, par exemple rfc2217://[::1]:2217</source>
        <translation>an IPv6 address is written in brackets, for example rfc2217://[::1]:2217</translation>
    </message>
    <message>
        <source>le nom de l&apos;hôte manque</source>
        <translation>the host name is missing</translation>
    </message>
    <message>
        <source>« %1 » n&apos;est pas un nom d&apos;hôte</source>
        <translation>“%1” is not a host name</translation>
    </message>
    <message>
        <source>le port réseau manque : écrivez HÔTE:PORT, par exemple %1://site:%2</source>
        <translation>the network port is missing: write HOST:PORT, for example %1://site:%2</translation>
    </message>
    <message>
        <source>port réseau « %1 » : un nombre de 1 à 65535 est attendu</source>
        <translation>network port “%1”: a number from 1 to 65535 is expected</translation>
    </message>
</context>
<context>
    <name>PortChooser</name>
    <message>
        <source>[accès refusé]</source>
        <translation>[access denied]</translation>
    </message>
    <message>
        <source>Ou un port &amp;distant (ser2net) : rfc2217://HÔTE:PORT, où kesta règle la ligne à 2400 8N1, ou tcp://HÔTE:PORT, où la ligne doit être réglée sur le site (kesta ne peut pas la régler).</source>
        <translation>Or a &amp;remote port (ser2net): rfc2217://HOST:PORT, where kesta sets the line to 2400 8N1, or tcp://HOST:PORT, where the line must be set at the site (kesta cannot set it).</translation>
    </message>
    <message>
        <source>Port distant</source>
        <translation>Remote port</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>du texte</source>
        <translation>text</translation>
    </message>
    <message>
        <source>un nombre</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>un booléen</source>
        <translation>a boolean</translation>
    </message>
    <message>
        <source>un tableau</source>
        <translation>an array</translation>
    </message>
    <message>
        <source>un objet</source>
        <translation>an object</translation>
    </message>
    <message>
        <source>un nombre entier %1</source>
        <translation>a whole number %1</translation>
    </message>
    <message>
        <source>true ou false</source>
        <translation>true or false</translation>
    </message>
    <message>
        <source>un texte de %1 caractères au plus</source>
        <translation>a text of at most %1 characters</translation>
    </message>
    <message>
        <source>« %1 » a %2 caractères ; permis : %3</source>
        <translation>&quot;%1&quot; has %2 characters; allowed: %3</translation>
    </message>
    <message>
        <source>le caractère %1 en position %2 du message ne peut pas être envoyé par les modules ; permis : %3 et l&apos;espace</source>
        <translation>the character %1 at position %2 of the message cannot be sent by the modules; allowed: %3 and the space</translation>
    </message>
    <message>
        <source>un texte « H:MM » de 0:00 à %1</source>
        <translation>an &quot;H:MM&quot; text from 0:00 to %1</translation>
    </message>
    <message>
        <source>un nombre de %1 à %2 avec une décimale au plus</source>
        <translation>a number from %1 to %2 with at most one decimal</translation>
    </message>
    <message>
        <source>le texte d&apos;une tonalité de la liste du KESTA23 (par exemple « 88.5 », « 69.4* » ou « 1750 Eu Tone »)</source>
        <translation>the text of a tone in the KESTA23 list (for example &quot;88.5&quot;, &quot;69.4*&quot; or &quot;1750 Eu Tone&quot;)</translation>
    </message>
    <message>
        <source>une liste de %1 nombres entiers %2</source>
        <translation>a list of %1 whole numbers %2</translation>
    </message>
    <message>
        <source>« %1 » a %2 valeurs ; permis : %3</source>
        <translation>&quot;%1&quot; has %2 values; allowed: %3</translation>
    </message>
    <message>
        <source>la valeur n° %1 de « %2 » vaut %3 ; permis : %4</source>
        <translation>value no. %1 of &quot;%2&quot; is %3; allowed: %4</translation>
    </message>
    <message>
        <source>« %1 » doit être %2, pas %3</source>
        <translation>&quot;%1&quot; must be %2, not %3</translation>
    </message>
    <message>
        <source>« %1 » vaut %2 ; permis : %3</source>
        <translation>&quot;%1&quot; is %2; allowed: %3</translation>
    </message>
    <message>
        <source>Profil %1 refusé : %2.</source>
        <translation>Profile %1 refused: %2.</translation>
    </message>
    <message>
        <source>« %1 » manque ; permis : %2</source>
        <translation>&quot;%1&quot; is missing; allowed: %2</translation>
    </message>
    <message>
        <source>le fichier fait %1 octets ; un profil fait au plus %2 octets (64 Kio)</source>
        <translation>the file has %1 bytes; a profile has at most %2 bytes (64 KiB)</translation>
    </message>
    <message>
        <source>%1 voies</source>
        <translation>%1 channels</translation>
    </message>
    <message>
        <source>Tonalité %1</source>
        <translation>Tone %1</translation>
    </message>
    <message>
        <source>(sans message)</source>
        <translation>(no message)</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>%1 WPM</source>
        <translation>%1 WPM</translation>
    </message>
    <message>
        <source>squelch %1 s</source>
        <translation>squelch %1 s</translation>
    </message>
    <message>
        <source>ce n&apos;est pas du JSON valide (ligne %1, colonne %2 : %3)</source>
        <translation>it is not valid JSON (line %1, column %2: %3)</translation>
    </message>
    <message>
        <source>ce n&apos;est pas un profil kesta (il y manque &quot;kesta&quot;: &quot;profile&quot;)</source>
        <translation>it is not a kesta profile (&quot;kesta&quot;: &quot;profile&quot; is missing)</translation>
    </message>
    <message>
        <source>un nombre entier, %1 pour cette version de kesta</source>
        <translation>a whole number, %1 for this version of kesta</translation>
    </message>
    <message>
        <source>créé par une version plus récente de kesta (format %1 ; celle-ci lit le format %2)</source>
        <translation>made by a newer version of kesta (format %1; this one reads format %2)</translation>
    </message>
    <message>
        <source>module %1 inconnu ; permis : %2</source>
        <translation>unknown module %1; allowed: %2</translation>
    </message>
    <message>
        <source>« %1 » doit être un objet, pas %2</source>
        <translation>&quot;%1&quot; must be an object, not %2</translation>
    </message>
    <message>
        <source>Impossible de lire %1 : %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer %1 : %2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
</context>
<context>
    <name>ProfileActions</name>
    <message>
        <source>Enregistrer le profil</source>
        <translation>Save the profile</translation>
    </message>
    <message>
        <source>Ouvrir un profil</source>
        <translation>Open a profile</translation>
    </message>
    <message>
        <source>Profils kesta (%1)</source>
        <translation>kesta profiles (%1)</translation>
    </message>
    <message>
        <source>Le journal ne contient encore aucun échange avec le %1.</source>
        <translation>The history holds no exchange with the %1 yet.</translation>
    </message>
</context>
<context>
    <name>SerialLink</name>
    <message>
        <source>Votre compte n&apos;a pas le droit d&apos;ouvrir %1. %2 appartient à %3:%4, mode %5 : aucun groupe ne donne à la fois la lecture et l&apos;écriture ; demandez à l&apos;administrateur de la machine de vous en donner l&apos;accès.</source>
        <translation>Your account may not open %1. %2 belongs to %3:%4, mode %5: no group has both read and write access; ask the machine&apos;s administrator to give you access.</translation>
    </message>
    <message>
        <source>Votre compte n&apos;a pas le droit d&apos;ouvrir %1.</source>
        <translation>Your account may not open %1.</translation>
    </message>
    <message>
        <source>Aucun port n&apos;a été choisi.</source>
        <translation>No port was chosen.</translation>
    </message>
    <message>
        <source>Le port COM%1 n&apos;existe pas sur ce système.</source>
        <translation>Port COM%1 does not exist on this system.</translation>
    </message>
    <message>
        <source>COM%1 (%2)</source>
        <translation>COM%1 (%2)</translation>
    </message>
    <message>
        <source>Ce port n&apos;existe pas ou plus.</source>
        <translation>This port does not exist, or no longer exists.</translation>
    </message>
    <message>
        <source>Ce port appartient à un autre compte : kesta ne l&apos;utilise pas.</source>
        <translation>This port belongs to another account: kesta does not use it.</translation>
    </message>
    <message>
        <source>%1 : ce port n&apos;existe pas ou plus (%2).</source>
        <translation>%1: this port does not exist, or no longer exists (%2).</translation>
    </message>
    <message>
        <source>Ce port est inaccessible.</source>
        <translation>This port cannot be accessed.</translation>
    </message>
    <message>
        <source>%1 : ce n&apos;est pas un terminal série ; rien n&apos;a été ouvert.</source>
        <translation>%1: this is not a serial terminal; nothing was opened.</translation>
    </message>
    <message>
        <source>le périphérique a changé pendant l&apos;ouverture ; port refermé.</source>
        <translation>the device changed while it was being opened; port closed again.</translation>
    </message>
    <message>
        <source>Le port est en cours de fermeture.</source>
        <translation>The port is closing.</translation>
    </message>
    <message>
        <source>Le port refuse de régler ses lignes de contrôle (DTR, RTS).</source>
        <translation>The port refuses to set its control lines (DTR, RTS).</translation>
    </message>
    <message>
        <source>Le port est déjà utilisé par un autre programme.</source>
        <translation>The port is already in use by another program.</translation>
    </message>
    <message>
        <source>Votre compte n&apos;a pas le droit d&apos;ouvrir %1. Le port appartient au groupe « %2 » : ajoutez votre compte à ce groupe (par exemple « sudo usermod -aG %2 $USER »), puis fermez la session et reconnectez-vous.</source>
        <translation>Your account may not open %1. The port belongs to the group &quot;%2&quot;: add your account to this group (for example &quot;sudo usermod -aG %2 $USER&quot;), then log out and log in again.</translation>
    </message>
    <message>
        <source>Le port n&apos;a pas pu être ouvert.</source>
        <translation>The port could not be opened.</translation>
    </message>
    <message>
        <source>Message du système : %1</source>
        <translation>System message: %1</translation>
    </message>
    <message>
        <source>Le port a disparu (adaptateur débranché ?).</source>
        <translation>The port has gone (adapter unplugged?).</translation>
    </message>
    <message>
        <source>Ce périphérique n&apos;est pas un port série.</source>
        <translation>This device is not a serial port.</translation>
    </message>
    <message>
        <source>L&apos;envoi sur le port a échoué.</source>
        <translation>Sending on the port failed.</translation>
    </message>
    <message>
        <source>%1 : %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Le port est déjà en cours de fermeture.</source>
        <translation>The port is already closing.</translation>
    </message>
    <message>
        <source>Les dernières données n&apos;ont pas quitté le port en %1 s : l&apos;adaptateur n&apos;émet plus (débranché, bloqué ?).</source>
        <translation>The last data did not leave the port within %1 s: the adapter no longer transmits (unplugged, stuck?).</translation>
    </message>
    <message>
        <source>Le port n&apos;est pas ouvert.</source>
        <translation>The port is not open.</translation>
    </message>
    <message>
        <source>La file d&apos;émission est pleine.</source>
        <translation>The transmit queue is full.</translation>
    </message>
</context>
<context>
    <name>SinkOutput</name>
    <message>
        <source>Aucune sortie audio n&apos;est disponible sur cet ordinateur (pas de carte son ni de serveur de son) : l&apos;écoute est impossible.</source>
        <translation>No audio output is available on this computer (no sound card or sound server): the message cannot be played.</translation>
    </message>
    <message>
        <source>La sortie audio « %1 » ne sait pas jouer du son mono 16 bits à %2 Hz.</source>
        <translation>The audio output &quot;%1&quot; cannot play 16-bit mono sound at %2 Hz.</translation>
    </message>
    <message>
        <source>La sortie audio « %1 » refuse de jouer.</source>
        <translation>The audio output &quot;%1&quot; refuses to play.</translation>
    </message>
    <message>
        <source>La sortie audio s&apos;est interrompue.</source>
        <translation>The audio output stopped.</translation>
    </message>
</context>
<context>
    <name>SoundLoader</name>
    <message>
        <source>Le module audio de kesta (%1) ne se charge pas : %2</source>
        <translation>The kesta audio module (%1) does not load: %2</translation>
    </message>
    <message>
        <source>Le module audio de kesta est introuvable (cherché : %1).</source>
        <translation>The kesta audio module cannot be found (looked in: %1).</translation>
    </message>
    <message>
        <source>Le module audio de kesta ne sait pas faire ce qui est demandé (une version plus ancienne ?).</source>
        <translation>kesta&apos;s audio module cannot do what is asked (an older version?).</translation>
    </message>
</context>
<context>
    <name>SourceInput</name>
    <message>
        <source>L&apos;entrée audio « %1 » ne donne plus de son.</source>
        <translation>The audio input “%1” no longer gives any sound.</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » n&apos;a donné aucun son en %2 s : elle est peut-être coupée dans le mixeur du système.</source>
        <translation>The audio input “%1” gave no sound in %2 s: it may be muted in the system’s mixer.</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » ne s&apos;ouvre pas en %2 s : le système de son l&apos;a peut-être suspendue ; reprenez-la ou choisissez-en une autre.</source>
        <translation>The audio input “%1” does not open within %2 s: the sound system may have suspended it; resume it or choose another one.</translation>
    </message>
    <message>
        <source>Aucune entrée audio n&apos;est disponible sur cet ordinateur (pas de carte son ni de serveur de son).</source>
        <translation>No audio input is available on this computer (no sound card and no sound server).</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » n&apos;est plus disponible.</source>
        <translation>The audio input “%1” is no longer available.</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » n&apos;offre aucun format d&apos;enregistrement lisible.</source>
        <translation>The audio input “%1” offers no recording format kesta can read.</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » est occupée ou refuse d&apos;enregistrer.</source>
        <translation>The audio input “%1” is busy or refuses to record.</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » s&apos;est interrompue.</source>
        <translation>The audio input “%1” stopped.</translation>
    </message>
    <message>
        <source>L&apos;entrée audio « %1 » a disparu.</source>
        <translation>The audio input “%1” has gone.</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>fichier ou dossier introuvable</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>accès refusé</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>c&apos;est un dossier</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>un élément du chemin n&apos;est pas un dossier</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>nom trop long</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>trop de liens symboliques</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>le disque est en lecture seule</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>plus de place sur le disque</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>quota de disque dépassé</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>fichier trop grand pour le système</source>
        <translation>file too large for the system</translation>
    </message>
    <message>
        <source>erreur d&apos;entrée-sortie</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>trop de fichiers ouverts</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>ressource occupée</source>
        <translation>resource busy</translation>
    </message>
    <message>
        <source>périphérique absent</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>le tube est fermé à l&apos;autre bout</source>
        <translation>the pipe is closed at the other end</translation>
    </message>
    <message>
        <source>le fichier existe déjà</source>
        <translation>the file already exists</translation>
    </message>
    <message>
        <source>mémoire insuffisante</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>ressource momentanément indisponible</source>
        <translation>resource temporarily unavailable</translation>
    </message>
    <message>
        <source>interrompu</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>erreur système n° %1 : %2</source>
        <translation>system error no. %1: %2</translation>
    </message>
</context>
<context>
    <name>TfrmPrincipale</name>
    <message>
        <source>&amp;Mise à jour</source>
        <translation>&amp;Update</translation>
    </message>
    <message>
        <source>&amp;Quitter</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Ouvrir un profil</source>
        <translation>Open a profile</translation>
    </message>
    <message>
        <source>KESTA15 - Séquenceur programmables 8 voies</source>
        <translation>KESTA15 - 8-channel programmable sequencer</translation>
    </message>
    <message>
        <source>KESTA23 - Micro générateur CTCSS</source>
        <translation>KESTA23 - Micro CTCSS generator</translation>
    </message>
    <message>
        <source>KESTA26 - ID Keyer</source>
        <translation>KESTA26 - ID Keyer</translation>
    </message>
    <message>
        <source>KESTA37 - Mini répéteur</source>
        <translation>KESTA37 - Mini repeater</translation>
    </message>
    <message>
        <source>&amp;Ouvrir…</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>Enregi&amp;strer…</source>
        <translation>Sa&amp;ve…</translation>
    </message>
    <message>
        <source>Enregistrer la page dans un profil</source>
        <translation>Save the page in a profile</translation>
    </message>
    <message>
        <source>De&amp;rnier envoi</source>
        <translation>&amp;Last sent</translation>
    </message>
    <message>
        <source>Remplir la page avec le dernier envoi du journal</source>
        <translation>Fill the page with the last send from the history</translation>
    </message>
    <message>
        <source>&amp;Journal…</source>
        <translation>&amp;History…</translation>
    </message>
    <message>
        <source>Ouvrir le journal des envois</source>
        <translation>Open the history of sends</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>Modules</translation>
    </message>
    <message>
        <source>Quitter kesta (Ctrl+Q)</source>
        <translation>Quit kesta (Ctrl+Q)</translation>
    </message>
    <message>
        <source>Écrire au fabricant</source>
        <translation>Write to the maker</translation>
    </message>
    <message>
        <source>Ouvrir le site du fabricant</source>
        <translation>Open the maker&apos;s web site</translation>
    </message>
    <message>
        <source>:/images/bandeau.png</source>
        <comment>the welcome banner, its words in this language</comment>
        <translation>:/images/bandeau_en.png</translation>
    </message>
</context>
<context>
    <name>UploadSequence</name>
    <message>
        <source>Envoi effectué.</source>
        <translation>Sent.</translation>
    </message>
</context>
<context>
    <name>Verdict</name>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>Rien d&apos;entendu : aucun caractère Morse reconnu</source>
        <translation>Nothing heard: no Morse character recognised</translation>
    </message>
    <message>
        <source>%1 WPM</source>
        <translation>%1 WPM</translation>
    </message>
    <message>
        <source>%1 WPM (réglé : %2)</source>
        <translation>%1 WPM (set: %2)</translation>
    </message>
    <message>
        <source>%1 WPM mesurés, la page indique %2 WPM</source>
        <translation>%1 WPM measured, the page says %2 WPM</translation>
    </message>
    <message>
        <source>%1 Hz (réglé : %2, émis : %3 Hz)</source>
        <translation>%1 Hz (set: %2, emitted: %3 Hz)</translation>
    </message>
    <message>
        <source>%1 Hz (réglé : %2)</source>
        <translation>%1 Hz (set: %2)</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, la page indique %2 Hz (émis : %3 Hz)</source>
        <translation>%1 Hz measured, the page says %2 Hz (emitted: %3 Hz)</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, la page indique %2 Hz</source>
        <translation>%1 Hz measured, the page says %2 Hz</translation>
    </message>
    <message>
        <source>Conforme : %1, %2, %3</source>
        <translation>Matches: %1, %2, %3</translation>
    </message>
    <message>
        <source>Rien d&apos;entendu : aucune tonalité stable</source>
        <translation>Nothing heard: no steady tone</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, la page indique %2</source>
        <translation>%1 Hz measured, the page says %2</translation>
    </message>
    <message>
        <source>Conforme : %1 (mesuré : %2 Hz, écart %3 Hz)</source>
        <translation>Matches: %1 (measured: %2 Hz, off by %3 Hz)</translation>
    </message>
    <message>
        <source>1er caractère</source>
        <translation>character 1</translation>
    </message>
    <message>
        <source>%1e caractère</source>
        <translation>character %1</translation>
    </message>
    <message>
        <source>« %1 » en trop</source>
        <translation>“%1” in excess</translation>
    </message>
    <message>
        <source>« %1 » manque</source>
        <translation>“%1” missing</translation>
    </message>
    <message>
        <source>« %1 » entendu au lieu de « %2 »</source>
        <translation>“%1” heard instead of “%2”</translation>
    </message>
    <message>
        <source>%1 : %2 (%3)</source>
        <translation>%1: %2 (%3)</translation>
    </message>
    <message>
        <source>Tonalité continue à %1 Hz : ce n&apos;est pas du Morse</source>
        <translation>Steady tone at %1 Hz: this is not Morse</translation>
    </message>
    <message>
        <source>Message coupé : « %1 » entendu, la fin manque (l&apos;écoute s&apos;est arrêtée pendant un caractère)</source>
        <translation>Message cut: “%1” heard, its end is missing (listening stopped during a character)</translation>
    </message>
    <message>
        <source>le message (la page n&apos;en a pas)</source>
        <translation>the message (the page has none)</translation>
    </message>
    <message>
        <source>le message (aucun attendu)</source>
        <translation>the message (none expected)</translation>
    </message>
    <message>
        <source>1 différence dans le message, %1</source>
        <translation>1 difference in the message, %1</translation>
    </message>
    <message>
        <source>%1 différences dans le message : %2</source>
        <translation>%1 differences in the message: %2</translation>
    </message>
    <message>
        <source> ; et %1 autres</source>
        <translation>; and %1 more</translation>
    </message>
    <message>
        <source>%1 WPM mesurés, %2 WPM attendus</source>
        <translation>%1 WPM measured, %2 WPM expected</translation>
    </message>
    <message>
        <source>la vitesse</source>
        <translation>the speed</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, %2 Hz attendus (émis : %3 Hz)</source>
        <translation>%1 Hz measured, %2 Hz expected (emitted: %3 Hz)</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, %2 Hz attendus</source>
        <translation>%1 Hz measured, %2 Hz expected</translation>
    </message>
    <message>
        <source>la tonalité</source>
        <translation>the tone</translation>
    </message>
    <message>
        <source>Entendu : %1, %2, %3 ; rien n&apos;est vérifié</source>
        <translation>Heard: %1, %2, %3; nothing is checked</translation>
    </message>
    <message>
        <source>Aucune différence dans ce qui est vérifié : %1, %2, %3 ; non vérifié : %4</source>
        <translation>No difference in what is checked: %1, %2, %3; not checked: %4</translation>
    </message>
    <message>
        <source>Fin d&apos;un message commencé avant l&apos;écoute (« %1 ») : pas jugée ; en attente du message suivant</source>
        <translation>End of a message begun before listening (“%1”): not judged; waiting for the next message</translation>
    </message>
    <message>
        <source>%1 Hz mesurés ; rien n&apos;est vérifié</source>
        <translation>%1 Hz measured; nothing is checked</translation>
    </message>
    <message>
        <source>deux tonalités entendues : %1 Hz et %2 Hz</source>
        <translation>two tones heard: %1 Hz and %2 Hz</translation>
    </message>
    <message>
        <source>le niveau de la tonalité bat (creux de %1 %) : une seconde tonalité à quelques hertz ou moins l&apos;accompagne ; lecture douteuse</source>
        <translation>the tone’s level beats (dips of %1 %): a second tone within a few hertz goes with it; the reading is in doubt</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, à mi-chemin entre %2 et %3 : lecture ambiguë</source>
        <translation>%1 Hz measured, halfway between %2 and %3: ambiguous reading</translation>
    </message>
    <message>
        <source>%1 Hz mesurés, %2 attendus</source>
        <translation>%1 Hz measured, %2 expected</translation>
    </message>
    <message>
        <source>Rien d&apos;utilisable entendu : %1 Hz mesurés, hors de la plage mesurée (%2 à %3 Hz)</source>
        <translation>Nothing usable heard: %1 Hz measured, outside the measured range (%2 to %3 Hz)</translation>
    </message>
</context>
<context>
    <name>Watch</name>
    <message>
        <source>Trou dans l&apos;écoute de %1 à %2 (%3 s sans son) : reprise</source>
        <translation>Gap in the listening from %1 to %2 (%3 s without sound): resumed</translation>
    </message>
    <message>
        <source>Identification manquante : attendue à %1, rien entendu jusqu&apos;à la fin de l&apos;écoute (%2)</source>
        <translation>Identification missing: expected at %1, nothing heard until the end of the listening (%2)</translation>
    </message>
    <message>
        <source>Identification attendue à %1, pendant un trou dans l&apos;écoute : non vérifiée</source>
        <translation>Identification expected at %1, during a gap in the listening: not checked</translation>
    </message>
    <message>
        <source>Identification manquante : attendue à %1, rien entendu</source>
        <translation>Identification missing: expected at %1, nothing heard</translation>
    </message>
    <message>
        <source>Intervalle : non vérifié (aucun attendu)</source>
        <translation>Interval: not checked (none expected)</translation>
    </message>
    <message>
        <source>Intervalle : premier message entendu, la suivante est attendue à %1</source>
        <translation>Interval: first message heard, the next one is expected at %1</translation>
    </message>
    <message>
        <source>À l&apos;heure : attendue à %1 (écart %2 s)</source>
        <translation>On time: expected at %1 (off by %2 s)</translation>
    </message>
    <message>
        <source>En retard de %1 s : attendue à %2 (tolérance %3 s)</source>
        <translation>Late by %1 s: expected at %2 (tolerance %3 s)</translation>
    </message>
    <message>
        <source>En avance de %1 s : attendue à %2 (tolérance %3 s)</source>
        <translation>Early by %1 s: expected at %2 (tolerance %3 s)</translation>
    </message>
</context>
<context>
    <name>WavFile</name>
    <message>
        <source>Impossible d&apos;enregistrer le fichier %1 : %2</source>
        <translation>Cannot save the file %1: %2</translation>
    </message>
    <message>
        <source>le son est trop long pour un fichier WAV</source>
        <translation>the sound is too long for a WAV file</translation>
    </message>
</context>
<context>
    <name>WavReader</name>
    <message>
        <source>ce n&apos;est pas un fichier WAV</source>
        <translation>it is not a WAV file</translation>
    </message>
    <message>
        <source>le fichier est tronqué : pas de données sonores</source>
        <translation>the file is truncated: no sound data</translation>
    </message>
    <message>
        <source>format non pris en charge : en-tête « fmt » de %1 octets</source>
        <translation>unsupported format: “fmt” header of %1 bytes</translation>
    </message>
    <message>
        <source>le fichier est tronqué : en-tête incomplet</source>
        <translation>the file is truncated: incomplete header</translation>
    </message>
    <message>
        <source>format non pris en charge : en-tête étendu incomplet</source>
        <translation>unsupported format: incomplete extended header</translation>
    </message>
    <message>
        <source>format non pris en charge : échantillons de %1 bits</source>
        <translation>unsupported format: %1-bit samples</translation>
    </message>
    <message>
        <source>format non pris en charge : échantillons flottants de %1 bits</source>
        <translation>unsupported format: %1-bit floating-point samples</translation>
    </message>
    <message>
        <source>format non pris en charge : codage %1 (seul le PCM est lu)</source>
        <translation>unsupported format: encoding %1 (only PCM is read)</translation>
    </message>
    <message>
        <source>format non pris en charge : %1 voies (de 1 à %2)</source>
        <translation>unsupported format: %1 channels (1 to %2)</translation>
    </message>
    <message>
        <source>fréquence d&apos;échantillonnage de %1 Hz hors de %2 à %3 Hz</source>
        <translation>sample rate of %1 Hz outside %2 to %3 Hz</translation>
    </message>
    <message>
        <source>format non pris en charge : blocs de %1 octets pour %2 voies de %3 bits</source>
        <translation>unsupported format: %1-byte blocks for %2 channels of %3 bits</translation>
    </message>
    <message>
        <source>lecture impossible : %1</source>
        <translation>cannot read: %1</translation>
    </message>
    <message>
        <source>le fichier est tronqué : %1 échantillons sur %2</source>
        <translation>the file is truncated: %1 samples of %2</translation>
    </message>
    <message>
        <source>le fichier est tronqué : échantillon incomplet à la fin</source>
        <translation>the file is truncated: incomplete sample at the end</translation>
    </message>
    <message>
        <source>Impossible de lire l&apos;enregistrement « %1 » : %2</source>
        <translation>Cannot read the recording “%1”: %2</translation>
    </message>
    <message>
        <source>le fichier est trop grand (plus de %1 Mo)</source>
        <translation>the file is too large (more than %1 MB)</translation>
    </message>
    <message>
        <source>le bloc « %1 » a une taille impaire sans l&apos;octet de remplissage qui doit la suivre</source>
        <translation>the chunk “%1” has an odd size without the padding byte that must follow it</translation>
    </message>
    <message>
        <source>le fichier a deux en-têtes « fmt » : son format est ambigu</source>
        <translation>the file has two “fmt” headers: its format is ambiguous</translation>
    </message>
    <message>
        <source>les données sonores précèdent l&apos;en-tête « fmt »</source>
        <translation>the sound data comes before the “fmt” header</translation>
    </message>
    <message>
        <source>format non pris en charge : bloc « %1 » de %2 octets avant le son (au plus %3 Mo d&apos;informations y sont sautés)</source>
        <translation>unsupported format: chunk “%1” of %2 bytes before the sound (at most %3 MB of information is skipped there)</translation>
    </message>
</context>
</TS>
