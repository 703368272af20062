/* browser.c: Allegro 4.4's platform drivers for the browser (emscripten), built into liballeg.a
 * with the library's portable C sources by build-allegro.sh browser. The page (its script,
 * packaging/web/page.js) keeps a queue of input events and the canvas; this layer reads the one
 * and draws into the other:
 *
 * - system driver: the program's name, allegro_message as the page's modal box, which the
 *   program waits for (ASYNCIFY) as it waits for a message box on the desktop;
 * - gfx driver (windowed): the screen is a memory bitmap of 8 bits; each blit onto it and each
 *   palette change puts the screen on the canvas, each pixel through the palette to RGBA, whose
 *   6-bit components are widened to 8 as the X11 port widens them (colconv.c: c << 2 | c >> 4),
 *   in the boxes of the pixels that changed since the last frame (all of them after a palette
 *   change), nothing where none did, and lets the browser run (a yield), after a wait for the
 *   browser's next frame where the frame did not wait for it itself; vsync waits for the browser's next frame; an idle program waits longer, until input
 *   comes;
 * - keyboard driver: KeyboardEvent.code to Allegro's scancodes;
 * - mouse driver: button 0 of the canvas as the left button;
 * - timer driver: the library's timers driven from the clock at each yield.
 *
 * Input reaches key[] and mouse_b at the yield of each show_buffer, between frames, as the
 * library's own input threads would deliver it on the desktop; each change of a key waits for a
 * frame of its own (take_events). */
#include <emscripten.h>
#include <stdlib.h>
#include <string.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"

#define SYSTEM_BROWSER AL_ID('B', 'R', 'W', 'S')
#define GFX_BROWSER AL_ID('B', 'R', 'W', 'G')
#define KEYBOARD_BROWSER AL_ID('B', 'R', 'W', 'K')
#define MOUSE_BROWSER AL_ID('B', 'R', 'W', 'M')
#define TIMER_BROWSER AL_ID('B', 'R', 'W', 'T')

/* The page's parts that this layer calls: its hooks on Module, set by page.js. */
EM_JS(void, browser_show_message, (const char *text), {
   if (Module.tarvolinShowMessage)
      Module.tarvolinShowMessage(UTF8ToString(text));
});
EM_JS(int, browser_message_open, (void), {
   return Module.tarvolinMessageOpen && Module.tarvolinMessageOpen() ? 1 : 0;
});
EM_JS(void, browser_open_screen, (int w, int h), {
   if (Module.tarvolinOpenScreen)
      Module.tarvolinOpenScreen(w, h);
});
/* A frame presented: its pixels and the boxes in which they changed since the last frame, each
 * four numbers (left, top, right, bottom: [left, right) x [top, bottom)), or NULL where none did. */
EM_JS(void, browser_put_screen, (const unsigned char *rgba, int w, int h, const int *boxes,
                                 int count), {
   if (!Module.tarvolinPutScreen)
      return;
   var list = [];
   for (var i = 0; i < count; i++) {
      var at = (boxes >> 2) + 4 * i;
      list.push({ left: HEAP32[at], top: HEAP32[at + 1], right: HEAP32[at + 2],
                  bottom: HEAP32[at + 3] });
   }
   Module.tarvolinPutScreen(rgba ? HEAPU8.subarray(rgba, rgba + w * h * 4) : null, w, h,
                            rgba ? list : null);
});
/* Waits for the browser's next frame (requestAnimationFrame); in a hidden page, whose frames
 * stop, for a tenth of a second instead, so the program goes on slowly there. An idle program
 * (no input, no change on the screen for a while) waits `idle_ms` instead, until the page's next
 * input wakes it (Module.tarvolinWake, which the page calls with each event it queues). */
