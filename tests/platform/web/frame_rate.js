// Put before the page's scripts: animation frames at HZ per second, from a
// timer, with the page's real clock as their time; the browser's own frames
// are not used. HZ is filled in by the test.
(() => {
  const period = 1000 / HZ;
  let pending = [];
  let next = performance.now() + period;
  window.requestAnimationFrame = (callback) => {
    pending.push(callback);
    return pending.length;
  };
  const fire = () => {
    const due = pending;
    pending = [];
    const now = performance.now();
    due.forEach((callback) => callback(now));
    next += period;
    // A late frame is not made up: the next one keeps to the grid.
    while (next < performance.now()) next += period;
    setTimeout(fire, Math.max(0, next - performance.now()));
  };
  setTimeout(fire, period);
})();
