/*
 * Words a session's missing notes as sentences for the page and the console, and as suggestions of
 * what to do. missingNoteSentences is the one source of the sentences, so the HTML and the text
 * differ only in escaping and layout. addMissingSuggestions goes over the same notes by itself and
 * appends to the caller's list.
 */
#include "missing_notes.h"

#include "text_escape.h"

// Record texts go into the sentences as they were read, so a caller must escape them or make them
// printable before output.
std::vector<std::string> missingNoteSentences(const RecordSession& session)
{
    std::vector<std::string> sentences;
    for (const MissingNote& note : session.missingNotes) {
        // The last two branches take any other event for a driver note, and any cause but SafeMode
        // for a driver switched off. A new event or cause needs a branch ahead of them.
        if (note.event == RecordEvent::Missing)
            sentences.push_back("No " + note.slot + " device when the session counted: " +
                                note.serial + " was the " + note.slot + " on " + note.lastSeen +
                                ".");
        else if (note.event == RecordEvent::BaseStations)
            sentences.push_back(std::to_string(note.seen) + " of " +
                                std::to_string(note.remembered) + " base stations seen: " +
                                listed(note.missing) + " missing.");
        else if (note.why == DriverBlockCause::SafeMode)
            sentences.push_back("The runtime blocked the driver " + note.driver +
                                " (safe mode): its devices could not connect.");
        else
            sentences.push_back("The driver " + note.driver +
                                " was switched off in the runtime's settings: its devices could "
                                "not connect.");
    }
    return sentences;
}

std::string missingNotesHtml(const RecordSession& session)
{
    const std::vector<std::string> sentences = missingNoteSentences(session);
    if (sentences.empty())
        return {};
    // The list style of what to try, so that a page without these lines is as it was.
    std::string html = "<ul class=\"try missing\">\n";
    // Escaping is done once, on the finished sentence; escaping the parts as well would garble a
    // serial that holds an ampersand.
    for (const std::string& sentence : sentences)
        html += "<li>" + escapeHtml(sentence) + "</li>\n";
    return html + "</ul>\n";
}

std::string missingNotesText(const RecordSession& session)
{
    std::string text;
    for (const std::string& sentence : missingNoteSentences(session))
        text += "  " + printable(sentence) + "\n";
    return text;
}

void addMissingSuggestions(const RecordSession& session, std::vector<Suggestion>& suggestions)
{
    // Devices and stations are gathered over all notes for one suggestion each, while a driver's
    // is added at once. Two missing devices and one blocked driver thus add two suggestions, the
    // driver's first.
    std::vector<std::string> devices, stations;
    for (const MissingNote& note : session.missingNotes) {
        if (note.event == RecordEvent::Missing)
            devices.push_back(note.serial + " (" + note.slot + ")");
        else if (note.event == RecordEvent::BaseStations)
            stations.insert(stations.end(), note.missing.begin(), note.missing.end());
        else if (note.why == DriverBlockCause::SafeMode)
            suggestions.push_back(
                {"Enable the driver " + note.driver +
                     " again in the runtime's add-on settings and restart the runtime: it was "
                     "blocked in safe mode, which the runtime turns on after a driver crashed.",
                 {}});
        else
            suggestions.push_back({"Switch the driver " + note.driver +
                                       " on again in the runtime's add-on settings if its "
                                       "devices are to be used.",
                                   {}});
    }
    if (!devices.empty())
        suggestions.push_back(
            {"Switch on " + listed(devices) + " before the next session, or pair " +
                 (devices.size() == 1 ? "it" : "them") +
                 " again in the runtime's device settings: " +
                 (devices.size() == 1 ? "it was" : "they were") +
                 " not there while the headset was worn.",
             {}});
    // A base station note with an empty missing list adds nothing here, though it still gets its
    // sentence.
    if (!stations.empty())
        suggestions.push_back(
            {std::string("Check the power of the base station") +
                 (stations.size() == 1 ? " " : "s ") + listed(stations) +
                 ": with one missing the others still track, but worse.",
             {}});
}
