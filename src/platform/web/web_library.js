// The browser side of the web host: storage, the address, the canvas, the
// console. Called from web_main.cpp.
mergeInto(LibraryManager.library, {
  orvae_storage_available: function() {
    try {
      return typeof localStorage != 'undefined' && localStorage !== null ? 1 : 0;
    } catch (e) {
      return 0;  // blocked: reading the property throws
    }
  },

  orvae_storage_get: function(name, out, size) {
    var text;
    try {
      text = localStorage.getItem(UTF8ToString(name));
    } catch (e) {
      return -1;
    }
    if (text === null) return -1;
    stringToUTF8(text, out, size);
    return lengthBytesUTF8(text);
  },

  orvae_storage_set: function(name, text) {
    try {
      localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  orvae_page_query: function(out, size) {
    var query = window.location.search || '';
    stringToUTF8(query, out, size);
    return lengthBytesUTF8(query);
  },

  orvae_query_rejected: function(text) {
    var line = UTF8ToString(text);
    console.warn('orvae: ' + line);
    if (Module.onQueryRejected) Module.onQueryRejected(line);
  },
  orvae_console_log: function(text) { console.log(UTF8ToString(text)); },

  // The saver's window has no alpha and no multisampling; the emulation
  // starts with the context it is given here.
  orvae_create_context__deps: ['$Browser'],
  orvae_create_context: function() {
    var attributes = {alpha: false, depth: true, stencil: false, antialias: false, preserveDrawingBuffer: false};
    return Browser.createContext(Module.canvas, true, true, attributes) ? 1 : 0;
  },

  // The canvas's size on the page in device pixels; its drawing buffer
  // follows it. Returns 1 when the size changed.
  orvae_canvas_size: function(width, height) {
    var canvas = Module.canvas;
    var ratio = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    var changed = canvas.width != w || canvas.height != h;
    if (changed) {
      canvas.width = w;
      canvas.height = h;
    }
    HEAP32[width >> 2] = w;
    HEAP32[height >> 2] = h;
    return changed ? 1 : 0;
  },

  // The saver needs WebGL as the desktop saver needs a pixel format.
  orvae_no_webgl: function() {
    console.error('orvae: this browser gives the page no WebGL context');
    if (Module.onNoWebGL) Module.onNoWebGL();
  },

  orvae_page_hidden: function() { return document.hidden ? 1 : 0; },

  orvae_first_frame: function() {
    Module.firstFrameMs = performance.now();
    if (Module.onFirstFrame) Module.onFirstFrame();
  },
});
