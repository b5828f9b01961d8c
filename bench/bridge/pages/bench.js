// Times round trips from the page: sequential calls (whole-run time for the mean, the page
// clock per call for the tail) and one burst of calls in flight at once.
const params = new URLSearchParams(location.search)
// "invoke"; "floor"; or "contract", the floor with the message and answer script in the
// bridge's own forms (fallback road), which tells the engine's cost of those forms apart. The
// bare answer is a call with one JSON argument, a script the engine runs without compiling it;
// the bridge's answer passes two, so each one is compiled.
const kind = params.get('kind')
const road = location.pathname.includes('fallback') ? 'fallback' : 'scheme'
const sequential = Number(params.get('calls') || 3000)
const burst = Number(params.get('burst') || 10000)
const rounds = Number(params.get('rounds') || 5)

// The engine's floor: the same fetch as the client sends, answered at once by a bare scheme
// handler; or a bare script message answered by one evaluation of __floorAnswer.
const floorPending = new Map()
let floorNext = 1
window.__floorAnswer = function (id) {
  const resolve = floorPending.get(id)
  floorPending.delete(id)
  resolve(null)
}

function floorScheme(id) {
  return fetch('ipc://localhost/plugin%3Abench%7Cping', {
    method: 'POST',
    body: '{}',
    headers: {
      'Content-Type': 'application/json',
      'Velto-Callback': String(id),
      'Velto-Error': String(id + 1),
      'Velto-Invoke-Key': 'floor'
    }
  }).then((response) => response.json())
}

// The backend's handler lives in a script world of its own, reached only through its relay
// (the "velto-ipc" event on the top window), as the bridge's window.ipc reaches it.
function postToHandler(text) {
  window.dispatchEvent(new CustomEvent('velto-ipc', { detail: text }))
}

function floorMessage() {
  return new Promise((resolve) => {
    const id = floorNext++
    floorPending.set(id, resolve)
    postToHandler(JSON.stringify({ id: id }))
  })
}

// Answered with "window.__VELTO_INTERNALS__.runCallback(<id>, null)", ids as large as the
// bridge's random ones.
const contractIdBase = 3000000000
if (kind === 'contract') {
  window.__VELTO_INTERNALS__ = { runCallback: (id) => window.__floorAnswer(id - contractIdBase) }
}

function contractMessage() {
  return new Promise((resolve) => {
    const id = floorNext++
    floorPending.set(id, resolve)
    postToHandler(JSON.stringify({
      cmd: 'plugin:bench|ping', callback: contractIdBase + id, error: contractIdBase + id,
      options: { customProtocolIpcBlocked: true }, payload: {},
      __VELTO_INVOKE_KEY__: 'abcdefghij0123456789', id: id
    }))
  })
}

function call(i) {
  if (kind === 'invoke') {
    return window.__VELTO_INTERNALS__.invoke('plugin:bench|ping', {})
  }
  if (kind === 'contract') {
    return contractMessage()
  }
  return road === 'scheme' ? floorScheme(i) : floorMessage()
}

function report(results) {
  if (kind === 'invoke') {
    return window.__VELTO_INTERNALS__.invoke('plugin:bench|report', results)
  }
  const text = JSON.stringify(results)
  if (road === 'scheme') {
    return fetch('ipc://localhost/report', { method: 'POST', body: text })
  }
  postToHandler(JSON.stringify({ report: results }))
}

;(async function () {
  for (let i = 0; i < 300; ++i) {
    await call(i)
  }
  // The machine may be busy with other work: the best of several rounds is the estimate.
  const best = { sequentialMs: Infinity, p99Ms: Infinity, burstMs: Infinity }
  for (let round = 0; round < rounds; ++round) {
    const latencies = new Array(sequential)
    const started = performance.now()
    for (let i = 0; i < sequential; ++i) {
      const t0 = performance.now()
      await call(i)
      latencies[i] = performance.now() - t0
    }
    const sequentialMs = performance.now() - started
    latencies.sort((a, b) => a - b)
    if (sequentialMs < best.sequentialMs) {
      best.sequentialMs = sequentialMs
      best.p99Ms = latencies[Math.floor(sequential * 0.99)]
    }

    const burstStarted = performance.now()
    const inFlight = []
    for (let i = 0; i < burst; ++i) {
      inFlight.push(call(i))
    }
    await Promise.all(inFlight)
    best.burstMs = Math.min(best.burstMs, performance.now() - burstStarted)
  }

  await report({ road: road, kind: kind, calls: sequential, burst: burst, rounds: rounds,
                 sequentialMs: best.sequentialMs, p99Ms: best.p99Ms, burstMs: best.burstMs })
})()
