Object.defineProperty(window.__VELTO_INTERNALS__.plugins, 'path', {
  value: Object.freeze({ sep: '/', delimiter: ':' })
})
