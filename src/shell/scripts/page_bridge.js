// window.ipc: the fallback road to the native "ipc" script message handler.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: function (message) {
      window.webkit.messageHandlers.ipc.postMessage(message)
    }
  })
})