EM_JS(void, browser_wait_frame, (int idle_ms), {
   Asyncify.handleSleep(function(wake_up) {
      var done = false;
      function once() {
         if (!done) {
            done = true;
            Module.tarvolinWake = null;
            wake_up();
         }
      }
      if (idle_ms > 0) {
         Module.tarvolinWake = once;
         setTimeout(once, idle_ms);
         return;
      }
      if (typeof requestAnimationFrame === 'function' && !document.hidden)
         requestAnimationFrame(once);
      setTimeout(once, document.hidden ? 100 : 50);
   });
});
/* The next input event as three numbers (kind, code, character) in `event`, or 0 for none. */
EM_JS(int, browser_next_event, (int *event), {
   var queue = Module.tarvolinEvents;
   if (!queue || !queue.length)
      return 0;
   var e = queue.shift();
   HEAP32[event >> 2] = e[0];
   HEAP32[(event >> 2) + 1] = e[1];
   HEAP32[(event >> 2) + 2] = e[2];
   return 1;
});
EM_JS(void, browser_put_back_event, (int kind, int code, int character), {
   Module.tarvolinEvents.unshift([ kind, code, character ]);
});
EM_JS(void, browser_clear_events, (void), {
   if (Module.tarvolinEvents)
      Module.tarvolinEvents.length = 0;
});
EM_JS(void, browser_map_key, (const char *code, int scancode, int own), {
   Module.tarvolinKeyMap = Module.tarvolinKeyMap || {};
   Module.tarvolinKeyMap[UTF8ToString(code)] = [ scancode, own ];
});

enum { EVENT_KEY = 1, EVENT_MOUSE_BUTTON = 2, EVENT_RELEASE_ALL = 3 };

/* ------------------------------------------------------------------ the yield and input */

static int keyboard_on, mouse_on, timer_on;
static double clock_ms;

/* A program is idle after IDLE_FRAMES frames in a row without input and without a change on the
 * screen; then it waits IDLE_WAIT_MS between frames instead of one display frame, until input
 * comes. The next frame after the input sees it as it would have (the wait ends at once). */
enum { IDLE_FRAMES = 30, IDLE_WAIT_MS = 1000 };
static int quiet_frames;

static void wait_frame(void)
{
   browser_wait_frame(quiet_frames >= IDLE_FRAMES ? IDLE_WAIT_MS : 0);
}

static void release_everything(void)
{
   int k;
   if (keyboard_on) {
      for (k = 1; k < KEY_MAX; k++) {
         if (key[k])
            _handle_key_release(k);
      }
   }
   if (mouse_on && _mouse_b) {
      _mouse_b = 0;
      _handle_mouse_input();
   }
}

/* The events that came since the last yield. An event of a key (or the button) that has changed
 * already among them waits for the next yield, so that the program sees each stroke down for a
 * frame at least and up again, as the desktop's input threads, which take events as they come,
 * let it see a stroke of a tenth of a second however late the program's frame comes. */
static void take_events(void)
{
   unsigned char changed[KEY_MAX] = { 0 };
   int button_changed = FALSE, any_changed = FALSE;
   int e[3];
   while (browser_next_event(e)) {
      quiet_frames = 0;
      if (e[0] == EVENT_KEY && keyboard_on && e[1] > 0 && e[1] < KEY_MAX) {
         if (changed[e[1]]) {
            browser_put_back_event(e[0], e[1], e[2]);
            return;
         }
         changed[e[1]] = 1;
         any_changed = TRUE;
         if (e[2] >= 0)
            _handle_key_press(e[2] > 0 ? e[2] - 1 : -1, e[1]);
         else
            _handle_key_release(e[1]);
      }
      else if (e[0] == EVENT_MOUSE_BUTTON && mouse_on) {
         if (button_changed) {
            browser_put_back_event(e[0], e[1], e[2]);
            return;
         }
         button_changed = any_changed = TRUE;
         _mouse_b = e[2] ? (_mouse_b | 1) : (_mouse_b & ~1);
         _handle_mouse_input();
      }
      else if (e[0] == EVENT_RELEASE_ALL) {
         /* It changes every key: after the others' changes, in a frame of its own. */
         if (any_changed) {
            browser_put_back_event(e[0], e[1], e[2]);
            return;
         }
         release_everything();
         memset(changed, 1, sizeof changed);
         button_changed = any_changed = TRUE;
      }
   }
}

