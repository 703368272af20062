// help_screen.cpp: the help picture with its way back.
#include "screens.h"

// Shows a still picture until ESC is down and tells the same content as text. help_screen runs the
// sequence: enter loads the picture into the state, each pass draws it into the shared buffer,
// passes on the text and shows the buffer, and leave frees the picture. The text is built from the
// colour code tables, so a change to those tables alters the words but not the loaded picture.
enum { PICTURE_X = 45, PICTURE_Y = 15, HINT_X = 300, HINT_Y = 470 };

static const char BACK_HINT[] = "Zurueck ESC";

// gelb, violett, rot, gold: 47 x 100 Ohm, 5 %, in 4 rings.
const RingSetting HELP_EXAMPLE = {3, 7, 0, 4, 1};

void draw_help_frame(BITMAP *bmp, const HelpScreenState &state)
{
    if (state.picture)
        blit(state.picture, bmp, 0, 0, PICTURE_X, PICTURE_Y, state.picture->w, state.picture->h);
    textout(bmp, font, BACK_HINT, HINT_X, HINT_Y, PAL_GREEN);
}

void help_frame(const HelpScreenState &state)
{
    clear_to_color(buffer, BACKGROUND_COLOUR);
    draw_help_frame(buffer, state);
}

// A missing or unusable picture leaves the cleared screen with its hint.
HelpScreenState help_screen_enter() { return {load_help_picture()}; }

void help_screen_leave(HelpScreenState &state)
{
    if (state.picture)
        destroy_bitmap(state.picture);
    // With the pointer cleared, a second leave frees nothing and a later draw skips the blit.
    state.picture = nullptr;
}

// The card of hilf.bmp in words, from the tables it is drawn from: each colour's digit,
// multiplier and tolerance, the example, the keys; then the way back.
std::string help_screen_text()
{
    std::string text = "Hilfe: Farbcode für Widerstände. Je Farbe Ziffer, Multiplikator, Toleranz:";
    for (const ColourName &entry : colour_names) {
        const ColourCodeRow row = colour_code_row(entry);
        text += std::string(" ") + row.name + ": " + row.digit + ", " + row.multiplier + ", " +
                row.tolerance + ".";
    }
    const RingSetting &example = HELP_EXAMPLE;
    const RingVariant &variant = ring_variant(HELP_EXAMPLE_VARIANT);
    const ResistorValue value = evaluate_rings(example, variant.rings);
    text += " Beispiel (" + std::to_string(variant.rings) + " Ringe):";
    for (int i = 0; i < variant.rings; i++)
        text += std::string(" ") + colour_name(ring_colour(ring_role(variant, i), example));
    text += " = ";
    for (int i = 0; i < digit_rings(variant.rings); i++)
        text += digit_labels[ring_digit(ring_role(variant, i), example)];
    text += std::string(" ") + multiplier_labels[example.multiplier] + " = " +
            std::to_string(static_cast<long long>(value.nominal)) + " Ohm, " +
            tolerance_labels[example.tolerance] + ".";
    for (const RingVariant &row : RING_VARIANTS)
        text += " " + std::to_string(row.rings) + " Ringe: " + ring_help_text(row.rings) + ".";
    return text + " " + BACK_HINT + ".";
}

void help_screen()
{
    HelpScreenState state = help_screen_enter();
    tell_help(help_screen_text(), BACK_HINT);
    while (!key[KEY_ESC]) {
        help_frame(state);
        show_buffer();
    }
    help_screen_leave(state);
}
