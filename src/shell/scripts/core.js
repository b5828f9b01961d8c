;(function () {
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol__
  const internals = window.__VELTO_INTERNALS__
  const callbacks = new Map()

  function define(name, value) {
    Object.defineProperty(internals, name, { value: value })
  }

  function unusedCallbackId() {
    const buffer = new Uint32Array(1)
    do {
      window.crypto.getRandomValues(buffer)
    } while (callbacks.has(buffer[0]))
    return buffer[0]
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return osName === 'macos'
      ? protocol + '://localhost/' + path
      : protocolScheme + '://' + protocol + '.localhost/' + path
  }

  function transformCallback(callback, once = false) {
    const id = unusedCallbackId()
    callbacks.set(id, function (data) {
      if (once) {
        unregisterCallback(id)
      }
      return callback && callback(data)
    })
    return id
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        '[velto] no callback with id ' +
          id +
          '; the page may have been reloaded while a command was running'
      )
    }
  }

  // Calls made before the router exists wait here, in call order.
  const earlyCalls = []
  let earlyCallTimer = null

  function sendQueuedCalls() {
    if (typeof internals.ipc !== 'function') {
      return
    }
    clearInterval(earlyCallTimer)
    earlyCallTimer = null
    while (earlyCalls.length > 0) {
      internals.ipc(earlyCalls.shift())
    }
  }

  function send(message) {
    if (typeof internals.ipc === 'function' && earlyCalls.length === 0) {
      internals.ipc(message)
      return
    }
    earlyCalls.push(message)
    if (earlyCallTimer === null) {
      earlyCallTimer = setInterval(sendQueuedCalls, 50)
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise(function (resolve, reject) {
      const callback = transformCallback(function (result) {
        resolve(result)
        unregisterCallback(error)
      }, true)
      const error = transformCallback(function (failure) {
        reject(failure)
        unregisterCallback(callback)
      }, true)
      send({ cmd: cmd, callback: callback, error: error, payload: payload, options: options })
    })
  }

  define('convertFileSrc', convertFileSrc)
  define('transformCallback', transformCallback)
  define('unregisterCallback', unregisterCallback)
  define('runCallback', runCallback)
  define('callbacks', callbacks)
  define('invoke', invoke)
})()