static void run_timers(void)
{
   double now = emscripten_get_now();
   long ticks;
   if (!timer_on) {
      clock_ms = now;
      return;
   }
   /* Whole milliseconds, the rest kept for the next time. */
   ticks = (long)(now - clock_ms);
   if (ticks > 0) {
      clock_ms += ticks;
      /* A page left for long in the background does not call its timers for all of it. */
      if (ticks > 1000)
         ticks = 1000;
      _handle_timer_tick(MSEC_TO_TIMER(ticks));
   }
}

/* Lets the browser run: emscripten_sleep(0) comes back after the page's events and a
 * timeout; the input that came meanwhile goes into key[] and mouse_b. */
static void browser_yield(void)
{
   emscripten_sleep(0);
   run_timers();
   take_events();
}

/* The wait for the display (vsync) takes no input: a frame takes its input at its end, when it
 * is put on the screen, so that what came during the frame is there for the next frame's reads
 * all at once, however many times the frame waited. */
static void browser_yield_to_frame(void)
{
   wait_frame();
   run_timers();
}

/* ------------------------------------------------------------------ system driver */

static int sys_init(void)
{
   /* No console of a terminal to restore. */
   os_type = OSTYPE_UNIX;
   os_multitasking = TRUE;
   return 0;
}

static void sys_exit(void) {}

static void sys_get_executable_name(char *output, int size)
{
   _al_sane_strncpy(output, "/tarvolin", size);
}

/* The page's modal box; the program stops until it is closed, as on the desktop. Keys held
 * when it opened are let go, as a desktop window losing the focus to the box lets them go. */
static void sys_message(AL_CONST char *msg)
{
   char *text = malloc(ustrsizez(msg) * 4 + 1);
   if (!text)
      return;
   do_uconvert(msg, U_CURRENT, text, U_UTF8, ustrsizez(msg) * 4 + 1);
   browser_show_message(text);
   free(text);
   release_everything();
   while (browser_message_open()) {
      emscripten_sleep(20);
      browser_clear_events();
   }
   browser_clear_events();
   release_everything();
   run_timers();
}

static int sys_desktop_color_depth(void) { return 32; }

static int sys_get_desktop_resolution(int *width, int *height)
{
   *width = 640;
   *height = 480;
   return 0;
}

static void sys_yield_timeslice(void) { browser_yield(); }

SYSTEM_DRIVER system_browser = {
   SYSTEM_BROWSER, empty_string, empty_string, "Browser",
   sys_init, sys_exit, sys_get_executable_name,
   NULL,                        /* find_resource */
   NULL,                        /* set_window_title: the page has its own */
   NULL,                        /* set_close_button_callback */
   sys_message,
   NULL,                        /* assert */
   NULL, NULL,                  /* save_console_state, restore_console_state */
   NULL, NULL, NULL, NULL, NULL, /* bitmaps: the library's own */
   NULL,                        /* read_hardware_palette */
   NULL,                        /* set_palette_range */
   NULL,                        /* get_vtable */
   NULL,                        /* set_display_switch_mode */
   NULL,                        /* display_switch_lock */
   sys_desktop_color_depth, sys_get_desktop_resolution,
   NULL,                        /* get_gfx_safe_mode */
   sys_yield_timeslice,
   NULL, NULL, NULL, NULL,      /* mutexes: one thread */
   NULL, NULL, NULL, NULL, NULL, NULL, NULL /* driver lists: the ones below */
};

_DRIVER_INFO _system_driver_list[] = {
   { SYSTEM_BROWSER, &system_browser, TRUE },
   { SYSTEM_NONE, &system_none, FALSE },
   { 0, NULL, 0 }
};

/* ------------------------------------------------------------------ gfx driver */

static unsigned char *screen_pixels;
/* The 8-bit pixels last put on the canvas, to see whether a frame changed them. */
static unsigned char *shown_pixels;
static int palette_changed;
static unsigned char *screen_rgba;
static int screen_w, screen_h;
/* The palette as RGBA bytes, by index. */
static unsigned char palette_rgba[256][4];
static GFX_VTABLE screen_vtable;
static void (*memory_blit_from_memory)(BITMAP *, BITMAP *, int, int, int, int, int, int);

