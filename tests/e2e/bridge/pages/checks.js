// Runs every bridge check from inside the page and hands the results to the test plug-in.
const internals = window.__VELTO_INTERNALS__
const results = {}

function settle(promise) {
  return promise.then(
    (value) => ({ resolved: value }),
    (reason) => ({ rejected: reason })
  )
}

function bytesOf(buffer) {
  return Array.from(new Uint8Array(buffer))
}

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms))
}

async function check(name, run) {
  try {
    results[name] = await run()
  } catch (error) {
    results[name] = { thrown: String(error) }
  }
}

function globalsStayPut() {
  const attempts = {}
  const originalInvoke = internals.invoke
  const originalInternals = window.__VELTO_INTERNALS__
  const originalIpc = window.ipc
  function attempt(name, change) {
    try {
      change()
      attempts[name] = 'no error'
    } catch (error) {
      attempts[name] = 'refused'
    }
  }
  attempt('assignInvoke', () => { internals.invoke = () => 'stolen' })
  attempt('defineInvoke', () => Object.defineProperty(internals, 'invoke', { value: 1 }))
  attempt('deleteInvoke', () => { delete internals.invoke })
  attempt('assignInternals', () => { window.__VELTO_INTERNALS__ = {} })
  attempt('assignIpc', () => { window.ipc = {} })
  attempt('assignPostMessage', () => { window.ipc.postMessage = () => {} })
  attempt('assignPattern', () => { internals.__VELTO_PATTERN__.pattern = 'isolation' })
  attempt('assignIsVelto', () => { window.isVelto = false })
  return {
    same:
      internals.invoke === originalInvoke &&
      window.__VELTO_INTERNALS__ === originalInternals &&
      window.ipc === originalIpc &&
      internals.__VELTO_PATTERN__.pattern === 'brownfield' &&
      window.isVelto === true,
    metadata: internals.metadata,
    path: internals.plugins.path
  }
}

// The client script against a stand-in window that has no router yet: calls wait in order
// and leave within 50 ms of the router's appearance.
async function earlyCallsQueue() {
  const text = await (await fetch('core.js')).text()
  const stand_in = { __VELTO_INTERNALS__: {}, crypto: window.crypto }
  // The period the script looks again with, rather than a wall-clock bound a busy machine breaks.
  const periods = []
  const recordingSetInterval = (callback, period) => {
    periods.push(period)
    return setInterval(callback, period)
  }
  new Function('window', 'setInterval', text)(stand_in, recordingSetInterval)
  stand_in.__VELTO_INTERNALS__.invoke('first')
  stand_in.__VELTO_INTERNALS__.invoke('second')
  await wait(120)
  const seen = []
  Object.defineProperty(stand_in.__VELTO_INTERNALS__, 'ipc', {
    value: (message) => seen.push(message.cmd)
  })
  stand_in.__VELTO_INTERNALS__.invoke('third')
  const appeared = performance.now()
  while (seen.length < 3 && performance.now() - appeared < 5000) {
    await wait(5)
  }
  return { seen: seen, periods: periods }
}

// A channel streams small events by script and large ones through the fetch command. The
// end notice can come before the fetched ones, so the stream is done once every index is in.
function streamChannel() {
  return new Promise((resolve, reject) => {
    const events = []
    let end = null
    function finishWhenComplete() {
      if (end !== null && events.length === end) {
        events.sort((a, b) => a.index - b.index)
        resolve({ events: events, end: end })
      }
    }
    const id = internals.transformCallback((event) => {
      if (event.end) {
        end = event.index
      } else {
        const message = event.message
        const buffer = message instanceof ArrayBuffer
        events.push({
          index: event.index,
          kind: buffer ? 'bytes' : Array.isArray(message) ? 'array' : typeof message,
          size: buffer ? message.byteLength : message.length,
          last: buffer ? new Uint8Array(message)[message.byteLength - 1] : message[message.length - 1]
        })
      }
      finishWhenComplete()
    })
    internals
      .invoke('plugin:e2e|stream', { onEvent: '__CHANNEL__:' + id, json: [8191, 8192], bytes: [1023, 1024] })
      .catch(reject)
  })
}

// A call with a wrong key gets no answer at all, granted or not: the key is checked first.
async function wrongKeyUnanswered() {
  let answered = false
  for (const cmd of ['plugin:e2e|echo', 'plugin:window|show']) {
    const callback = internals.transformCallback(() => { answered = true }, true)
    const error = internals.transformCallback(() => { answered = true }, true)
    window.ipc.postMessage(JSON.stringify({
      cmd: cmd, callback: callback, error: error, payload: {},
      __VELTO_INVOKE_KEY__: 'not the key'
    }))
  }
  await wait(300)
  return answered ? 'answered' : 'no answer'
}

// The drag-region script takes single primary-button presses on marked elements only.
function dragRegionPresses() {
  function pressed(attribute, detail, button) {
    const element = document.createElement('div')
    if (attribute !== null) {
      element.setAttribute('data-velto-drag-region', attribute)
    }
    document.body.appendChild(element)
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, detail: detail, button: button })
    element.dispatchEvent(event)
    element.remove()
    return event.defaultPrevented
  }
  return {
    marked: pressed('', 1, 0),
    markedFalse: pressed('false', 1, 0),
    unmarked: pressed(null, 1, 0),
    secondButton: pressed('', 1, 2),
    doubleClick: pressed('', 2, 0)
  }
}

function shapeOf(answer) {
  return answer instanceof ArrayBuffer ? { bytes: bytesOf(answer) } : answer
}

;(async function () {
  await check('echo', () => settle(internals.invoke('plugin:e2e|echo', { text: 'h\u00e9llo', n: [1, 2] })))
  await check('failure', () => settle(internals.invoke('plugin:e2e|fail', { message: 'it broke' })))
  await check('unknownCommand', () => settle(internals.invoke('plugin:e2e|nope')))
  await check('unknownPlugin', () => settle(internals.invoke('plugin:nope|x')))
  await check('applicationCommand', () => settle(internals.invoke('get_all_windows')))
  await check('bytes', async () => shapeOf(await internals.invoke('plugin:e2e|echo', new Uint8Array([0, 1, 127, 255]))))
  await check('plainArray', async () => shapeOf(await internals.invoke('plugin:e2e|echo', [3, 4, 5])))
  await check('task', () => internals.invoke('plugin:e2e|echo_later', { value: 42 }))
  await check('large', async () => (await internals.invoke('plugin:e2e|big', { size: 20000 })).text.length)
  await check('headers', () => internals.invoke('plugin:e2e|header', { name: 'X-Probe' }, { headers: { 'X-Probe': 'yes' } }))
  await check('globals', globalsStayPut)
  await check('frame', async () => {
    const frame = document.getElementById('frame')
    while (!frame.contentWindow.bridgeSeen) {
      await wait(10)
    }
    return frame.contentWindow.bridgeSeen
  })
  await check('earlyCalls', earlyCallsQueue)
  await check('channel', streamChannel)
  await check('wrongKey', wrongKeyUnanswered)
  await check('print', () => settle(window.print()))
  await check('dragRegion', dragRegionPresses)
  await check('unencodable', async () => {
    const circular = {}
    circular.self = circular
    const outcome = await settle(internals.invoke('plugin:e2e|echo', circular))
    return outcome.rejected instanceof TypeError ? 'TypeError' : outcome
  })
  await check('road', async () => (await internals.invoke('plugin:e2e|echo', {})).road)
  await internals.invoke('plugin:e2e|finish', results)
})()
