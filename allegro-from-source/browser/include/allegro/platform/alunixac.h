/* alunixac.h for the browser build (emscripten): what Allegro's Unix configuration would find
 * in emscripten's C library, with no threads, no X11, no modules, no console or sound drivers:
 * the platform's drivers are the browser layer's (browser/browser.c). */
#define ALLEGRO_COLOR8
#define ALLEGRO_COLOR16
#define ALLEGRO_COLOR24
#define ALLEGRO_COLOR32

#define ALLEGRO_HAVE_DIRENT_H
#define ALLEGRO_HAVE_INTTYPES_H
#define ALLEGRO_HAVE_STDINT_H
#define ALLEGRO_HAVE_SYS_STAT_H
#define ALLEGRO_HAVE_SYS_TIME_H
#define ALLEGRO_HAVE_SYS_UTSNAME_H

#define ALLEGRO_HAVE_MEMCMP
#define ALLEGRO_HAVE_MKSTEMP
#define ALLEGRO_HAVE_SYSCONF

#define ALLEGRO_LITTLE_ENDIAN
#define ALLEGRO_NO_ASM

/* Define as the return type of signal handlers (`int' or `void'). */
#define RETSIGTYPE void