/* A frame whose pixels and palette are those shown already is neither converted nor drawn; of
 * another, only the boxes of the pixels that changed (all of them after a palette change): a box
 * for each band of changed rows, bands less than BOX_GAP_ROWS apart in one, at most MAX_BOXES. */
enum { MAX_BOXES = 8, BOX_GAP_ROWS = 8 };
static int boxes[MAX_BOXES][4];

static int changed_boxes(void)
{
   int count = 0, last_changed = -BOX_GAP_ROWS - 1, x, y;
   for (y = 0; y < screen_h; y++) {
      const unsigned char *a = screen_pixels + y * screen_w, *b = shown_pixels + y * screen_w;
      int *box;
      if (memcmp(a, b, screen_w) == 0)
         continue;
      if (y - last_changed > BOX_GAP_ROWS && count < MAX_BOXES) {
         box = boxes[count++];
         box[0] = screen_w;
         box[1] = y;
         box[2] = 0;
      }
      box = boxes[count - 1];
      box[3] = y + 1;
      last_changed = y;
      for (x = 0; x < box[0] && a[x] == b[x]; x++)
         ;
      if (x < box[0])
         box[0] = x;
      for (x = screen_w; x > box[2] && a[x - 1] == b[x - 1]; x--)
         ;
      if (x > box[2])
         box[2] = x;
   }
   return count;
}

static void put_screen(void)
{
   int count = 1, i, x, y;
   if (!screen_pixels)
      return;
   if (palette_changed) {
      boxes[0][0] = boxes[0][1] = 0;
      boxes[0][2] = screen_w;
      boxes[0][3] = screen_h;
   }
   else if ((count = changed_boxes()) == 0) {
      quiet_frames++;
      browser_put_screen(NULL, screen_w, screen_h, NULL, 0);
      return;
   }
   quiet_frames = 0;
   palette_changed = FALSE;
   for (i = 0; i < count; i++) {
      int left = boxes[i][0], right = boxes[i][2];
      for (y = boxes[i][1]; y < boxes[i][3]; y++) {
         const unsigned char *s = screen_pixels + y * screen_w + left;
         unsigned char *d = screen_rgba + ((size_t)y * screen_w + left) * 4;
         memcpy(shown_pixels + y * screen_w + left, s, right - left);
         for (x = left; x < right; x++, s++, d += 4)
            memcpy(d, palette_rgba[*s], 4);
      }
   }
   browser_put_screen(screen_rgba, screen_w, screen_h, &boxes[0][0], count);
}

/* Whether the frame being drawn has waited for the display (vsync) before its present. */
static int frame_waited;

/* The one way that a frame reaches the screen (show_buffer): then it goes on the canvas. A frame
 * that did not wait for the display (the menu's and the help screen's, which redraw as fast as
 * they can) waits at its present for the browser's next frame: the browser shows no more frames
 * than that, and an idle screen costs no more than a paced one. */
static void screen_blit_from_memory(BITMAP *src, BITMAP *dest, int sx, int sy, int dx, int dy,
                                    int w, int h)
{
   memory_blit_from_memory(src, dest, sx, sy, dx, dy, w, h);
   put_screen();
   if (frame_waited) {
      browser_yield();
   }
   else {
      wait_frame();
      run_timers();
      take_events();
   }
   frame_waited = FALSE;
}

static BITMAP *gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void gfx_exit(BITMAP *b);
static void gfx_vsync(void);
static void gfx_set_palette(AL_CONST RGB *p, int from, int to, int retracesync);

GFX_DRIVER gfx_browser = {
   GFX_BROWSER, empty_string, empty_string, "Browser canvas",
   gfx_init, gfx_exit,
   NULL,                        /* scroll */
   gfx_vsync, gfx_set_palette,
   NULL, NULL, NULL,            /* request_scroll, poll_scroll, enable_triple_buffer */
   NULL, NULL, NULL, NULL,      /* video bitmaps */
   NULL, NULL,                  /* system bitmaps */
   NULL, NULL, NULL, NULL,      /* hardware mouse cursor */
   NULL,                        /* drawing_mode */
   NULL, NULL,                  /* save_video_state, restore_video_state */
   NULL,                        /* set_blender_mode */
   NULL,                        /* fetch_mode_list */
   640, 480,                    /* w, h */
   TRUE,                        /* linear */
   0, 0, 0, 0,                  /* bank_size, bank_gran, vid_mem, vid_phys_base */
   TRUE                         /* windowed */
};

