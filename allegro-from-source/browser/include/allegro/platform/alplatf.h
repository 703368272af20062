/* alplatf.h for the browser build (emscripten): the generic Unix platform of Allegro 4.4,
 * without assembler. Put first on the include path in place of the one that Allegro's CMake
 * would generate (allegro-from-source/build-allegro.sh browser). */
#define ALLEGRO_UNIX

/* These are always defined now. */
#define ALLEGRO_NO_ASM
#define ALLEGRO_USE_C
