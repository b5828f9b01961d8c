// window.ipc: the fallback road. The text goes as a "velto-ipc" event on the top window, where
// the backend's relay, out of the page's reach, hands it to the native handler; frames have
// no relay.
;(function () {
  const dispatch = EventTarget.prototype.dispatchEvent
  const Message = CustomEvent
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) {
        dispatch.call(window, new Message('velto-ipc', { detail: message }))
      }
    })
  })
})()