static BITMAP *gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   BITMAP *b;
   if (color_depth != 8) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
      return NULL;
   }
   if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || v_w > w || v_h > h) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported screen size"));
      return NULL;
   }
   screen_pixels = calloc((size_t)w * h, 1);
   shown_pixels = malloc((size_t)w * h);
   screen_rgba = malloc((size_t)w * h * 4);
   palette_changed = TRUE;
   if (!screen_pixels || !shown_pixels || !screen_rgba) {
      free(screen_pixels);
      free(shown_pixels);
      free(screen_rgba);
      screen_pixels = shown_pixels = screen_rgba = NULL;
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   b = _make_bitmap(w, h, (uintptr_t)screen_pixels, &gfx_browser, 8, w);
   if (!b) {
      free(screen_pixels);
      free(shown_pixels);
      free(screen_rgba);
      screen_pixels = shown_pixels = screen_rgba = NULL;
      return NULL;
   }
   screen_vtable = *b->vtable;
   memory_blit_from_memory = screen_vtable.blit_from_memory;
   screen_vtable.blit_from_memory = screen_blit_from_memory;
   b->vtable = &screen_vtable;
   screen_w = w;
   screen_h = h;
   gfx_browser.w = w;
   gfx_browser.h = h;
   gfx_browser.vid_mem = w * h;
   browser_open_screen(w, h);
   return b;
}

static void gfx_exit(BITMAP *b)
{
   (void)b;
   free(screen_pixels);
   free(shown_pixels);
   free(screen_rgba);
   screen_pixels = shown_pixels = screen_rgba = NULL;
}

static void gfx_vsync(void)
{
   browser_yield_to_frame();
   frame_waited = TRUE;
}

static void gfx_set_palette(AL_CONST RGB *p, int from, int to, int retracesync)
{
   int i;
   if (retracesync)
      gfx_vsync();
   for (i = from; i <= to; i++) {
      palette_rgba[i][0] = ((p[i].r & 0x3F) << 2) | ((p[i].r & 0x30) >> 4);
      palette_rgba[i][1] = ((p[i].g & 0x3F) << 2) | ((p[i].g & 0x30) >> 4);
      palette_rgba[i][2] = ((p[i].b & 0x3F) << 2) | ((p[i].b & 0x30) >> 4);
      palette_rgba[i][3] = 255;
   }
   palette_changed = TRUE;
   put_screen();
}

BEGIN_GFX_DRIVER_LIST
   { GFX_BROWSER, &gfx_browser, TRUE },
END_GFX_DRIVER_LIST

/* ------------------------------------------------------------------ keyboard driver */

/* KeyboardEvent.code to the scancode; `own` marks the program's keys, whose default action
 * (scrolling, the browser's help on F1, ...) the page prevents. */
