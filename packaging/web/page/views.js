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
  // The program's frame at its own size, and its pixels. Where the canvas shows it at a whole
  // scale, the canvas holds the frame and the browser enlarges each pixel to a sharp square;
  // otherwise the canvas holds the device pixels that it covers, and the page draws them.
  var frame = document.createElement('canvas');
  frame.width = canvas.width;
  frame.height = canvas.height;
  var frameContext = frame.getContext('2d', { alpha: false });
  // For whoever watches the page (its tests): the frame as the program drew it.
  page.frame = frame;
  var image = null;
  var sharp = true;
  // At a fractional fit of one device pixel per pixel or more: the canvas's pixels, and for each
  // of its columns and rows the two frame pixels it lies between and the second one's weight.
  var shown = null;
  var columns = null;
  var rows = null;

  // A whole number of device pixels per pixel is taken where it fills at least WHOLE_SCALE_FILL
  // of the largest size that fits: each pixel a sharp square. Otherwise each pixel is drawn as a
  // sharp block of device pixels, and only where an edge between two pixels falls inside a device
  // pixel, within EDGE_BAND of its centre, is that device pixel a mix of the two: strokes keep
  // their edges, where smoothing all the way mixes a whole pixel's width at each edge. Below one
  // device pixel per pixel the browser smooths the frame down with its best filter, which keeps
  // every stroke.
  var WHOLE_SCALE_FILL = 0.7;
  var EDGE_BAND = 0.2;
  var WEIGHT_ONE = 256;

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

  // For each of `count` device pixels across (or down) at `scale` device pixels per pixel: the
  // frame pixel before the nearest edge, the one after it, and the second's weight.
  function taps(count, size, scale) {
    var before = new Int32Array(count), after = new Int32Array(count);
    var weight = new Int32Array(count);
    for (var i = 0; i < count; i++) {
      var centre = (i + 0.5) / scale;
      var edge = Math.round(centre);
      var mix = ((centre - edge) * scale) / EDGE_BAND + 0.5;
      before[i] = Math.max(edge - 1, 0);
      after[i] = Math.min(edge, size - 1);
      weight[i] = Math.round(Math.min(Math.max(mix, 0), 1) * WEIGHT_ONE);
    }
    return { before: before, after: after, weight: weight };
  }

  // Two pixels (RGBA in a little-endian word) mixed, the second by `weight` of WEIGHT_ONE: red
  // and blue side by side in one product, green in another.
  function mixed(a, b, weight) {
    var rest = WEIGHT_ONE - weight;
    var redBlue = (((a & 0xff00ff) * rest + (b & 0xff00ff) * weight) >>> 8) & 0xff00ff;
    var green = (((a & 0xff00) * rest + (b & 0xff00) * weight) >>> 8) & 0xff00;
    return (0xff000000 | redBlue | green) >>> 0;
  }

  // The canvas's device pixels over the frame's pixels from `left` to `right` and from `top` to
  // `bottom` (not included), and the canvas there. A row of device pixels from the same frame
  // row as the one above it, unmixed, is a copy of that one.
  function drawDevicePixels(left, top, right, bottom) {
    var width = canvas.width, scale = width / frame.width;
    // The device pixels whose centres lie within half a pixel of the box: those that take a
    // pixel of it.
    var x0 = Math.max(Math.floor((left - 0.5) * scale), 0);
    var x1 = Math.min(Math.ceil((right + 0.5) * scale), width);
    var y0 = Math.max(Math.floor((top - 0.5) * scale), 0);
    var y1 = Math.min(Math.ceil((bottom + 0.5) * scale), canvas.height);
    var from = new Uint32Array(image.data.buffer);
    var to = new Uint32Array(shown.data.buffer);
    var before = columns.before, after = columns.after, weights = columns.weight;
    var copied = -1;
    for (var y = y0; y < y1; y++) {
      var down = rows.weight[y], at = y * width;
      var above = rows.before[y] * frame.width, below = rows.after[y] * frame.width;
      if (down === 0 || down === WEIGHT_ONE) {
        var row = down ? below : above;
        if (row === copied) {
          to.copyWithin(at + x0, at - width + x0, at - width + x1);
          continue;
        }
        copied = row;
        for (var x = x0; x < x1; x++) {
          var across = weights[x];
          to[at + x] = across === 0 ? from[row + before[x]] : across === WEIGHT_ONE ?
            from[row + after[x]] : mixed(from[row + before[x]], from[row + after[x]], across);
        }
        continue;
      }
      copied = -1;
      for (x = x0; x < x1; x++) {
        var a = before[x], b = after[x], w = weights[x];
        to[at + x] = mixed(mixed(from[above + a], from[above + b], w),
                           mixed(from[below + a], from[below + b], w), down);
      }
    }
    context.putImageData(shown, 0, 0, x0, y0, x1 - x0, y1 - y0);
  }

  // The frame on the canvas where `box` of its pixels changed (all of it without one).
  function draw(box) {
    if (shown) {
      box = box || { left: 0, top: 0, right: frame.width, bottom: frame.height };
      drawDevicePixels(box.left, box.top, box.right, box.bottom);
      return;
    }
    context.imageSmoothingEnabled = !sharp;
    context.imageSmoothingQuality = 'high';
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
    var width = frame.width, height = frame.height;
    if (!best.sharp) {
      width = Math.max(1, Math.floor(frame.width * best.scale * ratio));
      height = Math.max(1, Math.round((width * frame.height) / frame.width));
    }
    if (best.sharp !== sharp || canvas.width !== width || canvas.height !== height) {
      sharp = best.sharp;
      canvas.width = width;
      canvas.height = height;
      shown = null;
      if (image && width > frame.width) {
        shown = context.createImageData(width, height);
        columns = taps(width, frame.width, width / frame.width);
        rows = taps(height, frame.height, height / frame.height);
      }
      draw();
    }
    canvas.style.width = (sharp ? frame.width * best.scale : width / ratio) + 'px';
    canvas.style.height = (sharp ? frame.height * best.scale : height / ratio) + 'px';
    canvas.style.transform = '';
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
    image = frameContext.getImageData(0, 0, w, h);
    page.running = true;
    page.started();
    // The canvas laid out anew for the frame, whatever it was before.
    sharp = null;
    fit();
  };
  // Each frame presented; its pixels and the boxes in which they changed since the last (null
  // where none did). Only the boxes are taken, put on the frame and drawn.
  Module.tarvolinPutScreen = function (pixels, w, h, boxes) {
    window.tarvolin_frames++;
    if (pixels && image && image.width === w && image.height === h) {
      // All the boxes on the frame first: a box's device pixels at its edge mix in its
      // neighbours' pixels.
      boxes.forEach(function (box) {
        for (var y = box.top; y < box.bottom; y++)
          image.data.set(pixels.subarray((y * w + box.left) * 4, (y * w + box.right) * 4),
                         (y * w + box.left) * 4);
        frameContext.putImageData(image, 0, 0, box.left, box.top, box.right - box.left,
                                  box.bottom - box.top);
      });
      boxes.forEach(function (box) { draw(box); });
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
