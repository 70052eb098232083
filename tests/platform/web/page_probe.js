// Put before the page's scripts: what the tests read of the page and the
// browser. The page's visibility can be set by the test (the browser's
// frames go on, as some browsers' do for a hidden page), and window.open is
// recorded instead of opening anything.
(() => {
  let hidden = false;
  Object.defineProperty(Document.prototype, 'hidden', {get: () => hidden, configurable: true});
  Object.defineProperty(Document.prototype, 'visibilityState', {
    get: () => (hidden ? 'hidden' : 'visible'),
    configurable: true,
  });
  window.__orvaeSetHidden = (value) => {
    hidden = value;
    document.dispatchEvent(new Event('visibilitychange'));
  };
  window.__orvaeOpened = [];
  window.open = (url) => {
    window.__orvaeOpened.push(url);
    return null;
  };
  // Ticks per animation frame, for the frames the browser gives.
  const request = window.requestAnimationFrame.bind(window);
  window.__orvaeFrames = [];
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const before = window.Module && Module._orvae_ticks ? Module._orvae_ticks() : 0;
      callback(time);
      const after = window.Module && Module._orvae_ticks ? Module._orvae_ticks() : 0;
      if (window.__orvaeFrames.length < 100000) window.__orvaeFrames.push(after - before);
    });
  // The last frame's pixels, read in the task that drew them (the canvas
  // keeps no copy once it is shown).
  window.__orvaeSnapshot = () => {
    const size = Module._malloc(8);
    const pixels = Module._orvae_snapshot(size, size + 4);
    const width = HEAP32[size >> 2], height = HEAP32[(size >> 2) + 1];
    Module._free(size);
    const bytes = HEAPU8.subarray(pixels, pixels + width * height * 4);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return [width, height, btoa(text)];
  };
})();
