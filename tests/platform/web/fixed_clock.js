// Put before the page's scripts: the page's clock stands still and its
// animation frames come only when the test asks, each 'ms' later than the
// last. Frames and ticks then follow from the test alone.
(() => {
  let now = 0;
  let pending = [];
  performance.now = () => now;
  window.requestAnimationFrame = (callback) => {
    pending.push(callback);
    return pending.length;
  };
  const frame = (ms) => {
    now += ms;
    const due = pending;
    pending = [];
    due.forEach((callback) => callback(now));
  };
  window.__orvaeClock = {
    waiting: () => pending.length,
    frame,
    // 'count' frames, each 'ms' after the last, in one call.
    frames: (count, ms) => {
      for (let i = 0; i < count; ++i) frame(ms);
    },
  };
})();
