// spoken_text.cpp: what the screens say to a screen reader. The screens print their texts for
// the eye ("Rmin= 4465.00 Ohm", "x 1 kOhm", "4Ringe"); read out as written, a speech synthesiser
// spells them or reads "4465 Komma 0 0". Here they become words to be spoken, and each screen
// tells its controls and what changed in a frame.
#include "screens.h"

#include <cstdio>

namespace {

struct SpokenWord {
    const char *printed;
    const char *spoken;
};

// The printed words of the screens' texts that a synthesiser would misread, as they are said.
// clang-format off
const SpokenWord SPOKEN_WORDS[] = {
    {"Rmin=", "R min ="},        {"Rmax=", "R max ="},  {"Multi=", "Multiplikator:"},
    {"Toleranz=", "Toleranz:"},  {"x", "mal"},          {"kOhm", "Kiloohm"},
    {"MOhm", "Megaohm"},         {"GOhm", "Gigaohm"},   {"ESC", "(Escape)"},
    {"Zurueck", "Zurück"},       {"Aendern", "Ändern"}, {"bzw.", "beziehungsweise"},
    {"-", "keine"},
};
// clang-format on

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number as the screens print it ("4700.0", "0.25%") with a decimal comma and without the
// zeros after it that say nothing ("4700", "0,25 Prozent"); a count run into its word ("4Ringe")
// parted from it. Anything else stays as it is.
std::string spoken_number(const std::string &word)
{
    size_t at = 0;
    while (at < word.size() && is_digit(word[at]))
        at++;
    if (at == 0)
        return word;
    if (at < word.size() && word[at] != '.' && word[at] != '%')
        return word.substr(0, at) + " " + word.substr(at);
    std::string whole = word.substr(0, at);
    std::string fraction;
    if (at < word.size() && word[at] == '.') {
        const size_t start = ++at;
        while (at < word.size() && is_digit(word[at]))
            at++;
        fraction = word.substr(start, at - start);
        fraction.erase(fraction.find_last_not_of('0') + 1);
    }
    const bool percent = at < word.size() && word[at] == '%';
    if (at + (percent ? 1 : 0) != word.size())
        return word;
    return whole + (fraction.empty() ? "" : "," + fraction) + (percent ? " Prozent" : "");
}

std::string spoken_word(const std::string &word)
{
    for (const SpokenWord &entry : SPOKEN_WORDS) {
        if (word == entry.printed)
            return entry.spoken;
    }
    // The word inside its brackets and its sentence's marks.
    const size_t begin = word.find_first_not_of('(');
    const size_t end = word.find_last_not_of(".,:)") + 1;
    if (begin == std::string::npos || end <= begin)
        return word;
    if (begin > 0 || end < word.size())
        return word.substr(0, begin) + spoken_word(word.substr(begin, end - begin)) +
               word.substr(end);
    // A list without spaces ("1,2,3,4", "Q,W,E,R"), item by item.
    const size_t comma = word.find(',');
    if (comma != std::string::npos)
        return spoken_word(word.substr(0, comma)) + ", " + spoken_word(word.substr(comma + 1));
    return spoken_number(word);
}

// Joins the lines for tell_controls.
std::string lines(const std::vector<std::string> &texts)
{
    std::string joined;
    for (const std::string &text : texts)
        joined += (joined.empty() ? "" : "\n") + text;
    return joined;
}

} // namespace

std::string spoken(const std::string &printed)
{
    std::string text;
    size_t start = 0;
    for (;;) {
        const size_t space = printed.find(' ', start);
        text += spoken_word(printed.substr(start, space - start));
        if (space == std::string::npos)
            return text;
        text += ' ';
        start = space + 1;
    }
}

void tell_menu(const std::string &screen_text, const std::vector<std::string> &labels,
               int selection, int before)
{
    std::vector<std::string> items;
    for (const std::string &label : labels)
        items.push_back(spoken(label));
    tell_screen_text(spoken(screen_text).c_str());
    tell_controls(CONTROLS_CHOICES, lines(items).c_str(), nullptr, selection);
    if (selection != before)
        tell_change(items[selection].c_str());
}

// Each ring says its role and colour, then the value with its tolerance: stepping a ring is
// heard as "Ring 3, Multiplikator: rot. R = 4700 Ohm, 5 Prozent".
void tell_rings(const std::string &screen_text, const std::vector<std::string> &rings,
                const std::vector<int> &rows, int changed, const ResistorValue &value,
                int tolerance)
{
    char nominal[64];
    std::snprintf(nominal, sizeof nominal, "%.1f", static_cast<double>(value.nominal));
    const std::string said_value =
        "R = " + spoken_number(nominal) + " Ohm, " + spoken_number(tolerance_labels[tolerance]);
    std::vector<std::string> steppers;
    for (const std::string &ring : rings)
        steppers.push_back(spoken(ring) + ". " + said_value);
    tell_screen_text(spoken(screen_text).c_str());
    tell_controls(CONTROLS_STEPPERS, lines(steppers).c_str(), rows.data(), 0);
    if (changed >= 0)
        tell_change(steppers[changed].c_str());
}

// Said once, when the screen shows: the card in words, after the way back.
void tell_help(const std::string &screen_text, const char *back)
{
    const std::string text = spoken(screen_text);
    tell_screen_text(text.c_str());
    tell_controls(CONTROLS_BACK, spoken(back).c_str(), nullptr, 0);
    tell_change(text.c_str());
}
