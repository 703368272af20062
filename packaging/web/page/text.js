// text.js: the program's screen for a screen reader. What the screen shows, in words, on demand
// ("Bild als Text"); the screen's controls, real focusable parts of the page that a screen reader
// enters by itself (the menu's items as a list box, each ring as a spin button, the help
// screen's way back as a button), whose keys keys.js turns into the program's; and what changed,
// said once: by the focused control where it says it, in a live region otherwise.
(function (page) {
  'use strict';
  var Module = page.Module;
  var screenText = document.getElementById('screen-text');
  var screenTextToggle = document.getElementById('screen-text-toggle');
  var controls = document.getElementById('controls');
  var said = document.getElementById('said');

  // The canvas shows the controls' focus (page.css).
  controls.addEventListener('focusin', function () {
    document.getElementById('stage').classList.add('controls-focused');
  });
  controls.addEventListener('focusout', function () {
    document.getElementById('stage').classList.remove('controls-focused');
  });
  screenTextToggle.addEventListener('click', function () {
    var shown = screenText.parentNode.classList.toggle('shown');
    screenTextToggle.setAttribute('aria-expanded', String(shown));
  });
  Module.tarvolinScreenText = function (text) { screenText.textContent = text; };

  function element(tag, attributes, text) {
    var made = document.createElement(tag);
    Object.keys(attributes).forEach(function (name) { made.setAttribute(name, attributes[name]); });
    if (text)
      made.textContent = text;
    return made;
  }

  // Whether the keyboard's focus is on the screen's controls.
  page.inControls = function () { return controls.contains(document.activeElement); };

  // The element that the controls' focus goes to: the list box, the first ring, the button.
  function focusTarget(group) {
    group = group || controls.lastChild;
    return group.matches('[tabindex="0"]') ? group : group.querySelector('[tabindex="0"], button');
  }

  // The spin button's ring, for keys.js: its place from 0, or -1.
  page.controlRing = function (target) {
    return target && target.parentNode === controls.lastChild && kind === page.CONTROLS_STEPPERS ?
      Array.prototype.indexOf.call(controls.lastChild.children, target) : -1;
  };

  // The program's controls of its screen, told again whenever they change. The same kind is
  // updated in place, so that the focus stays and a screen reader says the focused control's
  // change. Another kind is built anew, and the focus goes with it from the old controls and
  // from nothing, not from the canvas or the touch keys. The page starts with the menu's list box
  // (index.html) and its focus, so that a screen reader finds the focus in it when the page has
  // loaded, and uses its keys from the start.
  var kind = page.CONTROLS_CHOICES;
  var LEFT_CONTROLS_MS = 2000;
  Module.tarvolinControls = function (newKind, texts, values, selected) {
    var group = controls.lastChild;
    var old = null;
    var follow = page.inControls() || document.activeElement === document.body ||
      document.activeElement === null;
    if (newKind !== kind) {
      kind = newKind;
      old = group;
      if (kind === page.CONTROLS_CHOICES)
        group = element('div', { role: 'listbox', 'aria-label': 'Menü', tabindex: '0' });
      else if (kind === page.CONTROLS_STEPPERS)
        group = element('div', { role: 'group', 'aria-label': 'Ringe' });
      else
        group = element('div', {});
      controls.appendChild(group);
    }
    if (group.children.length !== texts.length) {
      group.textContent = '';
      texts.forEach(function (text, i) {
        if (kind === page.CONTROLS_CHOICES)
          group.appendChild(element('div', { role: 'option', id: 'choice-' + i }, text));
        else if (kind === page.CONTROLS_STEPPERS)
          group.appendChild(element('div', {
            role: 'spinbutton', tabindex: '0', 'aria-label': 'Ring ' + (i + 1),
          }));
        else
          group.appendChild(element('button', { type: 'button', 'data-code': 'Escape' }, text));
      });
      group.removeAttribute('aria-busy');
    }
    update(group, texts, values, selected);
    // The old controls go a while after the focus has left them: a screen reader, which takes
    // its events some time after they came, takes a focus that comes from a control gone as a
    // new document's and does not say it.
    if (follow && page.takesInput() && (old || !page.inControls()))
      focusTarget(group).focus();
    if (old) {
      Array.prototype.forEach.call(old.querySelectorAll('[tabindex="0"]'), function (left) {
        left.tabIndex = -1;
      });
      setTimeout(function () { old.remove(); }, LEFT_CONTROLS_MS);
    }
  };

  // A list box names its selected item as its active one only from the first change on: at
  // its first showing, a screen reader says the selected one with the list box already.
  function update(group, texts, values, selected) {
    if (kind === page.CONTROLS_CHOICES) {
      var before = group.querySelector('[aria-selected="true"]');
      Array.prototype.forEach.call(group.children, function (option, i) {
        option.setAttribute('aria-selected', String(i === selected));
      });
      if (before && before.id !== 'choice-' + selected)
        group.setAttribute('aria-activedescendant', 'choice-' + selected);
    } else if (kind === page.CONTROLS_STEPPERS) {
      // A spin button's value's text says the ring and the value. Its number is its colour's row,
      // with the ring's place in the hundreds and the count of rings in the thousands: a screen
      // reader (Orca) that says a value only where its number differs from the last one it said,
      // on whichever control, would take the same row on another ring, or on the other
      // calculator, as no change.
      Array.prototype.forEach.call(group.children, function (ring, i) {
        ring.setAttribute('aria-valuenow', String(texts.length * 1000 + (i + 1) * 100 + values[i]));
        ring.setAttribute('aria-valuetext', texts[i]);
      });
    }
  }

  // What the focused control says of itself when it changes: the list box its selected item,
  // a spin button its value.
  function focusedSays() {
    var focused = document.activeElement;
    if (!page.inControls())
      return null;
    if (kind === page.CONTROLS_CHOICES)
      return focused.querySelector('[aria-selected="true"]').textContent;
    return focused.getAttribute('aria-valuetext');
  }

  // What changed, said once: not again where the focused control says it already.
  Module.tarvolinChange = function (text) {
    if (focusedSays() === text)
      return;
    say(text);
  };
  // A live region says a text that is put into it; the same text twice in a row is put in anew.
  // It is emptied again before the page's parts around it leave and come back to the
  // accessibility tree (a modal box, the end), which would say it once more.
  // It is emptied SAID_MS after, too: a screen reader that takes a change nearby as the region's
  // says what is in it again.
  var SAID_MS = 1000;
  var saying = 0;
  function say(text) {
    said.textContent = '';
    clearTimeout(saying);
    saying = setTimeout(function () {
      said.textContent = text;
      saying = setTimeout(page.hush, SAID_MS);
    }, 50);
  }
  page.hush = function () {
    clearTimeout(saying);
    said.textContent = '';
  };

  // The page's first focus: the menu's list box.
  focusTarget().focus();

  // The focus goes back to the controls when the message box closes, where it came from.
  page.focusControls = function () {
    var target = focusTarget();
    if (target)
      target.focus();
  };
})(window.tarvolinPage);
