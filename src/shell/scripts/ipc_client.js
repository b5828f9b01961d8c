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

  function readAnswer(response) {
    const ok = response.headers.get('Velto-Response') === 'ok'
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    const body =
      contentType === 'application/json'
        ? response.json()
        : contentType === 'text/plain'
          ? response.text()
          : response.arrayBuffer()
    return body.then(function (data) {
      return { ok: ok, data: data }
    })
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message
    return new Promise(function (resolve) {
      const { contentType, data } = processIpcMessage(payload)
      const headers = new Headers((options && options.headers) || {})
      headers.set('Content-Type', contentType)
      headers.set('Velto-Callback', String(callback))
      headers.set('Velto-Error', String(error))
      headers.set('Velto-Invoke-Key', invokeKey)
      resolve(
        fetch(window.__VELTO_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
          method: 'POST',
          body: requestBody(data),
          headers: headers
        })
      )
    })
      .then(readAnswer)
      .then(
        function (answer) {
          // Outside the failure branch: a throwing page callback must not resend the call.
          window.__VELTO_INTERNALS__.runCallback(answer.ok ? callback : error, answer.data)
        },
        function (reason) {
          console.warn(
            '[velto] the ipc custom protocol failed (' +
              reason +
              '); the postMessage path is used from now on'
          )
          customProtocolIpcFailed = true
          sendOverMessageHandler(message)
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
