// Answer times of "plugin:window|title", one call after another, on the page's clock: with no
// notification, or right after a burst of notifications sent at once (?burst=1000). The
// first call is the one sent right behind the burst. Also when the calls, and the burst's
// answers, had all come, counted from the burst's start.
const burst = Number(new URLSearchParams(location.search).get('burst') || 0)
const calls = 200
const warmUp = 20

function percentile(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))]
}

async function measure() {
  for (let i = 0; i < warmUp; ++i) {
    await invoke('plugin:window|title')
  }
  const notifies = []
  const burstStart = performance.now()
  for (let i = 0; i < burst; ++i) {
    notifies.push(invoke('plugin:notification|notify', {
      options: { title: 'burst-' + i, body: 'one of ' + burst }
    }))
  }
  const times = []
  for (let i = 0; i < calls; ++i) {
    const start = performance.now()
    await invoke('plugin:window|title')
    times.push(performance.now() - start)
  }
  const titlesDoneMs = performance.now() - burstStart
  const answered = (await Promise.all(notifies)).length
  const notifiesDoneMs = performance.now() - burstStart
  const sorted = [...times].sort((a, b) => a - b)
  return {
    burst,
    answered,
    calls,
    firstMs: times[0],
    medianMs: percentile(sorted, 0.5),
    p99Ms: percentile(sorted, 0.99),
    maxMs: sorted[sorted.length - 1],
    meanMs: times.reduce((a, b) => a + b, 0) / times.length,
    titlesDoneMs,
    notifiesDoneMs
  }
}

measure().then(
  (results) => invoke('plugin:bench|report', results),
  (error) => invoke('plugin:bench|report', { error: String(error) })
)
