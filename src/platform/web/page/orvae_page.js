'use strict';
// The page around the saver: its messages and loading progress, the
// toolbar in the visitor's language, the settings panel built from the
// dialog rules the program hands over, and what the program needs of the
// page before it starts. This file loads orvae.js itself, once it knows the
// page can run it.

var OrvaeTexts = {
  en: {
    title: 'Orvae OpenGL Screen Saver',
    settings: 'Settings',
    fullscreen: 'Full screen',
    exitFullscreen: 'Exit full screen',
    otherLanguage: '日本語',
    otherLanguageCode: 'ja',
    canvas: 'The screen saver: a character walking in front of changing pictures',
    loading: 'Loading the screen saver…',
    loadingBytes: 'Loading the screen saver… %1 of %2 MB',
    starting: 'Starting the screen saver…',
    noWebGL: 'This browser gives the page no WebGL, which the screen saver draws with. ' +
        'Turn on hardware acceleration or WebGL in the browser\'s settings, or open the page in another browser.',
    fromFile: 'This page was opened as a file, and browsers do not let a file load the screen saver\'s program. ' +
        'Serve its folder instead: run <code>scripts/web.sh</code>, or <code>python3 -m http.server</code> in this ' +
        'folder, and open <code>http://localhost:8000/</code>.',
    loadFailed: 'The screen saver could not be loaded (%1). Check the connection and reload the page.',
    sandboxed: 'This page is in a sandboxed frame, which keeps it from loading the screen saver\'s program. ' +
        'Open it in a tab of its own: <a target="_blank" rel="noopener"></a>',
    storage: 'This browser keeps no data for this page (site data or cookies are blocked), so the settings last ' +
        'only until the page is closed.',
    storagePanel: 'The settings last only for this visit: this browser keeps no data for this page.',
    query: 'Not taken from the address: %1',
    lower: 'Lower %1',
    raise: 'Raise %1',
    logo: 'The Orvae logo',
    // Row for row of the dialog's controls; null keeps the dialog's text.
    controls: ['Character', 'Type', null, 'Animation speed', null, null, 'Draw in white', 'Background',
               'Show the background', 'Fit to the screen', 'Fade between pictures', 'Time on each picture', 'Short',
               null, 'Long', 'Show logo and address', null, null, 'Needs a graphics card with OpenGL support.', 'OK',
               'Cancel', 'Default settings'],
    entries: ['None', 'Orve', 'Misara'],
  },
  ja: {
    title: null,  // the dialog's own
    settings: '設定',
    fullscreen: '全画面表示',
    exitFullscreen: '全画面表示を終了',
    otherLanguage: 'English',
    otherLanguageCode: 'en',
    canvas: 'スクリーンセーバー: 移り変わる背景の前を歩くキャラクター',
    loading: 'スクリーンセーバーを読み込んでいます…',
    loadingBytes: 'スクリーンセーバーを読み込んでいます… %1 / %2 MB',
    starting: 'スクリーンセーバーを起動しています…',
    noWebGL: 'このブラウザーではWebGLが使えないため、スクリーンセーバーを表示できません。' +
        'ブラウザーの設定でハードウェアアクセラレーションまたはWebGLを有効にするか、別のブラウザーで開いてください。',
    fromFile: 'このページはファイルとして開かれています。ブラウザーはファイルからスクリーンセーバーのプログラムを読み込めません。' +
        'フォルダーをウェブサーバーで配信してください: <code>scripts/web.sh</code> を実行するか、このフォルダーで ' +
        '<code>python3 -m http.server</code> を実行して <code>http://localhost:8000/</code> を開きます。',
    loadFailed: 'スクリーンセーバーを読み込めませんでした (%1)。接続を確認して、ページを再読み込みしてください。',
    sandboxed: 'このページはサンドボックス化されたフレームの中にあるため、スクリーンセーバーのプログラムを読み込めません。' +
        '新しいタブで開いてください: <a target="_blank" rel="noopener"></a>',
    storage: 'このブラウザーはこのページのデータを保存しないため (サイトデータまたはCookieがブロックされています)、' +
        '設定はページを閉じるまでの間だけ有効です。',
    storagePanel: '設定はこの訪問の間だけ有効です: このブラウザーはこのページのデータを保存しません。',
    query: 'アドレスの指定のうち、次は使われませんでした: %1',
    lower: '%1を下げる',
    raise: '%1を上げる',
    logo: 'Orvae のロゴ',
    controls: [],  // the dialog's own texts, exactly
    entries: [],
  },
};

