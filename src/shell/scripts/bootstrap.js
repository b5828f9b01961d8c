// Marks the page as running inside the shell and creates the internals object the other
// scripts fill in.
;(function () {
  Object.defineProperty(window, 'isVelto', { value: true })
  if (!window.__VELTO_INTERNALS__) {
    Object.defineProperty(window, '__VELTO_INTERNALS__', { value: { plugins: {} } })
  }
})()
