;(function () {
  function deepFreeze(object) {
    for (const name of Object.getOwnPropertyNames(object)) {
      const value = object[name]
      if (value !== null && (typeof value === 'object' || typeof value === 'function')) {
        deepFreeze(value)
      }
    }
    return Object.freeze(object)
  }

  Object.defineProperty(window.__VELTO_INTERNALS__, '__VELTO_PATTERN__', {
    value: deepFreeze({ pattern: 'brownfield' })
  })
})()
