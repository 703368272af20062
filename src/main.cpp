// main.cpp: the program's entry, above all its parts: it brings the program up and opens the menu.
#include "app.h"
#include "data_files.h"
#include "screens.h"

int main(int argc, char **argv)
{
    run_trial_if_asked(argc, argv);
    init_system(GFX_AUTODETECT_WINDOWED, 640, 480);
    main_menu();
    return 0;
}
END_OF_MAIN()
