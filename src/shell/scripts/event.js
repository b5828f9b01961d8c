function unregisterListener(event, eventId) {
  const registry = window.__internal_unstable_listeners_object_id__ || {}
  const listeners = registry[event]
  const listener = listeners && listeners[eventId]
  if (!listener) {
    return
  }
  delete listeners[eventId]
  window.__VELTO_INTERNALS__.unregisterCallback(listener.handlerId)
}

Object.defineProperty(window, '__VELTO_EVENT_PLUGIN_INTERNALS__', {
  value: Object.freeze({ unregisterListener: unregisterListener })
})
