// keys.js: the program's input: the keys (KeyboardEvent.code, as browser.c maps them), the
// canvas's button 0, the touch keys, and the keys of the screen's controls, which become the
// program's own; everything held let go when the page loses the focus or is hidden; the hint
// when the keys do not reach the program.
(function (page) {
  'use strict';
  var Module = page.Module;
  var canvas = page.canvas;
  var touchKeys = document.getElementById('touch-keys');
  var controls = document.getElementById('controls');
  var focusHint = document.getElementById('focus-hint');
  // The codes held down, as the program has been told, and whether button 0 is.
  var held = {};
  var buttonHeld = false;
  // The program's key that a key held on a ring's spin button stands for, by the key's code.
  var standsFor = {};
  // A ring's spin button steps its ring with the arrows: up as the ring's key of 1 … 5, down as
  // its key of Q … T.
  var RING_UP = ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5'];
  var RING_DOWN = ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT'];

  page.releaseAll = function () {
    if (Object.keys(held).length || buttonHeld)
      page.queue(page.EVENT_RELEASE_ALL, 0, 0);
    held = {};
    standsFor = {};
    buttonHeld = false;
  };

  // Keys go to the program while the focus is on the canvas, the screen's controls or the touch
  // keys (or on nothing); the page's other buttons and texts keep theirs.
  function forKeys() {
    var active = document.activeElement;
    return active === canvas || active === document.body || active === null ||
      touchKeys.contains(active) || controls.contains(active);
  }

  page.showFocusHint = function () {
    var hidden = !page.takesInput() || (document.hasFocus() && forKeys());
    if (focusHint.hidden !== hidden) {
      focusHint.hidden = hidden;
      page.fit();
    }
  };

  function character(code) {
    if (/^Key[A-Z]$/.test(code))
      return code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(code))
      return code.charCodeAt(5);
    return { Enter: 13, Escape: 27 }[code] || -1;
  }

  function keyCharacter(e) {
    if (e.key && e.key.length === 1)
      return e.key.charCodeAt(0);
    return { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 }[e.key] || -1;
  }

  function press(code, ch) {
    var map = Module.tarvolinKeyMap[code];
    if (!map || held[code])
      return;
    held[code] = true;
    page.queue(page.EVENT_KEY, map[0], ch + 1);
  }

  function release(code) {
    var map = Module.tarvolinKeyMap[code];
    if (!map || !held[code])
      return;
    delete held[code];
    page.queue(page.EVENT_KEY, map[0], -1);
  }

  function onKey(e, down) {
    if (!page.takesInput())
      return;
    var code = e.code;
    var ring = page.controlRing(e.target);
    if (down && ring >= 0 && (code === 'ArrowUp' || code === 'ArrowDown'))
      standsFor[code] = (code === 'ArrowUp' ? RING_UP : RING_DOWN)[ring];
    var program = standsFor[code] || code;
    if (!down)
      delete standsFor[code];
    var map = Module.tarvolinKeyMap[program];
    if (!map)
      return;
    if (down && !forKeys())
      return;
    // Enter and Space on a focused button press that button (its click), not themselves; a key
    // held when the focus came to the button is still let go.
    if (down && document.activeElement && document.activeElement.tagName === 'BUTTON' &&
        forKeys() && /^(Enter|NumpadEnter|Space)$/.test(code))
      return;
    // The browser's own shortcuts (Ctrl+R, Alt+..., ...) stay the browser's.
    if (down && (e.ctrlKey || e.altKey || e.metaKey) && !/^(Control|Alt|Meta|Shift)/.test(code))
      return;
    if (map[1] || program !== code)
      e.preventDefault();
    if (down) {
      if (!e.repeat)
        press(program, program === code ? keyCharacter(e) : character(program));
    } else {
      release(program);
    }
  }
  window.addEventListener('keydown', function (e) { onKey(e, true); });
  window.addEventListener('keyup', function (e) { onKey(e, false); });

  canvas.addEventListener('pointerdown', function (e) {
    canvas.focus();
    page.showFocusHint();
    if (!page.takesInput() || e.button !== 0)
      return;
    e.preventDefault();
    if (!buttonHeld) {
      buttonHeld = true;
      page.queue(page.EVENT_MOUSE_BUTTON, 0, 1);
    }
  });
  function buttonUp(e) {
    if (e.button !== 0 && e.type !== 'pointercancel')
      return;
    if (buttonHeld) {
      buttonHeld = false;
      page.queue(page.EVENT_MOUSE_BUTTON, 0, 0);
    }
  }
  window.addEventListener('pointerup', buttonUp);
  window.addEventListener('pointercancel', buttonUp);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // A click that no press began (Enter or Space on a focused key, a switch, a screen reader's
  // action) is a stroke of its own: a press and, at the program's next frame, the release.
  function stroke(code) {
    if (!page.takesInput())
      return;
    press(code, character(code));
    release(code);
  }
  controls.addEventListener('click', function (e) {
    var button = e.target.closest && e.target.closest('button[data-code]');
    if (button)
      stroke(button.getAttribute('data-code'));
  });

  // The touch keys press their key while a finger (or the mouse) is on them.
  Array.prototype.forEach.call(touchKeys.querySelectorAll('button'), function (button) {
    var code = button.getAttribute('data-code');
    var pointerStroke = false;
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      if (!page.takesInput())
        return;
      pointerStroke = true;
      if (button.setPointerCapture)
        button.setPointerCapture(e.pointerId);
      press(code, character(code));
    });
    function up() { release(code); }
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    button.addEventListener('click', function () {
      if (pointerStroke) {
        pointerStroke = false;
        return;
      }
      stroke(code);
    });
  });
  // A key held on a focused button is one stroke, not one for each of its repeats.
  document.addEventListener('keydown', function (e) {
    if (e.repeat && e.target.tagName === 'BUTTON')
      e.preventDefault();
  });
  if (navigator.maxTouchPoints > 0)
    document.body.classList.add('touch');
  window.addEventListener('touchstart', function once() {
    document.body.classList.add('touch');
    window.removeEventListener('touchstart', once);
    page.fit();
  }, { passive: true });

  // Whatever is held is let go when the page loses the focus or is hidden, as a desktop window
  // that loses the focus lets its keys go.
  window.addEventListener('blur', function () { page.releaseAll(); page.showFocusHint(); });
  window.addEventListener('focus', page.showFocusHint);
  document.addEventListener('focusin', page.showFocusHint);
  document.addEventListener('focusout', function () { setTimeout(page.showFocusHint, 0); });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden)
      page.releaseAll();
  });
  page.onStart(page.showFocusHint);
})(window.tarvolinPage);
