// views.js: the program's canvas in the view: its size and place beside the page's other parts,
// and the program's frames on it.
(function (page) {
  'use strict';
  var Module = page.Module;
  var canvas = page.canvas;
  var context = canvas.getContext('2d', { alpha: false });
  var stage = document.getElementById('stage');
  var side = document.getElementById('side');
  var footer = document.querySelector('footer');
  var touchKeys = document.getElementById('touch-keys');
  // The program's frame at its own size; the canvas shows it enlarged `enlarged` times.
  var frame = document.createElement('canvas');
  frame.width = canvas.width;
  frame.height = canvas.height;
  var frameContext = frame.getContext('2d', { alpha: false });
  var image = null;
  var enlarged = 1;

  // A whole number of device pixels per pixel is taken where it fills at least WHOLE_SCALE_FILL
  // of the largest size that fits: each pixel a sharp square. Otherwise the frame is enlarged
  // sharply by a whole number, at least SHARP_STEPS, and smoothed only the rest of the way down
  // to the size that fits, so that a stroke keeps its edges: at each edge a third or less of
  // the in-between pixels that a frame smoothed all the way has.
  var WHOLE_SCALE_FILL = 0.7;
  var SHARP_STEPS = 3;

  function px(value) { return parseFloat(value) || 0; }

  // The largest scale of the canvas with the page's other parts below it or beside it, as
  // page.css lays them out: the stage's padding and gap, the side's size in that layout, the
  // footer with its headings only (an open licence note does not shrink the canvas).
  function room(beside) {
    stage.classList.toggle('beside', beside);
    var style = getComputedStyle(stage);
    var footerStyle = getComputedStyle(footer);
    var headings = 0;
    Array.prototype.forEach.call(footer.querySelectorAll('summary'), function (summary) {
      headings = Math.max(headings, summary.offsetHeight);
    });
    var width = document.documentElement.clientWidth - px(style.paddingLeft) -
      px(style.paddingRight) - (beside ? side.offsetWidth + px(style.columnGap) : 0);
    var height = window.innerHeight - px(style.paddingTop) - px(style.paddingBottom) -
      headings - px(footerStyle.paddingTop) - px(footerStyle.paddingBottom) -
      (beside ? 0 : side.offsetHeight + px(style.rowGap));
    return Math.max(Math.min(width / frame.width, height / frame.height), 0.1);
  }

  function choice(fits, ratio, beside) {
    var whole = Math.floor(fits * ratio);
    var sharp = whole >= 1 && whole >= WHOLE_SCALE_FILL * fits * ratio;
    return { fits: fits, sharp: sharp, scale: sharp ? whole / ratio : fits, beside: beside };
  }

  // Of two layouts the one with sharp pixels, otherwise the larger.
  function better(a, b) {
    return a.sharp !== b.sharp ? a.sharp : a.scale > b.scale;
  }

  function draw() {
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }

  // The canvas as large as the view allows. With touch keys, the keys and lines beside it in a
  // wide view, below it in a tall one; without, beside it where that gives the larger or the
  // sharp size (a desktop's wide screen), below otherwise.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var wide = window.innerWidth > window.innerHeight;
    var keys = getComputedStyle(touchKeys).display !== 'none';
    var layouts = keys ? [wide] : wide ? [false, true] : [false];
    var best = null;
    layouts.forEach(function (beside) {
      var candidate = choice(room(beside), ratio, beside);
      if (!best || better(candidate, best))
        best = candidate;
    });
    stage.classList.toggle('beside', best.beside);
    var steps = best.sharp ? 1 : Math.max(SHARP_STEPS, Math.ceil(best.scale * ratio));
    if (steps !== enlarged || canvas.width !== frame.width * steps) {
      enlarged = steps;
      canvas.width = frame.width * steps;
      canvas.height = frame.height * steps;
      draw();
    }
    canvas.style.width = frame.width * best.scale + 'px';
    canvas.style.height = frame.height * best.scale + 'px';
    canvas.style.imageRendering = best.sharp ? '' : 'auto';
    canvas.style.transform = '';
    if (!best.sharp)
      return;
    // Its corner on a device pixel.
    var at = canvas.getBoundingClientRect();
    var dx = (Math.round(at.left * ratio) - at.left * ratio) / ratio;
    var dy = (Math.round(at.top * ratio) - at.top * ratio) / ratio;
    if (dx || dy)
      canvas.style.transform = 'translate(' + dx + 'px, ' + dy + 'px)';
  }
  page.fit = fit;

  // A change of the device pixels (a zoom, the window moved to another screen) comes without a
  // resize at times.
  function watchRatio() {
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', function changed() {
      query.removeEventListener('change', changed);
      fit();
      watchRatio();
    });
  }
  if (window.matchMedia)
    watchRatio();
  window.addEventListener('resize', fit);
  // Whatever else moves the canvas refits it: the page growing past the view (the licence note
  // opened, a scroll bar coming or going), a line of the page appearing or going. Fitting again
  // after a fit changes no size, so the observer settles.
  if (typeof ResizeObserver === 'function') {
    var layout = new ResizeObserver(function () { fit(); });
    [document.documentElement, document.body, stage].forEach(function (element) {
      layout.observe(element);
    });
  }

  Module.canvas = canvas;
  Module.tarvolinOpenScreen = function (w, h) {
    frame.width = w;
    frame.height = h;
    image = frameContext.createImageData(w, h);
    page.running = true;
    page.started();
    fit();
  };
  // Each frame presented; its pixels only where they changed since the last (null otherwise).
  Module.tarvolinPutScreen = function (pixels, w, h) {
    window.tarvolin_frames++;
    if (pixels) {
      if (!image || image.width !== w || image.height !== h)
        image = frameContext.createImageData(w, h);
      image.data.set(pixels);
      frameContext.putImageData(image, 0, 0);
      draw();
    }
    if (page.state() === 'loading') {
      page.setState('running');
      window.dispatchEvent(new Event('tarvolin-running'));
    }
  };

  // Until the program draws, the canvas shows the program's background.
  frameContext.fillStyle = '@BACKGROUND@';
  frameContext.fillRect(0, 0, frame.width, frame.height);
  draw();
  fit();
  // The page shows from the first animation frame on, when the layout's observer has refitted
  // the canvas to the whole parsed page (page.css hides it until then): nothing moves after.
  requestAnimationFrame(function () { document.documentElement.classList.add('fitted'); });
})(window.tarvolinPage);
