;(function () {
  // Only the brownfield pattern exists: a call message goes straight to the sender.
  Object.defineProperty(window.__VELTO_INTERNALS__, 'ipc', {
    value: Object.freeze(function (message) {
      window.__VELTO_INTERNALS__.postMessage(message)
    })
  })
})()