static const struct {
   const char *code;
   int scancode, own;
} KEYS[] = {
   { "KeyA", KEY_A, 0 }, { "KeyB", KEY_B, 0 }, { "KeyC", KEY_C, 0 }, { "KeyD", KEY_D, 0 },
   { "KeyE", KEY_E, 1 }, { "KeyF", KEY_F, 0 }, { "KeyG", KEY_G, 0 }, { "KeyH", KEY_H, 0 },
   { "KeyI", KEY_I, 0 }, { "KeyJ", KEY_J, 0 }, { "KeyK", KEY_K, 0 }, { "KeyL", KEY_L, 0 },
   { "KeyM", KEY_M, 0 }, { "KeyN", KEY_N, 0 }, { "KeyO", KEY_O, 0 }, { "KeyP", KEY_P, 0 },
   { "KeyQ", KEY_Q, 1 }, { "KeyR", KEY_R, 1 }, { "KeyS", KEY_S, 0 }, { "KeyT", KEY_T, 1 },
   { "KeyU", KEY_U, 0 }, { "KeyV", KEY_V, 0 }, { "KeyW", KEY_W, 1 }, { "KeyX", KEY_X, 0 },
   { "KeyY", KEY_Y, 0 }, { "KeyZ", KEY_Z, 0 },
   { "Digit0", KEY_0, 0 }, { "Digit1", KEY_1, 1 }, { "Digit2", KEY_2, 1 },
   { "Digit3", KEY_3, 1 }, { "Digit4", KEY_4, 1 }, { "Digit5", KEY_5, 1 },
   { "Digit6", KEY_6, 0 }, { "Digit7", KEY_7, 0 }, { "Digit8", KEY_8, 0 },
   { "Digit9", KEY_9, 0 },
   { "Numpad0", KEY_0_PAD, 0 }, { "Numpad1", KEY_1_PAD, 0 }, { "Numpad2", KEY_2_PAD, 0 },
   { "Numpad3", KEY_3_PAD, 0 }, { "Numpad4", KEY_4_PAD, 0 }, { "Numpad5", KEY_5_PAD, 0 },
   { "Numpad6", KEY_6_PAD, 0 }, { "Numpad7", KEY_7_PAD, 0 }, { "Numpad8", KEY_8_PAD, 0 },
   { "Numpad9", KEY_9_PAD, 0 },
   { "F1", KEY_F1, 1 }, { "F2", KEY_F2, 0 }, { "F3", KEY_F3, 0 }, { "F4", KEY_F4, 0 },
   { "F5", KEY_F5, 0 }, { "F6", KEY_F6, 0 }, { "F7", KEY_F7, 0 }, { "F8", KEY_F8, 0 },
   { "F9", KEY_F9, 0 }, { "F10", KEY_F10, 0 }, { "F11", KEY_F11, 0 }, { "F12", KEY_F12, 0 },
   { "Escape", KEY_ESC, 1 }, { "Backquote", KEY_TILDE, 0 }, { "Minus", KEY_MINUS, 0 },
   { "Equal", KEY_EQUALS, 0 }, { "Backspace", KEY_BACKSPACE, 0 }, { "Tab", KEY_TAB, 0 },
   { "BracketLeft", KEY_OPENBRACE, 0 }, { "BracketRight", KEY_CLOSEBRACE, 0 },
   { "Enter", KEY_ENTER, 1 }, { "Semicolon", KEY_COLON, 0 }, { "Quote", KEY_QUOTE, 0 },
   { "Backslash", KEY_BACKSLASH, 0 }, { "IntlBackslash", KEY_BACKSLASH2, 0 },
   { "Comma", KEY_COMMA, 0 }, { "Period", KEY_STOP, 0 }, { "Slash", KEY_SLASH, 0 },
   { "Space", KEY_SPACE, 0 }, { "Insert", KEY_INSERT, 0 }, { "Delete", KEY_DEL, 0 },
   { "Home", KEY_HOME, 0 }, { "End", KEY_END, 0 }, { "PageUp", KEY_PGUP, 0 },
   { "PageDown", KEY_PGDN, 0 }, { "ArrowLeft", KEY_LEFT, 0 }, { "ArrowRight", KEY_RIGHT, 0 },
   { "ArrowUp", KEY_UP, 1 }, { "ArrowDown", KEY_DOWN, 1 },
   { "NumpadDivide", KEY_SLASH_PAD, 0 }, { "NumpadMultiply", KEY_ASTERISK, 0 },
   { "NumpadSubtract", KEY_MINUS_PAD, 0 }, { "NumpadAdd", KEY_PLUS_PAD, 0 },
   { "NumpadDecimal", KEY_DEL_PAD, 0 }, { "NumpadEnter", KEY_ENTER_PAD, 0 },
   { "PrintScreen", KEY_PRTSCR, 0 }, { "Pause", KEY_PAUSE, 0 },
   { "IntlRo", KEY_ABNT_C1, 0 }, { "IntlYen", KEY_YEN, 0 },
   { "NumpadEqual", KEY_EQUALS_PAD, 0 },
   { "ShiftLeft", KEY_LSHIFT, 0 }, { "ShiftRight", KEY_RSHIFT, 0 },
   { "ControlLeft", KEY_LCONTROL, 0 }, { "ControlRight", KEY_RCONTROL, 0 },
   { "AltLeft", KEY_ALT, 0 }, { "AltRight", KEY_ALTGR, 0 },
   { "MetaLeft", KEY_LWIN, 0 }, { "MetaRight", KEY_RWIN, 0 },
   { "ContextMenu", KEY_MENU, 0 }, { "ScrollLock", KEY_SCRLOCK, 0 },
   { "NumLock", KEY_NUMLOCK, 0 }, { "CapsLock", KEY_CAPSLOCK, 0 },
};

