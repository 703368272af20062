// The screens' printed texts as they are spoken: each sign and unit a word, decimal commas, no
// zeros that say nothing, lists parted, everything else as printed.
#include "screens.h"

#include <gtest/gtest.h>

TEST(SpokenText, PrintedTextsBecomeWords)
{
    const struct {
        const char *printed;
        const char *spoken;
    } cases[] = {
        {"R = 4700.0 Ohm. Rmin= 4465.00 Ohm. Rmax= 4935.50 Ohm.",
         "R = 4700 Ohm. R min = 4465 Ohm. R max = 4935,5 Ohm."},
        {"Multi= x 0.01 Ohm. Toleranz= 0.25%.",
         "Multiplikator: mal 0,01 Ohm. Toleranz: 0,25 Prozent."},
        {"x 1 kOhm, x 10 MOhm, x 1 GOhm", "mal 1 Kiloohm, mal 10 Megaohm, mal 1 Gigaohm"},
        {"Menü: Tarvolin 4Ringe ausgewählt (1 von 4: Tarvolin 5Ringe, Hilfe).",
         "Menü: Tarvolin 4 Ringe ausgewählt (1 von 4: Tarvolin 5 Ringe, Hilfe)."},
        {"Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R.",
         "Ändern der Ringe mit den Tasten 1, 2, 3, 4 beziehungsweise Q, W, E, R."},
        {"weiß: 9, x 1 GOhm, -. Zurueck ESC.", "weiß: 9, mal 1 Gigaohm, keine. Zurück (Escape)."},
        {"Ziffern = 4 7 0. R = 998999982080.0 Ohm.", "Ziffern = 4 7 0. R = 998999982080 Ohm."},
        {"10% 1.5x Ringe: 3.", "10 Prozent 1.5x Ringe: 3."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(spoken(c.printed), c.spoken) << c.printed;
}
