// Sends one call message to the native side: over the "ipc" scheme while that works, over the
// script message handler once it has failed.
;(function () {
  const invokeKey = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  let customProtocolIpcFailed = false

  __TEMPLATE_process_ipc_message_fn__

  // A plain array of byte values is sent as those bytes; fetch would write it as text.
  function requestBody(data) {
    return Array.isArray(data) ? new Uint8Array(data) : data
  }

  // The options' headers, with the bridge's own set over same-named ones.
  function requestHeaders(options, contentType, callback, error) {
    const own = {
      'Content-Type': contentType,
      'Velto-Callback': String(callback),
      'Velto-Error': String(error),
      'Velto-Invoke-Key': invokeKey
    }
    if (!options || !options.headers) {
      return own
    }
    const headers = new Headers(options.headers)
    for (const name in own) {
      headers.set(name, own[name])
    }
    return headers
  }

  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    return contentType === 'application/json'
      ? response.json()
      : contentType === 'text/plain'
        ? response.text()
        : response.arrayBuffer()
  }

  function fallBack(message, reason) {
    console.warn(
      '[velto] the ipc custom protocol failed (' +
        reason +
        '); the postMessage path is used from now on'
    )
    customProtocolIpcFailed = true
    sendOverMessageHandler(message)
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message
    // A payload that cannot be encoded is the caller's fault: it rejects the call (invoke's
    // promise), and the road stays as it is.
    const { contentType, data } = processIpcMessage(payload)
    let request
    try {
      request = fetch(window.__VELTO_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
        method: 'POST',
        body: requestBody(data),
        headers: requestHeaders(options, contentType, callback, error)
      })
    } catch (reason) {
      fallBack(message, reason)
      return
    }
    let id = error
    request
      .then(function (response) {
        if (response.headers.get('Velto-Response') === 'ok') {
          id = callback
        }
        return readBody(response)
      })
      .then(
        function (data) {
          // Outside the failure branch: a throwing page callback must not resend the call.
          window.__VELTO_INTERNALS__.runCallback(id, data)
        },
        function (reason) {
          fallBack(message, reason)
        }
      )
  }

  function sendOverMessageHandler(message) {
    const { cmd, callback, error, payload, options } = message
    const fallback = {
      cmd: cmd,
      callback: callback,
      error: error,
      options: Object.assign({}, options, {
        customProtocolIpcBlocked: customProtocolIpcFailed
      }),
      payload: payload,
      __VELTO_INVOKE_KEY__: invokeKey
    }
    window.ipc.postMessage(processIpcMessage(fallback).data)
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed) {
      sendOverMessageHandler(message)
    } else {
      sendOverScheme(message)
    }
  }

  Object.defineProperty(window.__VELTO_INTERNALS__, 'postMessage', {
    value: sendIpcMessage
  })
})()