static int kb_init(void)
{
   size_t i;
   for (i = 0; i < sizeof KEYS / sizeof KEYS[0]; i++)
      browser_map_key(KEYS[i].code, KEYS[i].scancode, KEYS[i].own);
   browser_clear_events();
   keyboard_on = TRUE;
   return 0;
}

static void kb_exit(void)
{
   keyboard_on = FALSE;
}

KEYBOARD_DRIVER keyboard_browser = {
   KEYBOARD_BROWSER, empty_string, empty_string, "Browser keyboard",
   TRUE,                        /* autorepeat: the browser's own repeats */
   kb_init, kb_exit,
   NULL,                        /* poll: events come at the yields */
   NULL, NULL,                  /* set_leds, set_rate */
   NULL, NULL,                  /* wait_for_input, stop_waiting_for_input */
   NULL, NULL                   /* scancode_to_ascii, scancode_to_name: the library's */
};

_DRIVER_INFO _keyboard_driver_list[] = {
   { KEYBOARD_BROWSER, &keyboard_browser, TRUE },
   { 0, NULL, 0 }
};

/* ------------------------------------------------------------------ mouse driver */

static int mouse_init(void)
{
   mouse_on = TRUE;
   return 3;
}

static void mouse_exit(void)
{
   mouse_on = FALSE;
}

MOUSE_DRIVER mouse_browser = {
   MOUSE_BROWSER, empty_string, empty_string, "Browser mouse",
   mouse_init, mouse_exit,
   NULL, NULL,                  /* poll, timer_poll */
   NULL, NULL, NULL, NULL,      /* position, set_range, set_speed, get_mickeys */
   NULL, NULL, NULL             /* analyse_data, enable_hardware_cursor, select_system_cursor */
};

_DRIVER_INFO _mouse_driver_list[] = {
   { MOUSE_BROWSER, &mouse_browser, TRUE },
   { 0, NULL, 0 }
};

/* ------------------------------------------------------------------ timer driver */

static int timer_init(void)
{
   clock_ms = emscripten_get_now();
   timer_on = TRUE;
   return 0;
}

static void timer_exit(void)
{
   timer_on = FALSE;
}

/* rest() lets the browser run for its time. */
static void timer_rest(unsigned int time, AL_METHOD(void, callback, (void)))
{
   double end = emscripten_get_now() + time;
   do {
      if (callback) {
         callback();
         browser_yield();
      }
      else {
         double left = end - emscripten_get_now();
         emscripten_sleep(left > 0 ? (unsigned int)left : 0);
         run_timers();
         take_events();
      }
   } while (emscripten_get_now() < end);
}

TIMER_DRIVER timer_browser = {
   TIMER_BROWSER, empty_string, empty_string, "Browser clock",
   timer_init, timer_exit,
   NULL, NULL, NULL, NULL,      /* the library's own timer queue, driven by run_timers */
   NULL, NULL,                  /* can_simulate_retrace, simulate_retrace */
   timer_rest
};

_DRIVER_INFO _timer_driver_list[] = {
   { TIMER_BROWSER, &timer_browser, TRUE },
   { 0, NULL, 0 }
};

/* ------------------------------------------------------------------ no sound, no joystick */

BEGIN_DIGI_DRIVER_LIST
END_DIGI_DRIVER_LIST

BEGIN_MIDI_DRIVER_LIST
END_MIDI_DRIVER_LIST

BEGIN_JOYSTICK_DRIVER_LIST
END_JOYSTICK_DRIVER_LIST
