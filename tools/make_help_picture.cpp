// make_help_picture: draws the help picture, a reference card of the colour code, from the
// calculator's own tables, so that card and program cannot disagree; written in the program's
// own form, with the writer that the trial's child uses.
#include "screens.h"

#include "own_form.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

enum { CARD_W = 590, CARD_H = 450, MARGIN = 12 };
enum { CARD_PAPER = PAL_WHITE, CARD_INK = PAL_BLACK, CARD_HEADING = PAL_BLUE };

// Table columns: swatch, name, digit, multiplier, tolerance.
enum { SWATCH_X = MARGIN, NAME_X = 60, DIGIT_X = 160, MULTIPLIER_X = 240, TOLERANCE_X = 400 };
// A swatch starts 2 pixels above its row's y and is 12 high, which leaves 5 pixels free before the
// next one.
enum { TABLE_Y = 56, ROW_H = 17, SWATCH_W = 36, SWATCH_H = 12 };

// The card's fonts have ASCII only: umlauts and sharp s written out ("gruen", "weiss").
static std::string ascii_name(int colour)
{
    // An umlaut may take several bytes in a string, so the replacement below goes by the
    // spelling's length, not by one character.
    static const char *const SPELLINGS[][2] = {{"ü", "ue"}, {"ß", "ss"}};
    std::string name = colour_name(colour);
    for (const auto &spelling : SPELLINGS) {
        for (size_t at; (at = name.find(spelling[0])) != std::string::npos;)
            name.replace(at, std::strlen(spelling[0]), spelling[1]);
    }
    return name;
}

// Allegro's rectangles include both corners, hence the - 1. The outline comes last, so a swatch in
// the paper's own colour still shows.
static void swatch(BITMAP *card, int x, int y, int w, int h, int colour)
{
    rectfill(card, x, y, x + w - 1, y + h - 1, colour);
    rect(card, x, y, x + w - 1, y + h - 1, CARD_INK);
}

static int draw_table(BITMAP *card)
{
    textout_ex(card, font, "Farbe", NAME_X, TABLE_Y, CARD_HEADING, -1);
    textout_ex(card, font, "Ziffer", DIGIT_X, TABLE_Y, CARD_HEADING, -1);
    textout_ex(card, font, "Multiplikator", MULTIPLIER_X, TABLE_Y, CARD_HEADING, -1);
    textout_ex(card, font, "Toleranz", TOLERANCE_X, TABLE_Y, CARD_HEADING, -1);
    int y = TABLE_Y + ROW_H;
    hline(card, MARGIN, y - 5, CARD_W - MARGIN, CARD_INK);
    for (const ColourName &entry : colour_names) {
        const ColourCodeRow row = colour_code_row(entry);
        swatch(card, SWATCH_X, y - 2, SWATCH_W, SWATCH_H, row.colour);
        textout_ex(card, font, ascii_name(row.colour).c_str(), NAME_X, y, CARD_INK, -1);
        textout_ex(card, font, row.digit, DIGIT_X + 16, y, CARD_INK, -1);
        textout_ex(card, font, row.multiplier, MULTIPLIER_X, y, CARD_INK, -1);
        textout_ex(card, font, row.tolerance, TOLERANCE_X, y, CARD_INK, -1);
        y += ROW_H;
    }
    hline(card, MARGIN, y, CARD_W - MARGIN, CARD_INK);
    return y + 12;
}

static int draw_example(BITMAP *card, int y)
{
    const RingVariant &variant = ring_variant(HELP_EXAMPLE_VARIANT);
    textprintf_ex(card, font, MARGIN, y, CARD_HEADING, -1, "Beispiel (%i Ringe)", variant.rings);
    y += 16;
    const int body_x = MARGIN + 30, body_w = 120, body_h = 30;
    hline(card, MARGIN, y + body_h / 2, body_x + body_w + 30, CARD_INK);
    rectfill(card, body_x, y, body_x + body_w, y + body_h, BODY_COLOUR);
    rect(card, body_x, y, body_x + body_w, y + body_h, CARD_INK);
    std::string names, digits;
    int x = body_x + 14;
    for (int i = 0; i < variant.rings; i++) {
        const int colour = ring_colour(ring_role(variant, i), HELP_EXAMPLE);
        rectfill(card, x, y, x + 12, y + body_h, colour);
        x += 26;
        names += (i ? " " : "") + ascii_name(colour);
    }
    for (int i = 0; i < digit_rings(variant.rings); i++)
        digits += digit_labels[ring_digit(ring_role(variant, i), HELP_EXAMPLE)];
    const ResistorValue value = evaluate_rings(HELP_EXAMPLE, variant.rings);
    textout_ex(card, font, names.c_str(), body_x + body_w + 44, y + 4, CARD_INK, -1);
    textprintf_ex(card, font, body_x + body_w + 44, y + 18, CARD_INK, -1, "= %s %s = %.0f Ohm, %s",
                  digits.c_str(), multiplier_labels[HELP_EXAMPLE.multiplier],
                  static_cast<double>(value.nominal), tolerance_labels[HELP_EXAMPLE.tolerance]);
    return y + body_h + 16;
}

enum { KEY_LINE_H = 13 };

static void draw_keys(BITMAP *card, int y)
{
    textout_ex(card, font, "Tasten", MARGIN, y, CARD_HEADING, -1);
    y += 16;
    textout_ex(card, font, "Menue:   Pfeil hoch/runter waehlt, Enter startet", MARGIN, y, CARD_INK,
               -1);
    for (const RingVariant &variant : RING_VARIANTS) {
        y += KEY_LINE_H;
        textprintf_ex(card, font, MARGIN, y, CARD_INK, -1, "%i Ringe: %s", variant.rings,
                      ring_help_text(variant.rings));
    }
    y += KEY_LINE_H;
    textout_ex(card, font, "Obere Taste: naechste Farbe, untere: vorige Farbe", MARGIN, y, CARD_INK,
               -1);
    y += KEY_LINE_H;
    textout_ex(card, font, "F1 oder linke Maustaste: Hilfe,  ESC: zurueck", MARGIN, y, CARD_INK,
               -1);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_picture FONTS.dat OUT.bmp\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_palette(default_palette);
    DATAFILE *fonts = load_datafile(argv[1]);
    if (!fonts) {
        std::fprintf(stderr, "make_help_picture: cannot load %s\n", argv[1]);
        return 1;
    }
    BITMAP *card = create_bitmap_ex(8, CARD_W, CARD_H);
    clear_to_color(card, CARD_PAPER);
    rect(card, 0, 0, CARD_W - 1, CARD_H - 1, CARD_INK);
    textout_centre_ex(card, static_cast<FONT *>(fonts[1].dat), "Farbcode fuer Widerstaende",
                      CARD_W / 2, MARGIN, CARD_INK, -1);

    int y = draw_table(card);
    y = draw_example(card, y);
    draw_keys(card, y);

    std::vector<unsigned char> form;
    std::FILE *out = write_picture_form(card, form) ? std::fopen(argv[2], "wb") : nullptr;
    const bool written = out && std::fwrite(form.data(), 1, form.size(), out) == form.size();
    const int status = !out || std::fclose(out) != 0 || !written;
    if (status)
        std::fprintf(stderr, "make_help_picture: cannot write %s\n", argv[2]);
    destroy_bitmap(card);
    unload_datafile(fonts);
    return status;
}
