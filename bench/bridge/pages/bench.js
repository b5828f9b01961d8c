// Times round trips from the page: sequential calls (whole-run time for the mean, the page
// clock per call for the tail) and one burst of calls in flight at once.
const params = new URLSearchParams(location.search)
const kind = params.get('kind') // "invoke" or "floor"
const road = location.pathname.includes('fallback') ? 'fallback' : 'scheme'
const sequential = Number(params.get('calls') || 3000)
const burst = Number(params.get('burst') || 10000)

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

function floorMessage() {
  return new Promise((resolve) => {
    const id = floorNext++
    floorPending.set(id, resolve)
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ id: id }))
  })
}

function call(i) {
  if (kind === 'invoke') {
    return window.__VELTO_INTERNALS__.invoke('plugin:bench|ping', {})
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
  window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ report: results }))
}

;(async function () {
  for (let i = 0; i < 300; ++i) {
    await call(i)
  }
  const latencies = new Array(sequential)
  const started = performance.now()
  for (let i = 0; i < sequential; ++i) {
    const t0 = performance.now()
    await call(i)
    latencies[i] = performance.now() - t0
  }
  const sequentialMs = performance.now() - started
  latencies.sort((a, b) => a - b)
  const p99 = latencies[Math.floor(sequential * 0.99)]

  const burstStarted = performance.now()
  const inFlight = []
  for (let i = 0; i < burst; ++i) {
    inFlight.push(call(i))
  }
  await Promise.all(inFlight)
  const burstMs = performance.now() - burstStarted

  await report({ road: road, kind: kind, calls: sequential, sequentialMs: sequentialMs, p99Ms: p99,
                 burst: burst, burstMs: burstMs })
})()
