'use strict';
// The page around the saver: the settings panel built from the dialog rules
// the program hands over, the full-screen button, and what the program needs
// of the page before it starts. orvae.js loads after this file.

var Module = {
  canvas: document.getElementById('canvas'),
  // The GL emulation announces itself on every start; that is a notice,
  // not a problem of the page.
  printErr: function(text) {
    if (/^WARNING: using emscripten GL (emulation|immediate mode emulation)\./.test(text)) {
      console.info(text);
    } else {
      console.warn(text);
    }
  },
  onRuntimeInitialized: function() { OrvaePage.start(); },
  onNoWebGL: function() {
    OrvaePage.showMessage('This browser gives the page no WebGL, which the saver draws with.');
  },
};

var OrvaePage = (function() {
  var desc = null;      // the dialog, as orvae_dialog_description gives it
  var widgets = {};     // control id -> its element (the input for a setting)
  var rows = [];        // [control, element] in template order
  var call = {};
  // The notification of a double click (STN_DBLCLK); the rules open nothing
  // for it.
  var DOUBLE_CLICKED = 1;

  function json(pointer) { return JSON.parse(UTF8ToString(pointer)); }

  function showMessage(text) {
    var message = document.getElementById('message');
    message.textContent = text;
    message.hidden = false;
  }

  function place(element, c) {
    element.classList.add('control');
    element.style.left = 'calc(' + c.x + ' * var(--dux))';
    element.style.top = 'calc(' + c.y + ' * var(--duy))';
    var width = c.width, height = c.height;
    // The address is longer than the link's box was made for: it may take
    // the width up to the dialog's edge and wrap.
    if (c.kind == 'link') {
      width = Math.max(width, desc.width - c.x - 4);
      height = null;
    }
    // The combo box's height includes its open list.
    if (c.kind == 'combo') height = null;
    element.style.width = 'calc(' + width + ' * var(--dux))';
    if (height !== null) element.style.height = 'calc(' + height + ' * var(--duy))';
    if (c.id != -1) element.id = 'control-' + c.id;
    return element;
  }

  function scroll(c, request, thumb) { applyView(json(call.scroll(c.id, request, thumb || 0))); }

  function makeScrollBar(c) {
    var bar = document.createElement('div');
    bar.className = 'scrollbar';
    var left = document.createElement('button');
    left.type = 'button';
    left.className = 'line-left';
    left.textContent = '\u25c0';
    left.tabIndex = -1;
    var range = document.createElement('input');
    range.type = 'range';
    range.min = c.setting.min;
    range.max = c.setting.max;
    range.step = 1;
    range.setAttribute('aria-label', c.setting.name);
    var right = document.createElement('button');
    right.type = 'button';
    right.className = 'line-right';
    right.textContent = '\u25b6';
    right.tabIndex = -1;
    left.addEventListener('click', function() { scroll(c, desc.requests.lineLeft); });
    right.addEventListener('click', function() { scroll(c, desc.requests.lineRight); });
    range.addEventListener('input', function() { scroll(c, desc.requests.thumbTrack, +range.value); });
    range.addEventListener('change', function() { scroll(c, desc.requests.thumbPosition, +range.value); });
    // The keys a scroll bar control takes, with the dialog's steps.
    var keys = {
      ArrowLeft: 'lineLeft', ArrowUp: 'lineLeft', ArrowRight: 'lineRight', ArrowDown: 'lineRight',
      PageUp: 'pageLeft', PageDown: 'pageRight', Home: 'toLeft', End: 'toRight',
    };
    range.addEventListener('keydown', function(event) {
      var request = keys[event.key];
      if (request === undefined) return;
      event.preventDefault();
      scroll(c, desc.requests[request]);
    });
    bar.append(left, range, right);
    bar.range = range;
    bar.lineButtons = [left, right];
    return bar;
  }

  function command(id, notification) {
    var action = call.command(id, notification);
    if (action == desc.actions.openAddress) {
      window.open(desc.address, '_blank', 'noopener');
    } else if (action == desc.actions.endOk) {
      dropAddressSettings();
      closePanel();
    } else if (action == desc.actions.endCancel) {
      closePanel();
    } else if (action == desc.actions.showView) {
      applyView(json(call.view()));
    }
  }

  // After OK the page shows what was saved; the address no longer says
  // otherwise, so a reload shows the same.
  function dropAddressSettings() {
    var names = {};
    desc.controls.forEach(function(c) {
      if (c.setting) {
        names[c.setting.key.toLowerCase()] = true;
        names[c.setting.name.toLowerCase()] = true;
      }
    });
    var params = new URLSearchParams(window.location.search);
    var kept = new URLSearchParams();
    params.forEach(function(value, name) {
      if (!names[name.toLowerCase()]) kept.append(name, value);
    });
    var query = kept.toString();
    history.replaceState(null, '', window.location.pathname + (query ? '?' + query : '') + window.location.hash);
  }

  function makeControl(c) {
    var e;
    switch (c.kind) {
      case 'group':
        e = document.createElement('fieldset');
        var legend = document.createElement('legend');
        legend.textContent = c.text;
        e.append(legend);
        break;
      case 'label':
      case 'readout':
        e = document.createElement('span');
        e.textContent = c.text;
        break;
      case 'combo':
        e = document.createElement('select');
        desc.entries.forEach(function(text) {
          var option = document.createElement('option');
          option.textContent = text;
          e.append(option);
        });
        e.addEventListener('change', function() { applyView(json(call.set(c.id, e.selectedIndex))); });
        break;
      case 'scroll':
        e = makeScrollBar(c);
        break;
      case 'check':
        e = document.createElement('label');
        var box = document.createElement('input');
        box.type = 'checkbox';
        e.append(box, document.createTextNode(c.text));
        e.box = box;
        box.addEventListener('change', function() {
          applyView(json(call.set(c.id, box.checked ? desc.checked : desc.unchecked)));
        });
        break;
      case 'picture':
        e = document.createElement('canvas');
        drawLogo(e);
        break;
      case 'link':
        e = document.createElement('a');
        e.href = desc.address;
        e.textContent = c.text;
        break;
      case 'notice':
        e = document.createElement('div');
        e.className = 'notice';
        e.textContent = c.text;
        break;
      default:  // the buttons
        e = document.createElement('button');
        e.type = 'button';
        e.textContent = c.text;
        if (c.kind == 'default-button') e.classList.add('default');
        e.addEventListener('click', function() { command(c.id, desc.clicked); });
    }
    if (c.kind == 'picture' || c.kind == 'link') {
      e.addEventListener('click', function(event) {
        event.preventDefault();
        command(c.id, desc.clicked);
      });
      e.addEventListener('dblclick', function(event) {
        event.preventDefault();
        command(c.id, DOUBLE_CLICKED);
      });
    }
    return place(e, c);
  }

  function drawLogo(canvas) {
    var size = Module._malloc(8);
    var pixels = Module._orvae_logo(size, size + 4);
    var width = HEAP32[size >> 2], height = HEAP32[(size >> 2) + 1];
    Module._free(size);
    if (!pixels) return;
    canvas.width = width;
    canvas.height = height;
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(pixels, pixels + width * height * 4)), width, height);
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  // Copies what the rules say each control shows into the widgets.
  function applyView(view) {
    view.controls.forEach(function(state, i) {
      var c = desc.controls[i];
      var e = rows[i][1];
      e.classList.toggle('disabled', !state.enabled);
      if (c.kind == 'combo') {
        e.disabled = !state.enabled;
        e.selectedIndex = state.value;
      } else if (c.kind == 'check') {
        e.box.disabled = !state.enabled;
        e.box.checked = state.value == desc.checked;
      } else if (c.kind == 'scroll') {
        e.range.disabled = !state.enabled;
        e.lineButtons.forEach(function(b) { b.disabled = !state.enabled; });
        e.range.value = state.value;
      } else if (c.kind == 'readout') {
        e.textContent = view.readout;
      } else if (e.tagName == 'BUTTON') {
        e.disabled = !state.enabled;
      }
    });
  }

  function openPanel() {
    applyView(json(call.open()));
    document.getElementById('panel').hidden = false;
    document.getElementById('settings-button').setAttribute('aria-expanded', 'true');
    var first = rows.find(function(r) { return r[0].kind == 'combo'; });
    if (first) first[1].focus();
  }

  function closePanel() {
    document.getElementById('panel').hidden = true;
    document.getElementById('settings-button').setAttribute('aria-expanded', 'false');
  }

  function buildPanel() {
    document.getElementById('panel-title').textContent = desc.title;
    var body = document.getElementById('panel-body');
    desc.controls.forEach(function(c) {
      var e = makeControl(c);
      rows.push([c, e]);
      if (c.id != -1) widgets[c.id] = e;
      body.append(e);
    });
    // Escape in the panel is Cancel, as in the dialog.
    document.getElementById('panel').addEventListener('keydown', function(event) {
      if (event.key == 'Escape') command(desc.ids.cancel, desc.clicked);
    });
  }

  function toggleFullscreen() {
    var stage = document.getElementById('stage');
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function(e) { console.warn('orvae: no full screen: ' + e.message); });
    }
  }

  function start() {
    call = {
      open: Module.cwrap('orvae_panel_open', 'number', []),
      view: Module.cwrap('orvae_panel_view', 'number', []),
      scroll: Module.cwrap('orvae_panel_scroll', 'number', ['number', 'number', 'number']),
      set: Module.cwrap('orvae_panel_set', 'number', ['number', 'number']),
      command: Module.cwrap('orvae_panel_command', 'number', ['number', 'number']),
    };
    desc = json(Module._orvae_dialog_description());
    document.title = desc.title;
    buildPanel();
    document.getElementById('settings-button').addEventListener('click', function() {
      if (document.getElementById('panel').hidden) {
        openPanel();
      } else {
        command(desc.ids.cancel, desc.clicked);  // closing it is Cancel
      }
    });
    document.getElementById('fullscreen-button').addEventListener('click', toggleFullscreen);
    document.addEventListener('visibilitychange', function() {
      if (document.hidden) Module._orvae_pause();
    });
  }

  return {start: start, showMessage: showMessage, openPanel: openPanel, widgets: widgets};
})();