// The visitor's choice, when the switch was used; else the browser's first
// language that the page has.
var ORVAE_LANGUAGE_ITEM = 'Orvae page/language';

function orvaeLanguage() {
  try {
    var chosen = localStorage.getItem(ORVAE_LANGUAGE_ITEM);
    if (OrvaeTexts[chosen]) return chosen;
  } catch (e) {
    // no storage: the browser's languages decide
  }
  var languages = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
  for (var i = 0; i < languages.length; ++i) {
    var primary = String(languages[i] || '').toLowerCase().split('-')[0];
    if (OrvaeTexts[primary]) return primary;
  }
  return 'en';
}

function orvaeFormat(text) {
  var values = arguments;
  return text.replace(/%(\d)/g, function(all, n) { return String(values[+n]); });
}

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
  onNoWebGL: function() { OrvaePage.showMessage('noWebGL'); },
  onFirstFrame: function() { OrvaePage.firstFrame(); },
  onQueryRejected: function(text) { OrvaePage.notice(orvaeFormat(OrvaePage.text('query'), text)); },
  onAbort: function(what) { OrvaePage.loadFailed(what); },
};

var OrvaePage = (function() {
  var root = document.documentElement;
  var version = root.dataset.version && root.dataset.version.charAt(0) != '@' ? '?v=' + root.dataset.version : '';
  var wasmBytes = +root.dataset.wasmBytes || 0;
  var language = orvaeLanguage();
  var desc = null;      // the dialog, as orvae_dialog_description gives it
  var widgets = {};     // control id -> its element (the input for a setting)
  var rows = [];        // [control, element] in template order
  var call = {};
  var storageForVisit = false;
  var failed = false;
  // The notification of a double click (STN_DBLCLK); the rules open nothing
  // for it.
  var DOUBLE_CLICKED = 1;
  var NOTICE_MS = 10000;

  function $(id) { return document.getElementById(id); }
  // A text put in again is painted again; the browser would count that
  // repaint as the page's largest content coming late.
  function setText(element, value) {
    if (element.textContent !== value) element.textContent = value;
  }
  function text(name) { return OrvaeTexts[language][name]; }
  function json(pointer) { return JSON.parse(UTF8ToString(pointer)); }

  // The full-page messages, for what stops the saver. Their texts are ours,
  // so markup in them is safe; anything from outside goes in as text.
  var shownMessage = null;
  function showMessage(name, detail) {
    shownMessage = [name, detail];
    var message = $('message');
    var body = document.createElement('p');
    body.innerHTML = text(name);
    if (detail !== undefined) {
      body.innerHTML = body.innerHTML.replace('%1', '<span class="detail"></span>');
      var slot = body.querySelector('.detail');
      if (slot) slot.textContent = detail;
    }
    var link = body.querySelector('a');
    if (link) {
      link.href = location.href;
      link.textContent = location.href;
    }
    message.replaceChildren(body);
    message.hidden = false;
    $('loading').hidden = true;
    $('toolbar').hidden = true;
  }

  function loadFailed(reason) {
    if (failed) return;
    failed = true;
    var detail = reason && reason.message ? reason.message : String(reason);
    console.error('orvae: the program could not be loaded: ' + detail);
    showMessage('loadFailed', detail);
  }

  // A short note in a corner, gone after a while.
  function notice(message) {
    var line = document.createElement('div');
    line.textContent = message;
    $('notices').append(line);
    setTimeout(function() { line.remove(); }, NOTICE_MS);
  }

  function progress(received) {
    var bar = $('loading-progress');
    if (wasmBytes > 0) {
      bar.value = Math.min(99, 100 * received / wasmBytes);
      $('loading-text').textContent = orvaeFormat(text('loadingBytes'), (received / 1048576).toFixed(1),
                                                  (wasmBytes / 1048576).toFixed(1));
    }
    if (received >= wasmBytes) $('loading-text').textContent = text('starting');
  }

  // The program's code and data, fetched by the page so that the download
  // shows its progress; compiled while it arrives.
  function instantiate(imports, receive) {
    fetch('orvae.wasm' + version, {credentials: 'same-origin'})
        .then(function(response) {
          if (!response.ok) throw new Error('HTTP ' + response.status + ' for orvae.wasm');
          var counted = response;
          if (response.body && typeof ReadableStream == 'function') {
            var reader = response.body.getReader();
            var received = 0;
            counted = new Response(new ReadableStream({
              pull: function(controller) {
                return reader.read().then(function(part) {
                  if (part.done) {
                    controller.close();
                    return;
                  }
                  received += part.value.byteLength;
                  progress(received);
                  controller.enqueue(part.value);
                });
              },
            }), {headers: {'Content-Type': 'application/wasm'}});
          }
          if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(counted, imports);
          return counted.arrayBuffer().then(function(bytes) { return WebAssembly.instantiate(bytes, imports); });
        })
        .then(function(result) {
          $('loading-text').textContent = text('starting');
          receive(result.instance, result.module);
        })
        .catch(loadFailed);
    return {};
  }

  // Whether the browser lets the page keep anything: blocked site data
  // throws on reading localStorage, a full or read-only one on writing.
  function storageWorks() {
    try {
      var probe = 'Orvae page/probe';
      localStorage.setItem(probe, '1');
      localStorage.removeItem(probe);
      return true;
    } catch (e) {
      return false;
    }
  }

  function settingsForVisit() {
    if (storageForVisit) return;
    storageForVisit = true;
    notice(text('storage'));
    console.warn('orvae: the browser keeps no data for this page; the settings last for this visit');
    applyLanguageToPanel();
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
    element.style.setProperty('--room', desc.width - c.x - 4);
    if (height !== null) element.style.height = 'calc(' + height + ' * var(--duy))';
    element.id = c.id != -1 ? 'control-' + c.id : 'row-' + rows.length;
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
    var right = document.createElement('button');
    right.type = 'button';
    right.className = 'line-right';
    right.textContent = '\u25b6';
    right.tabIndex = -1;
    left.addEventListener('click', function() { scroll(c, desc.requests.lineLeft); });
    right.addEventListener('click', function() { scroll(c, desc.requests.lineRight); });
    range.addEventListener('input', function() { scroll(c, desc.requests.thumbTrack, +range.value); });
    range.addEventListener('change', function() { scroll(c, desc.requests.thumbPosition, +range.value); });
    // A web slider's keys: up and right raise, Home and End go to the ends.
    // The dialog's requests and steps still decide the value.
    var keys = {
      ArrowLeft: ['lineLeft'], ArrowDown: ['lineLeft'], ArrowRight: ['lineRight'], ArrowUp: ['lineRight'],
      PageDown: ['pageLeft'], PageUp: ['pageRight'], Home: ['thumbPosition', c.setting.min],
      End: ['thumbPosition', c.setting.max],
    };
    range.addEventListener('keydown', function(event) {
      var request = keys[event.key];
      if (request === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      scroll(c, desc.requests[request[0]], request[1]);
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
      if (Module._orvae_settings_for_visit()) settingsForVisit();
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
        e.append(document.createElement('legend'));
        break;
      case 'label':
      case 'readout':
        e = document.createElement('span');
        e.textContent = c.text;
        break;
      case 'combo':
        e = document.createElement('select');
        desc.entries.forEach(function() { e.append(document.createElement('option')); });
        e.addEventListener('change', function() { applyView(json(call.set(c.id, e.selectedIndex))); });
        break;
      case 'scroll':
        e = makeScrollBar(c);
        break;
      case 'check':
        e = document.createElement('label');
        var box = document.createElement('input');
        box.type = 'checkbox';
        e.append(box, document.createElement('span'));
        e.box = box;
        box.addEventListener('change', function() {
          applyView(json(call.set(c.id, box.checked ? desc.checked : desc.unchecked)));
        });
        break;
      case 'picture':
        e = document.createElement('canvas');
        e.setAttribute('role', 'img');
        drawLogo(e);
        break;
      case 'link':
        e = document.createElement('a');
        e.href = desc.address;
        // The address may wrap after a slash or a dot, never inside a word.
        c.text.split(/(?<=[\/.])(?!\/)/).forEach(function(part, n) {
          if (n > 0) e.append(document.createElement('wbr'));
          e.append(document.createTextNode(part));
        });
        break;
      case 'notice':
        e = document.createElement('div');
        e.className = 'notice';
        break;
      default:  // the buttons
        e = document.createElement('button');
        e.type = 'button';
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

  // The label that names a combo box or a scroll bar: the nearest one before
  // it in the template, passing over the scroll bar's end marks.
  function namingLabel(index) {
    for (var i = index - 1; i >= 0; --i) {
      var c = rows[i][0];
      if (c.kind == 'label' && c.id != desc.ids.shortLabel) return rows[i][1];
      if (c.kind != 'label' && c.kind != 'readout') return null;
    }
    return null;
  }

  // Puts the texts of the page's language into the panel; the Japanese ones
  // are the dialog's own.
  function applyLanguageToPanel() {
    if (!desc) return;
    var own = text('controls');
    $('panel').lang = language;
    $('panel-title').textContent = text('title') || desc.title;
    rows.forEach(function(row, i) {
      var c = row[0], e = row[1];
      var shown = own[i] || c.text;
      if (c.id == desc.ids.shortLabel) e.classList.add('end-mark', 'low-end');
      if (c.id == desc.ids.longLabel) e.classList.add('end-mark', 'high-end');
      if (c.kind == 'group') e.firstChild.textContent = shown;
      else if (c.kind == 'label' || c.kind == 'notice' || c.kind.indexOf('button') >= 0) e.textContent = shown;
      else if (c.kind == 'check') e.lastChild.textContent = shown;
      else if (c.kind == 'picture') e.setAttribute('aria-label', text('logo'));
      else if (c.kind == 'combo') {
        e.setAttribute('aria-labelledby', namingLabel(i).id);
        desc.entries.forEach(function(entry, n) { e.options[n].textContent = text('entries')[n] || entry; });
      } else if (c.kind == 'scroll') {
        var label = namingLabel(i);
        e.range.setAttribute('aria-labelledby', label.id);
        var name = label.textContent;
        e.lineButtons[0].setAttribute('aria-label', orvaeFormat(text('lower'), name));
        e.lineButtons[1].setAttribute('aria-label', orvaeFormat(text('raise'), name));
      }
    });
    $('panel-storage').textContent = text('storagePanel');
    $('panel-storage').hidden = !storageForVisit;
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

  function panelOpen() { return !$('panel').hidden; }

  function openPanel() {
    applyView(json(call.open()));
    $('panel').hidden = false;
    $('settings-button').setAttribute('aria-expanded', 'true');
    var first = rows.find(function(r) { return r[0].kind == 'combo'; });
    if (first) first[1].focus();
  }

  // Focus goes back to the button that opened the panel.
  function closePanel() {
    var hadFocus = $('panel').contains(document.activeElement) || document.activeElement == document.body;
    $('panel').hidden = true;
    $('settings-button').setAttribute('aria-expanded', 'false');
    if (hadFocus) $('settings-button').focus();
  }

  function focusable() {
    return Array.prototype.filter.call($('panel').querySelectorAll('select, input, button, a[href]'), function(e) {
      return !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0;
    });
  }

  function buildPanel() {
    var body = $('panel-body');
    desc.controls.forEach(function(c) {
      var e = makeControl(c);
      rows.push([c, e]);
      if (c.id != -1) widgets[c.id] = e;
      body.append(e);
    });
    // Escape in the panel is Cancel, as in the dialog; Tab goes round the
    // panel's controls while it is open.
    $('panel').addEventListener('keydown', function(event) {
      if (event.key == 'Escape') {
        event.preventDefault();
        command(desc.ids.cancel, desc.clicked);
      } else if (event.key == 'Tab') {
        var all = focusable();
        if (all.length == 0) return;
        var at = all.indexOf(document.activeElement);
        var next = event.shiftKey ? (at <= 0 ? all.length - 1 : at - 1) : (at < 0 || at == all.length - 1 ? 0 : at + 1);
        event.preventDefault();
        all[next].focus();
      }
    });
    applyLanguageToPanel();
  }

  // The toolbar's and the page's texts in the chosen language.
  function applyLanguage() {
    root.lang = language;
    document.title = text('title') || (desc ? desc.title : OrvaeTexts.en.title);
    setText($('settings-button'), text('settings'));
    setText($('fullscreen-button'), document.fullscreenElement ? text('exitFullscreen') : text('fullscreen'));
    var other = $('language-button');
    setText(other, text('otherLanguage'));
    other.lang = text('otherLanguageCode');
    $('canvas').setAttribute('aria-label', text('canvas'));
    if ($('loading-text').textContent == OrvaeTexts[language == 'en' ? 'ja' : 'en'].loading) {
      setText($('loading-text'), text('loading'));
    }
    if (shownMessage) showMessage(shownMessage[0], shownMessage[1]);
    applyLanguageToPanel();
  }

  function switchLanguage() {
    language = text('otherLanguageCode');
    try {
      localStorage.setItem(ORVAE_LANGUAGE_ITEM, language);
    } catch (e) {
      // kept for the visit
    }
    applyLanguage();
  }

  function toggleFullscreen() {
    var stage = $('stage');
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
    buildPanel();
    applyLanguage();
    $('settings-button').addEventListener('click', function() {
      if (!panelOpen()) {
        openPanel();
      } else {
        command(desc.ids.cancel, desc.clicked);  // closing it is Cancel
      }
    });
    document.addEventListener('visibilitychange', function() {
      if (document.hidden) Module._orvae_pause();
    });
    $('settings-button').disabled = false;
    if (!storageWorks()) settingsForVisit();
  }

  function firstFrame() { $('loading').hidden = true; }

  // Before the program: the page's language, and whether it can run here.
  // The program is asked for once the page has painted its toolbar and the
  // loading indicator, so that they show at once even on a slow link.
  function boot() {
    applyLanguage();
    if (location.protocol == 'file:') {
      showMessage('fromFile');
      return;
    }
    // A frame sandboxed without its origin may fetch nothing of its own.
    if (window.origin === 'null') {
      showMessage('sandboxed');
      return;
    }
    $('fullscreen-button').addEventListener('click', toggleFullscreen);
    $('language-button').addEventListener('click', switchLanguage);
    document.addEventListener('fullscreenchange', applyLanguage);
    Module.instantiateWasm = instantiate;
    var loaded = false;
    function load() {
      if (loaded) return;
      loaded = true;
      var program = document.createElement('script');
      program.src = 'orvae.js' + version;
      program.onerror = function() { loadFailed('orvae.js'); };
      document.body.append(program);
    }
    if (typeof PerformanceObserver == 'function' &&
        (PerformanceObserver.supportedEntryTypes || []).indexOf('paint') >= 0) {
      new PerformanceObserver(function(list, observer) {
        observer.disconnect();
        load();
      }).observe({type: 'paint', buffered: true});
    }
    setTimeout(load, 300);  // no paint for a page in the background, or no paint timing
  }

  return {
    start: start, boot: boot, showMessage: showMessage, loadFailed: loadFailed, notice: notice, text: text,
    firstFrame: firstFrame, openPanel: openPanel, widgets: widgets,
    language: function() { return language; },
  };
})();

OrvaePage.boot();
