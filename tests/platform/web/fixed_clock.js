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
  window.__orvaeClock = {
    waiting: () => pending.length,
    frame: (ms) => {
      now += ms;
      const due = pending;
      pending = [];
      due.forEach((callback) => callback(now));
    },
  };
})();
